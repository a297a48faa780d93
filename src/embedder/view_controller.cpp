/*
 * Hosts the application's root widget in a view, either embedded in a host's window or shown as
 * the main window. The controller takes a loaded engine, makes the view, records it as the active
 * one and queues the entry point; when the event loop runs that call, runApp() finds the active
 * view and puts the root in it. Hosts give sizes and positions in physical pixels, which are
 * converted here to Qt's logical ones by the screen's device pixel ratio.
 */
#include "embedder/view_controller.h"

#include "embedder/engine.h"
#include "embedder/run_app.h"
#include "embedder/win32_view_container.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace embedder {
namespace {

// A QPointer, so it reads as null once the view it names has been destroyed, and runApp() then
// shows the root on its own.
QPointer<View> &activeViewPointer()
{
    static QPointer<View> view;
    return view;
}

// Qt keeps a screen's top-left corner in physical pixels and scales only its size.
QRect physicalGeometry(const QScreen *screen)
{
    const QRect logical = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    return QRect(logical.topLeft(), QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

// At a ratio of 1.5, 1200 physical pixels become 800 logical ones.
int toLogical(int physical, qreal ratio)
{
    return qRound(physical / ratio);
}

} // namespace

View::View()
    : m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void View::setRoot(QWidget *root)
{
    if (m_root == root)
        return;
    // The QPointer is null if the old root was already deleted elsewhere, and deleting null does
    // nothing. A null root just empties the view.
    delete m_root;
    m_root = root;
    if (root)
        m_layout->addWidget(root);
}

void View::closeEvent(QCloseEvent *event)
{
    // The base class runs first, because the loop may end only if the close was accepted. An
    // embedded view never sets m_quitOnClose, so closing it leaves the loop running.
    QWidget::closeEvent(event);
    if (event->isAccepted() && m_quitOnClose)
        QCoreApplication::exit(0);
}

ViewController::ViewController(std::unique_ptr<Engine> engine, int width, int height)
    : m_engine(std::move(engine))
    , m_view(std::make_unique<View>())
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    m_view->resize(toLogical(width, ratio), toLogical(height, ratio));
    // Set before the entry point is queued, since runApp() looks the view up here.
    activeViewPointer() = m_view.get();
#if defined(_WIN32)
    m_container = std::make_unique<Win32ViewContainer>(m_view.get(), width, height);
    m_view->setNativeWindow(m_container->handle());
#endif

    // Queued, so the plug-ins that the host registers right after the view
    // exists are in place when the application starts.
    QMetaObject::invokeMethod(
        m_view.get(), [entry = m_engine->entryPoint()] { entry(); }, Qt::QueuedConnection);
}

ViewController::~ViewController()
{
    // The view goes first, while its container and the toolkit still exist. Its destruction also
    // drops a queued entry call that has not run yet.
    m_view.reset();
#if defined(_WIN32)
    m_container.reset();
#endif
    m_engine.reset();
}

void *View::nativeWindow()
{
    // Falls back to the view's own window when there is no container handle; winId() creates that
    // window if needed.
    return m_nativeWindow ? m_nativeWindow : reinterpret_cast<void *>(winId());
}

View *ViewController::activeView()
{
    return activeViewPointer();
}

void View::showAsMainWindow(const QString &title, const QRect &geometry)
{
    QScreen *screen = screenNearest(geometry.topLeft());
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // For a screen at (1920, 0) with ratio 1.5, a physical x of 2000 becomes 1920 + round(80 /
    // 1.5) = 1973, and a width of 1500 becomes 1000.
    const QPoint origin = screen ? physicalGeometry(screen).topLeft() : QPoint();
    // Within a screen, positions scale from the screen's corner.
    const QRect logical(origin.x() + toLogical(geometry.x() - origin.x(), ratio),
                        origin.y() + toLogical(geometry.y() - origin.y(), ratio), toLogical(geometry.width(), ratio),
                        toLogical(geometry.height(), ratio));
    setWindowTitle(title);
    if (screen)
        setScreen(screen);
    setGeometry(logical);
    m_quitOnClose = true;
    // The view decides when the loop ends, not the last window: a dialog left
    // open must not keep the program alive after the main window has closed.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    show();
}

QScreen *screenNearest(const QPoint &physicalPoint)
{
    // The answer if the list is empty; it can be null, so callers check it.
    QScreen *nearest = QGuiApplication::primaryScreen();
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = physicalGeometry(screen);
        // The distance is zero on an axis where the point lies within the screen. For a screen
        // spanning 0 to 1919, x = 2000 gives 81. The squares are summed in 64 bits to avoid
        // overflow, and on a tie the screen listed first wins.
        const qint64 dx = std::max({area.left() - physicalPoint.x(), 0, physicalPoint.x() - area.right()});
        const qint64 dy = std::max({area.top() - physicalPoint.y(), 0, physicalPoint.y() - area.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

unsigned int dotsPerInch(const QScreen *screen)
{
    return unsigned(std::lround(96.0 * (screen ? screen->devicePixelRatio() : 1.0)));
}

void runApp(QWidget *root)
{
    if (View *view = ViewController::activeView()) {
        view->setRoot(root);
        return;
    }
    root->show();
}

} // namespace embedder
