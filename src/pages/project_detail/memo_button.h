#pragma once

#include <QCoro/QCoroTask>

#include <QToolButton>

// The play button of one voice memo. When no file exists at the memo path the
// button is grey on white and does nothing; otherwise each press plays the
// memo once with a player of its own, so presses may overlap. Space, Return and
// Enter press it from the keyboard.
class MemoButton : public QToolButton
{
    Q_OBJECT

public:
    explicit MemoButton(const QString &accessibleName, QWidget *parent = nullptr);

    // Tests the file again (called at every build of the page).
    void setPath(const QString &memoPath);
    QString path() const { return m_path; }
    bool isPlayable() const { return m_playable; }

    // One playback with its three timed lines; the page does not wait for it.
    static QCoro::Task<> playback(QString memoPath);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_path;
    bool m_playable = false;
};
