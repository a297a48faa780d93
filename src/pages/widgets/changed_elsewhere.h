#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// A save refused because another computer changed the record since it was
// shown (a team server): asks whether to reload it or keep one's own.
namespace changed_elsewhere {

enum class Choice { Reload, KeepMine, Neither };

// `title`: the save's dialog title; `what`: the record as the sentence's
// subject ("This leak", "This customer").
QCoro::Task<Choice> ask(QString title, QString what);

} // namespace changed_elsewhere
