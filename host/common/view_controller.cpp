/*
 * Starts the engine and ties its lifetime to a view controller, calling the library through the
 * table from embedderApi(). The engine from createEngine goes into a ViewController, whose
 * destructor gives up view and engine together. If creation fails the handles stay null, and the
 * later methods then do nothing.
 */
#include "view_controller.h"

#include "embedder_api.h"

VxrEngineRef createEngine(const EngineSettings &settings)
{
    if (!embedderApi().engineCreate)
        return nullptr; // the application library could not be loaded
    const EngineSettingsView view(settings);
    return embedderApi().engineCreate(view.get());
}

ViewController::ViewController(int width, int height, VxrEngineRef engine)
{
    if (!engine)
        return;
    // The library owns the engine from here on even when the result is null, so the early return
    // must not destroy it.
    m_controller = embedderApi().viewControllerCreate(width, height, engine);
    if (!m_controller)
        return;
    m_engine = embedderApi().viewControllerGetEngine(m_controller);
    m_view = embedderApi().viewControllerGetView(m_controller);
    // The messenger is the wrapper's; the host sends nothing itself.
    embedderApi().engineGetMessenger(m_engine);
}

ViewController::~ViewController()
{
    if (m_controller)
        embedderApi().viewControllerDestroy(m_controller);
}

std::optional<intptr_t> ViewController::handleTopLevelWindowMessage(void *window, unsigned int message,
                                                                    uintptr_t wparam, intptr_t lparam)
{
    intptr_t result = 0;
    // A handled message may have the answer 0, which the optional keeps apart from a message that
    // was not handled.
    if (m_controller &&
        embedderApi().viewControllerHandleTopLevelWindowMessage(m_controller, window, message, wparam, lparam, &result))
        return result;
    return std::nullopt;
}

void ViewController::reloadSystemFonts()
{
    if (m_engine)
        embedderApi().engineReloadSystemFonts(m_engine);
}
