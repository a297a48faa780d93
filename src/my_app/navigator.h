#pragma once

#include "my_app/routes.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

// The stack of pages. A pushed page fades in over the one below; pages are
// never replaced. Alt+Left, Escape and the mouse's back button go back one page
// (never past the first, and not while a dialog is open). A control that gets
// the focus from the keyboard is scrolled into view.
class Navigator : public QWidget
{
    Q_OBJECT

public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // Makes the page of the route name through the route table and pushes it.
    void pushNamed(const std::optional<QString> &name);
    // Pushes a page that has no route name (the navigator takes it over).
    void push(QWidget *page, const RouteSettings &settings = {});
    // Removes the top page; false when only the first page is left.
    bool pop();
    // pop() unless a dialog is open: what the back keys do.
    void goBack();

    int depth() const { return int(m_routes.size()); }
    QWidget *page(int index) const;
    QWidget *topPage() const;
    RouteSettings settings(int index) const;

    // The navigator that holds `widget`, or else the most recently made one.
    static Navigator *of(const QWidget *widget);

    // Duration of the fade-in of a pushed page, in milliseconds.
    static void setTransitionDuration(int milliseconds);
    static int transitionDuration();

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Route
    {
        QPointer<QWidget> page;
        RouteSettings settings;
    };

    void finishTransition();

    QList<Route> m_routes;
    QPointer<QPropertyAnimation> m_fade;
};
