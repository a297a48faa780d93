#pragma once

#include <QWidget>

class Navigator;

// The root of the user interface. Made once; when made it makes the shipped
// Chinese font the widgets' fallback, starts the initial loading of the stores
// and builds the frame: theme, title, locale and the navigator that opens on
// the route "/".
class MyApp : public QWidget
{
    Q_OBJECT

public:
    explicit MyApp(QWidget *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }

    // Prints "my_app build......", starts Init.initialize() and builds the frame
    // at once and again when that delay has ended.
    void build();

    int frameBuilds() const { return m_frameBuilds; }

private:
    void buildFrame();

    Navigator *m_navigator = nullptr;
    int m_frameBuilds = 0;
};
