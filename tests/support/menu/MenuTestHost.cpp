#include "tests/support/menu/MenuTestHost.h"

#include "apps/contentbuilder/MenuContent.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneArchive.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSnapshot.h"
#include "game/core/CoreComponents.h"
#include "game/core/ProcessReset.h"
#include "game/core/UiTransitionBase.h"
#include "game/menu/editor/CreateTrack.h"
#include "game/menu/main/MainScreenComponents.h"
#include "game/menu/backoffice/BackofficeComponents.h"
#include "game/menu/collections/CollectionComponents.h"
#include "game/menu/competitions/CompetitionComponents.h"
#include "game/menu/profile/ProfileComponents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace korveld::menutest
{

using namespace korveld::engine;

std::vector<StepRecord>& StandInPage::Steps()
{
    static std::vector<StepRecord> steps;
    return steps;
}

void StandInPage::Record(const std::string& step, bool back)
{
    // Steps from different pages land in one list, so their relative order is kept across a page
    // change.
    Steps().push_back({GetGameObject()->GetName(), step, back, Time::Current().UnscaledTime()});
}

Task<void> StandInPage::Prepare()
{
    // Recorded ahead of the delay: the entry holds the time preparation began, not when it was
    // done.
    Record("Prepare");
    if (PrepareSeconds > 0.0)
    {
        co_await Delay(PrepareSeconds);
    }
    co_await MenuPage::Prepare();
}

Task<ResourceService::LoadingResult> StandInPage::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    Record("Open", back);
    // The base class opens the page even when a failure is scripted; only the result is replaced.
    // With FailOpen set to "no route" the step is recorded, the base work is done, and the caller
    // still receives a failure with that text.
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, std::move(parameters));
    if (!FailOpen.empty())
    {
        co_return ResourceService::LoadingResult(FailOpen);
    }
    co_return result;
}

Task<void> StandInPage::Close()
{
    Record("Close");
    co_await MenuPage::Close();
}

Task<void> StandInPage::OnOpen()
{
    // The base goes first here, unlike in the other steps, so "Opened" marks the end of the base
    // class's work.
    co_await MenuPage::OnOpen();
    Record("Opened");
}

namespace
{
// The name must equal what T's TypeName returns, as "StandIn0" does for StandIn<0>. Only the three
// fields listed here pass through the scene file. PrepareSeconds and FailOpen are not among them,
// so set those on the loaded page, not inside a page builder.
template <class T> void RegisterStandIn(const std::string& name)
{
    ComponentRegistry::Get().Register<T>(name,
                                         [](T& page, SceneArchive& a)
                                         {
                                             a.Field("AlwaysVisible", page.AlwaysVisible);
                                             a.Field("SceneLocation", page.SceneLocation);
                                             a.Field("PageId", page.PageId);
                                         });
}

std::filesystem::path BuiltIn()
{
    return std::filesystem::path(KORVELD_CONTENT_DIR) / "builtin";
}
} // namespace

void RegisterStandIns()
{
    RegisterStandIn<StandIn<0>>("StandIn0");
    RegisterStandIn<StandIn<1>>("StandIn1");
    RegisterStandIn<StandIn<2>>("StandIn2");
    RegisterStandIn<StandInMain>("StandInMain");
}

MenuTestHost::PageBuilder MenuTestHost::DefaultPages()
{
    return [](GameObject& pages, MenuManager& manager)
    {
        auto* start = pages.CreateChild("Start")->AddComponent<StartPage>();
        auto* b = pages.CreateChild("B")->AddComponent<PageB>();
        auto* c = pages.CreateChild("C")->AddComponent<PageC>();
        // The vector's type is spelled out because the three pointers have different classes and a
        // bare braced list would not compile.
        for (MenuPage* page : std::vector<MenuPage*>{start, b, c})
        {
            page->GetGameObject()->AddComponent<RectTransform>();
        }
        // Inserting at the front keeps pages that are already in the list, behind these three.
        manager.MenuPages.insert(manager.MenuPages.begin(), {start, b, c});
        manager.StartPage = start;
    };
}

MenuTestHost::Environment::Environment()
{
    // Comes first so that everything installed below lands in fresh singletons instead of being
    // wiped again.
    ResetProcessSingletons();
    static int counter = 0;
    // Process id and counter keep parallel test processes and successive hosts apart: process 4211
    // uses korveld-menu-4211-1, then korveld-menu-4211-2.
    root = std::filesystem::temp_directory_path() /
           ("korveld-menu-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Process ids are reused, so a folder left by an earlier run may still be there.
    std::filesystem::remove_all(root);
    Platform::Install(Platform::CreateForTests(root / "platform"));
    (void)Platform::Get().Folders().CreateAll();
    Resources::SetRoot(BuiltIn());
    SpriteLibrary::Reset();
    Theme::Reset();
    RegisterEngineComponents();
    RegisterUiComponents();
    RegisterCoreComponents();
    menu::RegisterMainScreenComponents();
    menu::RegisterProfileComponents();
    menu::RegisterCompetitionComponents();
    menu::RegisterCollectionComponents();
    menu::RegisterEditorMenuComponents();
    RegisterBackofficeComponents();
    RegisterStandIns();
    StandInPage::Steps().clear();
}

// The environment is the host's first member and is therefore destroyed last, after the driver and
// the UI host. The folder is deleted once the platform rooted in it has been reset.
MenuTestHost::Environment::~Environment()
{
    SpriteLibrary::Reset();
    Theme::Reset();
    ResetProcessSingletons();
    Platform::Reset();
    std::filesystem::remove_all(root);
}

MenuTestHost::MenuTestHost(PageBuilder addPages, content::MainScreenLayout mainScreen)
{
    std::ifstream file(BuiltIn() / (std::string(Theme::RESOURCE) + ".json"), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    content::UiLayout ui(Theme::Parse(text.str()).Value());

    // Built as the content builder builds it, then through the scene file, so the test sees what the game loads.
    Scene built("Menu");
    auto* manager = built.CreateGameObject("MenuManager")->AddComponent<MenuManager>();
    content::BuildMenuInterface(built, ui, *manager, mainScreen);
    GameObject* pages = built.FindRoot("MenuCanvas")->GetTransform()->Find("Pages")->GetGameObject();
    // Runs before the scene is written, so added pages and changed lists go through the file too.
    // Pointers a builder keeps refer to the temporary scene, which dies with this constructor;
    // look the pages up again in the loaded scene.
    addPages(*pages, *manager);
    std::vector<const GameObject*> roots;
    for (std::size_t i = 0; i < built.RootCount(); ++i)
    {
        roots.push_back(built.GetRoot(i));
    }
    const nlohmann::json written = SceneFile::Write("Menu", roots, nullptr);
    auto scene = std::make_unique<Scene>("Menu");
    auto read = SceneFile::Read(written, *scene, nullptr);
    EXPECT_TRUE(read) << read.Error();
    // The scene manager takes ownership; mScene is a plain pointer, valid until the destructor
    // unloads the scene. mMenu likewise points at the manager read from the file, not the one
    // built above.
    mScene = &mHost.Loop().GetScenes().LoadScene(std::move(scene));
    mMenu = mScene->FindFirst<MenuManager>(true);
}

MenuTestHost::~MenuTestHost()
{
    // The destructor body runs before the members go, so the loop still exists to unload the
    // scene.
    mHost.Loop().GetScenes().UnloadScene(*mScene);
}

GameObject* MenuTestHost::At(const std::string& path) const
{
    return uitest::FindByPath(*mScene, path);
}

// The condition is tested before each frame and once after the last. One that already holds costs
// no frame, and maxFrames of 2 gives up to three tests around two frames.
bool MenuTestHost::RunUntil(const std::function<bool()>& done, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i)
    {
        if (done())
        {
            return true;
        }
        mHost.Frame();
    }
    return done();
}

bool MenuTestHost::Settle(int maxFrames)
{
    return RunUntil([this] { return mMenu->IsInitialized() && !mMenu->IsInTransition(); }, maxFrames);
}

void MenuTestHost::Flush()
{
    // Scripted input goes first because it can start the very transitions that are waited for
    // below.
    mHost.Flush();
    auto idle = [this]
    {
        if (mMenu->IsInTransition())
        {
            return false;
        }
        std::vector<UiTransitionBase*> transitions;
        // Collected anew at each check, so transitions created in the meantime count as well.
        mScene->FindAll(transitions);
        for (UiTransitionBase* transition : transitions)
        {
            if (transition->IsTransitioningIn() || transition->IsTransitioningOut())
            {
                return false;
            }
        }
        return true;
    };
    // What the end of a move starts (the next queued message, a popup opened by a callback) acts in the frames
    // after: idle means idle for two frames in a row.
    for (int round = 0; round < 20; ++round)
    {
        // A round takes at most 602 frames, so twenty rounds end after 12,040 at the latest. The
        // method then returns without a result; the test's own assertions tell whether the menu
        // came to rest.
        RunUntil(idle);
        mHost.Frame();
        mHost.Frame();
        if (idle())
        {
            return;
        }
    }
}

void MenuTestHost::Snapshot(const std::string& name)
{
    Canvas* canvas = mScene->FindRoot("MenuCanvas")->GetComponent<Canvas>();
    auto written = UiSnapshot::WritePng(*canvas, uitest::ArtifactFolder() / (name + ".png"), 1280, 720,
                                        Theme::Get().GetColor("background.page"));
    // A failed write marks the test as failed but lets it continue.
    EXPECT_TRUE(written) << written.Error();
}

} // namespace korveld::menutest
