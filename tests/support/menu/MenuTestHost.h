#pragma once

// Headless menu tests: the menu scene's interface as the content builder lays it out (every standard popup, the
// banner, the development page), written to a scene file and read back, plus stand-in pages added by the test,
// loaded on a UiTestHost with a temporary platform and the built-in resources of the content build. The menu
// manager's bootstrap runs in the first frames.

#include "apps/contentbuilder/MainScreenContent.h"
#include "engine/async/Task.h"
#include "game/core/MenuManager.h"
#include "game/core/MenuPage.h"
#include "tests/support/ui/UiTestHost.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld::menutest
{

/// One call of a stand-in page's steps, with the focused time it happened at.
struct StepRecord
{
    std::string page;
    std::string step;
    bool back = false;
    float time = 0.0f;
};

/// A page for screens not built yet: records its steps, can take time to prepare and can fail to open.
class StandInPage : public MenuPage
{
public:
    KV_COMPONENT_CLONE(StandInPage)
    std::string TypeName() const override { return "StandInPage"; }

    /// Shared by every stand-in of a test.
    static std::vector<StepRecord>& Steps();

    /// Real seconds Prepare takes.
    double PrepareSeconds = 0.0;
    /// When not empty, Open fails with this message.
    std::string FailOpen;

    engine::Task<void> Prepare() override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> Close() override;
    engine::Task<void> OnOpen() override;

protected:
    void Record(const std::string& step, bool back = false);
};

/// Distinct page classes for the type lookups (the menu finds pages by class).
template <int N> class StandIn : public StandInPage
{
public:
    KV_COMPONENT_CLONE(StandIn)
    std::string TypeName() const override { return "StandIn" + std::to_string(N); }
};

/// The base under which the main screen variants are asked for, and one variant.
class StandInMainBase : public StandInPage
{
public:
    std::type_index DirectBaseType() const override { return typeid(StandInMainBase); }
};
class StandInMain : public StandInMainBase
{
public:
    KV_COMPONENT_CLONE(StandInMain)
    std::string TypeName() const override { return "StandInMain"; }
};

using StartPage = StandIn<0>;
using PageB = StandIn<1>;
using PageC = StandIn<2>;

/// Registers the stand-ins with the scene loader (idempotent).
void RegisterStandIns();

class MenuTestHost
{
public:
    /// `addPages` adds pages below the "Pages" object and may change the manager's lists; by default the
    /// three stand-ins are added with StartPage as the start page.
    using PageBuilder = std::function<void(engine::GameObject& pages, MenuManager& manager)>;

    /// `mainScreen` is the layout of the main screen the menu holds. Construction starts from a fresh process:
    /// every singleton is reset, the application state (StateService) included, so a test sets its state (the
    /// server's configuration, the player, controllers) after constructing the host.
    explicit MenuTestHost(PageBuilder addPages = DefaultPages(),
                          content::MainScreenLayout mainScreen = content::MainScreenLayout::Classic);
    ~MenuTestHost();

    static PageBuilder DefaultPages();

    uitest::UiTestHost& Host() { return mHost; }
    uitest::UiDriver& Drive() { return mDrive; }
    MenuManager& Menu() { return *mMenu; }
    engine::Scene& MenuScene() { return *mScene; }
    template <class T> T* Find() const { return mScene->FindFirst<T>(true); }
    /// The object at a path below the scene's roots ("MenuCanvas/Popups/DialogPopup/...").
    engine::GameObject* At(const std::string& path) const;

    /// Frames until `done` holds (at most `maxFrames`); false when it never did.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600);
    /// Frames until the menu manager is initialised and no transition runs.
    bool Settle(int maxFrames = 600);
    /// Runs the queued scripted input, then frames until the popups' transitions and any page transition are over.
    void Flush();

    /// Writes the menu canvas as build/<preset>/artifacts/ui/<name>.png.
    void Snapshot(const std::string& name);

private:
    /// Process-wide set-up that must come before the host (resets would undo the host's input and renderer).
    struct Environment
    {
        Environment();
        ~Environment();
        std::filesystem::path root;
    };

    Environment mEnvironment;
    uitest::UiTestHost mHost;
    uitest::UiDriver mDrive{mHost};
    engine::Scene* mScene = nullptr;
    MenuManager* mMenu = nullptr;
};

} // namespace korveld::menutest
