#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QScreen;
class QVBoxLayout;

namespace embedder {

class Engine;
#if defined(_WIN32)
class Win32ViewContainer;
#endif

// The window the application's root widget lives in.
class View : public QWidget
{
    Q_OBJECT

public:
    View();

    // Takes ownership of root and lets it fill the view; a previous root is deleted.
    void setRoot(QWidget *root);
    QWidget *root() const { return m_root; }

    // The window the host embeds: on Windows the view's container, elsewhere
    // the view's own window.
    void *nativeWindow();
    void setNativeWindow(void *window) { m_nativeWindow = window; }

    // Shows the view as the program's main window, geometry in physical pixels
    // of the desktop; closing it then ends the event loop with exit code 0.
    void showAsMainWindow(const QString &title, const QRect &geometry);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_root;
    bool m_quitOnClose = false;
    void *m_nativeWindow = nullptr;
};

// Owns the engine and the view, and starts the application inside the view.
class ViewController
{
public:
    // Sizes are physical pixels. The application's entry point runs once the
    // event loop runs.
    ViewController(std::unique_ptr<Engine> engine, int width, int height);
    ~ViewController();

    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    Engine *engine() const { return m_engine.get(); }
    View *view() const { return m_view.get(); }


    // The view of the newest live controller, where runApp() puts the root.
    static View *activeView();

private:
    // Declared first so that it is destroyed last: the view needs the toolkit.
    std::unique_ptr<Engine> m_engine;
#if defined(_WIN32)
    // Destroyed after the view that lives in it.
    std::unique_ptr<Win32ViewContainer> m_container;
#endif
    std::unique_ptr<View> m_view;
};

// The screen whose area (in physical pixels) holds or is nearest to the point.
QScreen *screenNearest(const QPoint &physicalPoint);
// 96 dots per inch times the screen's device pixel ratio.
unsigned int dotsPerInch(const QScreen *screen);

} // namespace embedder
