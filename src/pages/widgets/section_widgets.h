#pragma once

#include <QString>

class QFrame;
class QLabel;
class QWidget;

// The parts that separate the sections of a form page.
namespace widgets {

enum class FontUnit { Points, Pixels };

// A bold heading, named for screen readers by its text.
QLabel *heading(const QString &text, int size, FontUnit unit, QWidget *parent);
// A thin light-grey horizontal line.
QFrame *divider(QWidget *parent);

} // namespace widgets
