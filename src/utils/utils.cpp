/*
 * Converts measurements and prices between unit texts, computes the yearly leak cost, and turns
 * second stamps into times and back. The functions keep no state. Units are matched by exact,
 * case-sensitive text, and a pair without a factor falls through to the unchanged value. Time
 * stamps go through millisecondsOfStamp, which reports bad input as an empty result that the
 * formatter turns into an exception.
 */
#include "utils/utils.h"

#include "utils/console.h"
#include "utils/number_text.h"

#include <QDateTime>

#include <chrono>
#include <stdexcept>

namespace {

bool isUnit(const QString &value, const char *unit)
{
    return value == QLatin1String(unit);
}

} // namespace

std::optional<qint64> Utils::millisecondsOfStamp(const QString &secondsText)
{
    // An empty stamp would read as "000"; it is no time.
    if (secondsText.isEmpty())
        return std::nullopt;
    // Appending three zeros multiplies by 1000 as text: "1700000000" becomes 1700000000000
    // milliseconds.
    const QString text = secondsText + QStringLiteral("000");
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        i = 1;
    if (i >= text.size())
        return std::nullopt;
    // Checked by hand because toLongLong would also accept surrounding spaces; here " 12" is
    // refused, and so is "12.5".
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // Fails when the digits, with the three zeros added, no longer fit into 64 bits.
    const qint64 ms = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ms;
}

QString Utils::formatDateFromSecondFromEpoch(const QString &secondsText)
{
    const auto ms = millisecondsOfStamp(secondsText);
    if (!ms)
        throw std::runtime_error(
            QStringLiteral("FormatException: Invalid time stamp \"%1\"").arg(secondsText).toStdString());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
    if (!local.isValid())
        throw std::runtime_error(
            QStringLiteral("FormatException: Time stamp out of range \"%1\"").arg(secondsText).toStdString());
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString Utils::nowSecondsStamp()
{
    // Current times have 13 digits in milliseconds, so keeping 10 drops the milliseconds without
    // rounding: 1700000000999 gives "1700000000".
    return QString::number(QDateTime::currentMSecsSinceEpoch()).left(10);
}

QString Utils::nowDateTimeText()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const qint64 us = duration_cast<microseconds>(now.time_since_epoch()).count();
    // QDateTime holds milliseconds only, so the remaining microseconds are split off and appended
    // as text below.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(us / 1000).toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const int micros = int(us % 1000);
    // Padded to three digits, as 5 microseconds must read "005" and not "5".
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

double Utils::conventDistance(double value, const QString &from, const QString &to)
{
    // The two factors are rounded separately, so converting there and back does not restore the
    // value: 100 cm gives 3.3 ft, which gives 100.584 cm.
    if (isUnit(from, "cm") && isUnit(to, "ft"))
        return value * 0.033;
    if (isUnit(from, "ft") && isUnit(to, "cm"))
        return value * 30.48;
    return value;
}

double Utils::conventFlow(double value, const QString &from, const QString &to)
{
    // Each direction has its own rounded factor; 10 cfm, for example, becomes 17 m3/h.
    if (isUnit(from, "l/min") && isUnit(to, "cfm"))
        return value * 0.0353;
    if (isUnit(from, "cfm") && isUnit(to, "l/min"))
        return value * 28.32;
    if (isUnit(from, "l/min") && isUnit(to, "m3/h"))
        return value * 0.06;
    if (isUnit(from, "m3/h") && isUnit(to, "l/min"))
        return value * 16.67;
    if (isUnit(from, "m3/h") && isUnit(to, "cfm"))
        return value * 0.589;
    if (isUnit(from, "cfm") && isUnit(to, "m3/h"))
        return value * 1.7;
    return value;
}

double Utils::converPressure(double value, const QString &from, const QString &to)
{
    // The psi factors for MPa and bar differ by exactly ten, so going through bar agrees with the
    // direct way: 0.7 MPa is 7 bar, and both give 101.521 psi.
    if (isUnit(from, "MPa") && isUnit(to, "bar"))
        return value * 10;
    if (isUnit(from, "bar") && isUnit(to, "MPa"))
        return value / 10;
    if (isUnit(from, "bar") && isUnit(to, "psi"))
        return value * 14.503;
    if (isUnit(from, "psi") && isUnit(to, "bar"))
        return value / 14.503;
    if (isUnit(from, "MPa") && isUnit(to, "psi"))
        return value * 145.03;
    if (isUnit(from, "psi") && isUnit(to, "MPa"))
        return value / 145.03;
    return value;
}

double Utils::convertCostPerUnit(double price, const QString &from, const QString &to)
{
    // A price per volume moves against the size of the unit: 1000 m3 hold 35.31467 times 1000 cf,
    // so 353.1467 per 1000m3 becomes 10 per 1000cf.
    if (isUnit(from, "1000m3") && isUnit(to, "1000cf"))
        return price / 35.31467;
    if (isUnit(from, "1000cf") && isUnit(to, "1000m3"))
        return price * 35.31467;
    return price;
}

double Utils::calculateCost(const QString &flowUnit, double loss, qint64 operatingHours, double costPerUnit)
{
    const double hours = double(operatingHours);
    console::print(QStringLiteral("calculateCost   flowUint: ") + flowUnit + QStringLiteral(", loss:")
                   + numtext::shortest(loss) + QStringLiteral(", operationHour:") + QString::number(operatingHours)
                   + QStringLiteral(", costperUnit:") + numtext::shortest(costPerUnit));
    const auto detail = [&](double cost, const char *divisor) {
        console::print(QStringLiteral("====== ") + numtext::shortest(cost) + QStringLiteral(" = ")
                       + numtext::shortest(loss) + QStringLiteral(" * ") + QString::number(operatingHours)
                       + QStringLiteral(" * ") + numtext::shortest(costPerUnit) + QLatin1String(divisor));
    };
    // Minutes become hours with 60, and the divisor turns litres into thousands of cubic metres,
    // the volume the price is for. 10 l/min over 8000 hours at 200 cost 960.
    if (isUnit(flowUnit, "l/min")) {
        const double cost = ((loss * 60) * hours) * costPerUnit / 1000000;
        detail(cost, "/1000000");
        return cost;
    }
    // The flow is hourly already, so the factor 60 is absent: 0.6 m3/h, the same leak as 10 l/min,
    // also costs 960.
    if (isUnit(flowUnit, "m3/h"))
        return (loss * hours) * costPerUnit / 1000;
    // The price is per 1000 cubic feet here, so dividing by 1000 is enough.
    if (isUnit(flowUnit, "cfm")) {
        const double cost = ((loss * 60) * hours) * costPerUnit / 1000;
        detail(cost, "/1000");
        return cost;
    }
    return 0;
}
