#pragma once

#include "engine_settings.h"
#include "vxr_embedder.h"

#include <cstdint>
#include <optional>

// Starts the engine from the settings; null when the library refuses.
VxrEngineRef createEngine(const EngineSettings &settings);

// Owns the library's view controller, which owns the engine.
class ViewController
{
public:
    // Takes over the engine (also when it is null or the view cannot be made).
    // Sizes in physical pixels.
    ViewController(int width, int height, VxrEngineRef engine);
    ~ViewController();

    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    // Both null when the library refused the view.
    VxrEngineRef engine() const { return m_engine; }
    VxrViewRef view() const { return m_view; }

    // The library's answer to a message of the top-level window, if it handled it.
    std::optional<intptr_t> handleTopLevelWindowMessage(void *window, unsigned int message, uintptr_t wparam,
                                                        intptr_t lparam);
    void reloadSystemFonts();

private:
    VxrViewControllerRef m_controller = nullptr;
    VxrEngineRef m_engine = nullptr;
    VxrViewRef m_view = nullptr;
};
