/*
 * Sets up the main window: the fallback font, the loading of the data and the frame with its
 * navigator. The frame is built at once and again after Init's delay; the second pass renews
 * title, locale and theme but keeps the navigator.
 */
#include "my_app/my_app.h"

#include "data/db_manager.h"
#include "my_app/database_start.h"
#include "my_app/init.h"
#include "my_app/navigator.h"
#include "my_app/theme.h"
#include "utils/detach.h"
#include "platform/host_window.h"
#include "state/stores.h"
#include "utils/console.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

MyApp::MyApp(QWidget *parent) : QWidget(parent)
{
    theme::installCjkFallback();
    if (!DBManager::isTeamServer()) {
        stores::initialLoading();
        build();
        return;
    }
    // A team server may ask for a password or be out of reach: the window is
    // there first, to show the dialogs over it.
    build();
    flows::detach(database_start::connectAndLoad());
}

void MyApp::build()
{
    console::print(QStringLiteral("my_app build......"));
    // The window may be gone when the delay ends, and the QPointer is null then. It is passed as a
    // parameter because a coroutine keeps its parameters, whereas captures would die with the
    // lambda.
    QPointer<MyApp> self(this);
    auto rebuildAfterDelay = [](QPointer<MyApp> app) -> QCoro::Task<> {
        co_await Init::instance().initialize();
        if (app)
            app->buildFrame();
    };
    flows::detach(rebuildAfterDelay(self));
    buildFrame();
}

void MyApp::buildFrame()
{
    ++m_frameBuilds;
    QGuiApplication::setApplicationDisplayName(QStringLiteral("VXR"));
    setWindowTitle(QStringLiteral("VXR"));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    setLocale(english);
    theme::apply(this);

    // Done on the first pass only: a widget takes one layout, and the pages opened since then must
    // stay.
    if (!m_navigator) {
        m_navigator = new Navigator(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_navigator);
        platform::setHostWindow(this);
        m_navigator->pushNamed(QStringLiteral("/"));
    }
}
