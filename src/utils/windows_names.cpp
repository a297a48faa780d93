/*
 * Checks single characters, name endings and reserved device names separately, so a caller has to
 * combine the three tests to judge a whole name.
 */
#include "utils/windows_names.h"

#include <QStringList>

namespace windows_names {

bool isForbidden(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c);
}

bool hasForbiddenEnd(const QString &name)
{
    return name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '));
}

bool isDeviceName(const QString &name)
{
    // Only the part before the first dot counts, trimmed and in upper case, so "con .txt" is found
    // too.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
    if (plain.contains(stem))
        return true;
    // Needs exactly one digit from 1 to 9: "COM1" matches, "COM0" and "COM10" do not.
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
           && stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

} // namespace windows_names
