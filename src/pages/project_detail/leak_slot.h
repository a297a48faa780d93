#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>

class LeakEditor;

// The place of one leak in the page's list. It stays an empty box of the
// editor's height until the page puts the editor in, which it does only for the
// slots that scroll into view: a survey of a thousand leaks opens without
// building a thousand editors.
class LeakSlot : public QWidget
{
    Q_OBJECT

public:
    LeakSlot(const QString &leakId, int placeholderHeight, QWidget *parent = nullptr);

    QString leakId() const { return m_id; }
    LeakEditor *editor() const { return m_editor; }
    // Takes the editor; the slot then follows the editor's height.
    void setEditor(LeakEditor *editor);
    void setPlaceholderHeight(int height);

    // Called when an empty slot is painted (it came into view before the page
    // noticed).
    std::function<void()> onShownEmpty;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    LeakEditor *m_editor = nullptr;
};

// A scroll area that tells when what its viewport shows may have changed:
// resized, scrolled, or its content laid out anew.
class ViewportScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;

    std::function<void()> onViewChanged;
    // The part of the content widget in view, in its coordinates.
    QRect visibleContentRect() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void changed();
};
