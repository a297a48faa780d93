#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// A labelled text field with a maximum number of characters, a counter
// "typed/max" below it and a line for its check's message. Typing or pasting
// never takes the text past the maximum; with digitsOnly, other characters are
// dropped. Checks run only when validate() is called (the form's Save), and
// their message stays until the next validate().
class TextFormField : public QWidget
{
    Q_OBJECT

public:
    using Check = std::function<QString(const QString &text)>; // empty when the text passes

    TextFormField(const QString &label, int maxLength, QWidget *parent = nullptr);

    QString label() const;
    void setLabel(const QString &label);
    int maxLength() const { return m_maxLength; }

    // 1 (the default) gives a single-line field; more gives a field that shows up
    // to that many lines.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    void setDigitsOnly(bool digitsOnly) { m_digitsOnly = digitsOnly; }

    // Sets the text as given (a longer stored text is not cut).
    void setText(const QString &text);
    QString text() const;

    // Fails with `message` on the empty text only (blanks count as characters).
    void setRequired(const QString &message);
    // A further check, run after the required check has passed.
    void setCheck(Check check) { m_check = std::move(check); }

    // Runs the checks, shows or clears the message; true when they pass.
    bool validate();
    QString message() const;
    QString counterText() const;

    QWidget *editor() const;
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }

    // Characters as the user sees them (grapheme clusters).
    static int characterCount(const QString &text);

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    void makeEditor();
    void userEdited(const QString &edited);
    QString limited(const QString &edited, int *cursor) const;
    void showText(const QString &text, int cursor);
    void updateCounter();

    int m_maxLength;
    int m_maxLines = 1;
    bool m_digitsOnly = false;
    bool m_updating = false;
    QString m_text;
    QString m_requiredMessage;
    Check m_check;

    QLabel *m_label = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_counter = nullptr;
};

// The fields of one form, checked together when its Save is pressed.
class Form
{
public:
    void add(TextFormField *field) { m_fields.append(field); }
    // Checks every field, so each failing one shows its message; true when all pass.
    bool validate();

private:
    QList<QPointer<TextFormField>> m_fields;
};
