#pragma once

#include <QDate>
#include <QString>

#include <optional>

// What became of a leak after the survey. Stored in the table "leak_repair"
// beside the records, one row per leak that is no longer simply open; a leak
// without a row is open, with no date and no comment.
struct LeakRepair
{
    enum class State { Open, Repaired, Verified };

    State state = State::Open;
    // The day of the repair or of its check; invalid when none was given.
    QDate date;
    QString comment;

    bool isFixed() const { return state != State::Open; }
    bool operator==(const LeakRepair &) const = default;

    // The form in which a repair is stored, shown and compared: the comment
    // without surrounding blanks, and no day on a leak that is open.
    LeakRepair normalised() const
    {
        return {state, state == State::Open ? QDate() : date, comment.trimmed()};
    }

    // The days a repair may carry, in the editor and in a work list alike:
    // from 2000-01-01 up to a year from `today`.
    static QDate earliestDay() { return QDate(2000, 1, 1); }
    static QDate latestDay(const QDate &today) { return today.addYears(1); }
    static bool isPlausibleDay(const QDate &day, const QDate &today)
    {
        return day.isValid() && day >= earliestDay() && day <= latestDay(today);
    }

    // "open", "repaired", "verified": the names stored and written in work lists.
    static QString nameOf(State state)
    {
        switch (state) {
        case State::Repaired:
            return QStringLiteral("repaired");
        case State::Verified:
            return QStringLiteral("verified");
        case State::Open:
            break;
        }
        return QStringLiteral("open");
    }
    // The state of a name (any case, surrounding spaces ignored); nothing when unknown.
    static std::optional<State> stateNamed(const QString &name)
    {
        const QString n = name.trimmed().toLower();
        if (n == QLatin1String("open"))
            return State::Open;
        if (n == QLatin1String("repaired"))
            return State::Repaired;
        if (n == QLatin1String("verified"))
            return State::Verified;
        return std::nullopt;
    }
};

// Where the repairs of a project's leaks stand.
struct RepairProgress
{
    int open = 0;
    int repaired = 0;
    int verified = 0;
    // The yearly cost of the leaks still open.
    double openCost = 0;
};
