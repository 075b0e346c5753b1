#pragma once

#include "engine/async/Task.h"
#include "engine/platform/SystemLanguage.h"
#include "engine/scene/Component.h"

#include <string>

namespace korveld
{

/// The component of the application's first scene. When it starts it measures the screen, shows the loading
/// screen with the logo, sets the translation language and loads the menu's bundle list with its scenes.
class Startup : public engine::Component
{
public:
    enum class EEditorMenu : int
    {
        Desktop = 0,
        Mobile = 1,
        Minimal = 2,
    };

    KV_COMPONENT_CLONE(Startup)
    std::string TypeName() const override { return "Startup"; }

    /// Menu bundle list for screens below 9 inches.
    std::string MobileBundleList;
    /// Menu bundle list from 9 inches on.
    std::string DesktopBundleList;
    /// Not read by the start-up sequence.
    std::string MinimalBundleList;
    engine::SystemLanguage EditorLanguage = engine::SystemLanguage::English;
    EEditorMenu EditorMenu = EEditorMenu::Desktop;

    /// True when the screen (pixels, dots per inch) counts as small: diagonal / density below 9 inches, the
    /// density capped at 300 on mobile platforms. A density of 0 (an infinite quotient) is not small.
    static bool IsSmallScreen(int width, int height, float dpi, bool mobile);

    /// True once the sequence has finished its load.
    bool IsDone() const { return mDone; }

protected:
    void Start() override;

private:
    engine::Task<void> Sequence();

    bool mDone = false;
};

} // namespace korveld
