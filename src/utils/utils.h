#pragma once

#include <QString>

#include <optional>

// Unit conversions, the yearly leak cost and time stamp texts.
class Utils
{
public:
    // Local date and time of a stamp of whole seconds since the epoch, as
    // "yyyy-MM-dd HH:mm:ss.zzz". Throws std::runtime_error when the stamp
    // followed by "000" is not a decimal integer.
    static QString formatDateFromSecondFromEpoch(const QString &secondsText);

    // Milliseconds since the epoch of a stamp (the stamp followed by "000"),
    // or nothing when that is not a decimal integer.
    static std::optional<qint64> millisecondsOfStamp(const QString &secondsText);

    // The current time in whole seconds since the epoch, as the program writes
    // it into update_at: the decimal milliseconds cut to 10 characters.
    static QString nowSecondsStamp();

    // The current local date and time as "yyyy-MM-dd HH:mm:ss.zzzuuu", the
    // microsecond digits left out when they are all zero.
    static QString nowDateTimeText();

    // Conversions between two different units of the vocabulary. For a pair
    // outside the tables (an unknown text, or the same unit twice) the value is
    // returned unchanged, so a stored measurement stays usable.
    static double conventDistance(double value, const QString &from, const QString &to);
    static double conventFlow(double value, const QString &from, const QString &to);
    static double converPressure(double value, const QString &from, const QString &to);
    static double convertCostPerUnit(double price, const QString &from, const QString &to);

    // Yearly cost of a leak in the project's currency; 0 for an unknown flow unit.
    static double calculateCost(const QString &flowUnit, double loss, qint64 operatingHours, double costPerUnit);
};
