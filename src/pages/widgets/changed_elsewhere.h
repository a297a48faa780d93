#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// A save refused because another computer changed the record since it was
// shown (a team server): asks whether to reload it or keep one's own.
namespace changed_elsewhere {

enum class Choice { Reload, KeepMine, Neither };

// `title`: the save's dialog title; `what`: the record as the sentence's
// subject ("This leak", "This customer").
QCoro::Task<Choice> ask(QString title, QString what);

// The steps of a form's save that a team server may refuse.
struct Save
{
    QString title; // the save's dialog title
    QString what;  // the record, as ask() names it
    // Writes what was typed over the version the form was filled from (after
    // "Keep mine", over the stored one read again). Throws DbConflict when
    // another computer changed the record since, DbError and others when the
    // write fails.
    std::function<QCoro::Task<>()> write;
    // Reads the stored record again into its store: the other computer may
    // have changed more than the form holds, which a save keeps.
    std::function<QCoro::Task<>()> reload;
    // "Reload": the form drops what was typed and shows the stored record.
    std::function<void()> dropEdits;
    // "Keep mine": the next write goes over the versions just read.
    std::function<void()> takeStored;
};

enum class Outcome {
    Saved,
    Reloaded, // the stored record is shown, nothing written
    Left,     // the question was closed: nothing written, what was typed stays
    Failed,   // the write or the reading again failed: `error`
};

struct Result
{
    Outcome outcome = Outcome::Saved;
    QString error; // the failure's text (platform::errorText)
};

// Writes; when another computer overtook the save, asks and reloads or
// writes again until the write goes through or the user chose otherwise.
QCoro::Task<Result> save(Save steps);

} // namespace changed_elsewhere
