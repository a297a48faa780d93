/*
 * A labelled text input that enforces a length limit in user-visible characters and shows a
 * counter and an error message below. m_text is the accepted text and outlives the editor widget,
 * which makeEditor replaces when the number of lines changes. Each user edit goes through
 * userEdited, which has limited compare it with m_text, stores the result and writes it back if it
 * was cut. m_updating keeps such write-backs from counting as edits. Form validates several fields
 * together.
 */
#include "pages/widgets/text_form_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Counts what a reader sees as one character: an "e" followed by a combining accent is two QChars
// but counts as 1.
int graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The first `n` user-visible characters of `text`.
QString leftGraphemes(const QString &text, int n)
{
    // limited can pass a negative room when setText has stored more than the limit.
    if (n <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

TextFormField::TextFormField(const QString &label, int maxLength, QWidget *parent)
    : QWidget(parent), m_maxLength(maxLength)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    column->addWidget(m_label);

    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QPalette messagePalette = m_message->palette();
    messagePalette.setColor(QPalette::WindowText, QColor(0xD3, 0x2F, 0x2F));
    m_message->setPalette(messagePalette);
    m_counter = new QLabel(this);
    QPalette counterPalette = m_counter->palette();
    counterPalette.setColor(QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    m_counter->setPalette(counterPalette);
    QFont small = m_counter->font();
    // A font sized in pixels reports a point size of -1 and is left as it is.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    m_counter->setFont(small);
    m_message->setFont(small);

    auto *below = new QHBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    below->addWidget(m_message, 1);
    below->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(below);

    makeEditor();
}

// Also replaces an existing editor. The new one is filled from m_text before its signal is
// connected, so a rebuild does not count as an edit.
void TextFormField::makeEditor()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (QWidget *old = editor()) {
        column->removeWidget(old);
        old->hide(); // out of the layout, it would lie over the label until deleted
        old->deleteLater();
    }
    m_line = nullptr;
    m_multi = nullptr;

    if (m_maxLines <= 1) {
        m_line = new QLineEdit(this);
        m_line->setText(m_text);
        // Every change that is not the field's own (typing, pasting, text set by assistive technology).
        connect(m_line, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!m_updating)
                userEdited(text);
        });
    } else {
        m_multi = new QPlainTextEdit(this);
        m_multi->setTabChangesFocus(true);
        m_multi->setPlainText(m_text);
        const QFontMetrics metrics(m_multi->font());
        // Room for the frame and document margin on both sides, so that m_maxLines full lines fit.
        const int frame = 2 * (m_multi->frameWidth() + int(m_multi->document()->documentMargin())) + 2;
        m_multi->setFixedHeight(metrics.lineSpacing() * m_maxLines + frame);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_updating)
                userEdited(m_multi->toPlainText());
        });
    }
    QWidget *edit = editor();
    edit->setAccessibleName(m_label->text());
    m_label->setBuddy(edit);
    // Index 1 lies between the label and the message row.
    column->insertWidget(1, edit);
    updateCounter();
}

QString TextFormField::label() const
{
    return m_label->text();
}

void TextFormField::setLabel(const QString &label)
{
    m_label->setText(label);
    editor()->setAccessibleName(label);
}

void TextFormField::setMaxLines(int lines)
{
    if (lines == m_maxLines)
        return;
    m_maxLines = qMax(1, lines);
    makeEditor();
}

// Set by the program, so neither the limit nor the digit filter applies and textChanged is not
// emitted.
void TextFormField::setText(const QString &text)
{
    m_text = text;
    showText(text, int(text.size()));
}

QString TextFormField::text() const
{
    return m_text;
}

void TextFormField::setRequired(const QString &message)
{
    m_requiredMessage = message;
}

QWidget *TextFormField::editor() const
{
    if (m_line)
        return m_line;
    return m_multi;
}

int TextFormField::characterCount(const QString &text)
{
    return graphemeCount(text);
}

// Cuts only what the edit added, not the text around it. Example with a limit of 5: "abcd" becomes
// "abXYZcd" by pasting; prefix and suffix are 2 each, room is 1, so "X" stays, the result is
// "abXcd" and the cursor goes to 3.
QString TextFormField::limited(const QString &edited, int *cursor) const
{
    const QString &before = m_text;
    // The edit replaced before[prefix, before.size() - suffix) with the middle of `edited`.
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(before.size(), edited.size());
    while (prefix < shorter && before[prefix] == edited[prefix])
        ++prefix;
    // Two emoji can share their first surrogate; stepping back keeps the pair whole. The suffix
    // does the same for the second one.
    if (prefix > 0 && edited[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    // Stopping at shorter - prefix keeps both ends from overlapping: for "aa" to "aaa" the prefix
    // is 2, the suffix 0 and the insertion "a".
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && edited[edited.size() - suffix].isLowSurrogate())
        --suffix;

    QString inserted = edited.mid(prefix, edited.size() - prefix - suffix);
    // Filters the insertion alone, and lets only ASCII digits through.
    if (m_digitsOnly) {
        QString digits;
        for (const QChar c : inserted)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        inserted = digits;
    }
    const QString head = edited.left(prefix);
    const QString tail = edited.right(suffix);
    const int room = m_maxLength - graphemeCount(head + tail);
    if (graphemeCount(inserted) > room)
        inserted = leftGraphemes(inserted, room);
    *cursor = int(head.size() + inserted.size());
    return head + inserted + tail;
}

void TextFormField::userEdited(const QString &edited)
{
    int cursor = 0;
    // Has to run before m_text is assigned, as it compares the edit with the old text.
    const QString accepted = limited(edited, &cursor);
    m_text = accepted;
    if (accepted != edited)
        showText(accepted, cursor);
    else
        updateCounter();
    Q_EMIT textChanged(m_text);
}

void TextFormField::showText(const QString &text, int cursor)
{
    // Setting the text fires the editor's textChanged at once; without the flag it would come back
    // into userEdited.
    m_updating = true;
    if (m_line) {
        m_line->setText(text);
        m_line->setCursorPosition(cursor);
    } else if (m_multi) {
        m_multi->setPlainText(text);
        QTextCursor c = m_multi->textCursor();
        c.setPosition(qMin(cursor, int(text.size())));
        m_multi->setTextCursor(c);
    }
    m_updating = false;
    updateCounter();
}

void TextFormField::updateCounter()
{
    m_counter->setText(counterText());
}

QString TextFormField::counterText() const
{
    return QStringLiteral("%1/%2").arg(graphemeCount(m_text)).arg(m_maxLength);
}

QString TextFormField::message() const
{
    return m_message->text();
}

// An empty text fails with the required message if one is set; otherwise m_check, if present,
// decides. Passing clears an earlier message.
bool TextFormField::validate()
{
    QString failure;
    if (!m_requiredMessage.isEmpty() && m_text.isEmpty())
        failure = m_requiredMessage;
    else if (m_check)
        failure = m_check(m_text);
    m_message->setText(failure);
    return failure.isEmpty();
}

bool Form::validate()
{
    bool ok = true;
    // Goes on after a failure, so that every failing field shows its message; null entries are
    // skipped.
    for (const auto &field : std::as_const(m_fields))
        if (field && !field->validate())
            ok = false;
    return ok;
}
