/*
 * Follows advert pictures from a controller, through composed layouts, onto the materials of the
 * boards. For each composite the manager asks the controller whether its slots changed, has the
 * pictures prepared, renders the layout to a texture, releases the pictures and sets the texture
 * on the target materials; with caching on and no change it puts the kept texture back instead.
 * RecordingAds logs the controller calls, so the tests can check their order as well as the
 * textures. The layout component, the cell component and the local controller are also tested
 * directly.
 */
#include "game/world/AdSceneManager.h"

#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Transform.h"
#include "game/model/TextureRenderer.h"
#include "game/world/LocalAdController.h"
#include "game/world/RtCompositeTemplate.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <map>

namespace korveld
{
namespace
{

using engine::GameObject;

/// An advert controller that records its calls and answers "changed" as told.
class RecordingAds final : public IAdController
{
public:
    // With both flags true an update takes the full path of check, prepare, render and release.
    // Tests clear them one at a time to reach the cached and the uncached path.
    bool Caching = true;
    bool Changed = true;
    std::map<std::int32_t, std::shared_ptr<engine::Texture2D>> Pictures;
    // Entries hold the call and the number of ids, not the ids: "check 2" is a check for two
    // slots.
    std::vector<std::string> Calls;

    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    bool CacheGeneratedTextures() override { return Caching; }
    // The ids are taken by value, so the coroutine keeps its own copy for as long as it runs.
    engine::Task<bool> CheckForChangedTextures(std::vector<std::int32_t> ids, std::string, std::string, std::int32_t,
                                               std::string) override
    {
        Calls.push_back("check " + std::to_string(ids.size()));
        co_return Changed;
    }
    engine::Task<void> PrepareTextures(std::vector<std::int32_t> ids, std::string, std::string, std::int32_t,
                                       std::string) override
    {
        Calls.push_back("prepare " + std::to_string(ids.size()));
        co_return;
    }
    // Returns null for a slot without a picture, an answer the manager has to cope with: the
    // fixture leaves slot 2 empty.
    engine::Texture2D* GetAdSourceImageForSlotId(std::int32_t id) override
    {
        const auto it = Pictures.find(id);
        return it != Pictures.end() ? it->second.get() : nullptr;
    }
    void ReleaseTextureSourceImages(const std::vector<std::int32_t>& ids) override
    {
        Calls.push_back("release " + std::to_string(ids.size()));
    }
};

// Turns a task without a result into one that yields true, so that Update can tell from the value
// RunTask returns that the task ran to its end.
engine::Task<bool> Finished(engine::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

class AdSceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameObject* root = render.MakeObject("Adverts");
        manager = root->AddComponent<AdSceneManager>();
        manager->ResolutionX = 64;
        manager->ResolutionY = 16;
        GameObject* templates = root->CreateChild("Templates");
        // The inactive parent keeps the templates out of the searches made with false. The test
        // can therefore expect to find no TextureRenderer after an update although the template
        // still exists.
        templates->SetActive(false);

        GameObject* canvasObject = templates->CreateChild("Canvas renderer");
        auto* camera = canvasObject->CreateChild("Camera")->AddComponent<engine::Camera>();
        camera->SetEnabled(false);
        GameObject* canvas = canvasObject->CreateChild("Canvas");
        auto* textureRenderer = canvasObject->AddComponent<TextureRenderer>();
        textureRenderer->RtCamera = camera;
        textureRenderer->RenderCanvasRoot = canvas->GetTransform();
        manager->TextureRenderer = canvasObject;

        GameObject* item = templates->CreateChild("Item");
        auto* cell = item->AddComponent<RtItemTemplate>();
        cell->Image = render.MakeDrawable("cell", std::make_shared<engine::Material>("UI/Unlit/Texture"));
        cell->Image->GetTransform()->SetParent(item->GetTransform(), false);
        manager->ImageItemTemplate = item;

        // Banners has two slots and Arch one, so the logged counts tell the composites apart:
        // "check 2" is Banners, "check 1" is Arch.
        for (const auto& [name, ids] :
             {std::pair{"Banners", std::vector<std::int32_t>{1, 2}}, std::pair{"Arch", std::vector<std::int32_t>{3}}})
        {
            GameObject* layout = templates->CreateChild(std::string(name) + " layout");
            auto* composite = layout->AddComponent<RtCompositeTemplate>();
            for (const std::int32_t id : ids)
            {
                // Roots and Ids run in parallel: the container at an index belongs to the slot id
                // at the same index, so both must grow together.
                composite->Roots.push_back(layout->CreateChild("slot " + std::to_string(id))->GetTransform());
                composite->Ids.push_back(id);
            }
            auto material = std::make_shared<engine::Material>("Standard");
            material->SetName(std::string(name) + " boards");
            manager->AdCompositeTextures.push_back({name, {material}, layout});
        }
        ads.Pictures[1] = std::make_shared<engine::Texture2D>(8, 4);
        ads.Pictures[3] = std::make_shared<engine::Texture2D>(8, 4);
    }

    void Update()
    {
        auto run = test_support::RunTask(render.host, Finished(manager->UpdateAdTextures(&ads, "t", "", 0, "DE")));
        ASSERT_TRUE(run.value.has_value());
    }

    // Reads the texture from the composite's first target material; null means the board shows no
    // advert.
    std::shared_ptr<engine::Texture> Logo(std::size_t composite) const
    {
        return manager->AdCompositeTextures[composite].TargetMaterials[0]->GetTexture(AdSceneManager::LOGO_TEXTURE);
    }

    engine::test::RenderFixture render;
    AdSceneManager* manager = nullptr;
    RecordingAds ads;
};

TEST_F(AdSceneManagerTest, EachCompositeIsRenderedOnceAndPutOnItsBoards)
{
    Update();
    // One composite goes through check, prepare and release before the next begins, so the source
    // pictures of both are not held at once.
    EXPECT_EQ(ads.Calls,
              (std::vector<std::string>{"check 2", "prepare 2", "release 2", "check 1", "prepare 1", "release 1"}));
    EXPECT_EQ(manager->RenderedComposites(), 2);
    ASSERT_NE(Logo(0), nullptr);
    ASSERT_NE(Logo(1), nullptr);
    EXPECT_EQ(Logo(0)->GetWidth(), 64);
    EXPECT_EQ(Logo(0)->GetHeight(), 16);
    EXPECT_NE(Logo(0), Logo(1));
    ASSERT_EQ(manager->GeneratedTextures().size(), 2u);
    EXPECT_EQ(manager->GeneratedTextures()[0], Logo(0));
    // Nothing of the canvas is left after the update.
    EXPECT_EQ(render.scene->FindFirst<TextureRenderer>(false), nullptr);
    EXPECT_EQ(render.host.GetScenes().FindAll<RtCompositeTemplate>(false).size(), 0u);

    // Caching and nothing changed: nothing is rendered, the kept textures go back onto the boards.
    ads.Changed = false;
    ads.Calls.clear();
    // Release takes the textures off the boards but not out of the manager's kept list, which is
    // why the next update can restore them without rendering.
    manager->ReleaseAdTextures();
    EXPECT_EQ(Logo(0), nullptr);
    Update();
    // The render count stays at the 2 from the first update, and the log below has no prepare or
    // release.
    EXPECT_EQ(manager->RenderedComposites(), 2);
    EXPECT_EQ(ads.Calls, (std::vector<std::string>{"check 2", "check 1"}));
    EXPECT_EQ(Logo(0), manager->GeneratedTextures()[0]);

    // Without caching every update composes anew, and keeps nothing.
    ads.Caching = false;
    Update();
    // Changed is still false here, so caching being off is enough to force a render: 2 earlier
    // plus 2 now makes 4.
    EXPECT_EQ(manager->RenderedComposites(), 4);
    // The board carries the newly composed texture while the kept list still holds the one from
    // the cached run.
    EXPECT_NE(Logo(1), manager->GeneratedTextures()[1]);
}

TEST_F(AdSceneManagerTest, LayoutsPlaceCellsBySlotAndIgnoreUnknownSlots)
{
    GameObject* layout = render.MakeObject("layout");
    auto* composite = layout->AddComponent<RtCompositeTemplate>();
    engine::Transform* slot = layout->CreateChild("slot 7")->GetTransform();
    // An earlier occupant of the slot, there to show that Set replaces a container's content and
    // does not add to it.
    layout->CreateChild("old")->GetTransform()->SetParent(slot);
    composite->Roots = {slot};
    composite->Ids = {7};
    GameObject* item = render.MakeObject("item");
    // A position other than zero, so that a reset on reparenting would show.
    item->GetTransform()->SetLocalPosition(engine::Vector3(3, 4, 5));
    composite->Set(9, item);
    EXPECT_EQ(item->GetTransform()->GetParent(), nullptr) << "slot 9 is not in the layout";
    composite->Set(7, item);
    ASSERT_EQ(slot->ChildCount(), 1u) << "the container's earlier children are gone";
    EXPECT_EQ(slot->GetChild(0), item->GetTransform());
    EXPECT_EQ(item->GetTransform()->GetLocalPosition(), engine::Vector3(3, 4, 5)) << "the local placement stays";

    // A cell without a picture shows its plain colour; one without an image element ignores the call.
    auto* cell = item->AddComponent<RtItemTemplate>();
    cell->SetImage(std::make_shared<engine::Texture2D>(2, 2));
    cell->Image = render.MakeDrawable("cell image", std::make_shared<engine::Material>("UI/Unlit/Texture"));
    const auto picture = std::make_shared<engine::Texture2D>(2, 2);
    cell->SetImage(picture);
    EXPECT_EQ(cell->Image->GetSharedMaterial()->GetMainTexture(), picture);
    cell->SetImage(nullptr);
    EXPECT_EQ(cell->Image->GetSharedMaterial()->GetMainTexture(), nullptr);
}

TEST_F(AdSceneManagerTest, CompositesWithoutPicturesStillReachTheBoards)
{
    // Every lookup now returns null, yet each composite must still be rendered and handed to its
    // board.
    ads.Pictures.clear();
    Update();
    EXPECT_NE(Logo(0), nullptr);
    EXPECT_NE(Logo(1), nullptr);
}

TEST(LocalAdControllerTest, ServesItsPicturesBySlotAndReportsChangesUntilPrepared)
{
    engine::HeadlessHost host;
    auto* images = host.GetScenes().CreateScene("ads").CreateGameObject("ads")->AddComponent<LocalAdImages>();
    // SlotIds and Images are matched by index, so slot 2 is served by Images[1].
    images->SlotIds = {1, 2};
    images->Images = {std::make_shared<engine::Texture2D>(4, 4), std::make_shared<engine::Texture2D>(4, 4)};
    LocalAdController ads(images);
    auto changed = [&](std::vector<std::int32_t> ids)
    { return *test_support::RunTask(host, ads.CheckForChangedTextures(ids, "", "", 0, "")).value; };
    // Nothing has been prepared yet, so the slots count as changed.
    EXPECT_TRUE(changed({1, 2}));
    // Slot 9 has no picture. Preparing it must not stop the others, and its lookup below gives
    // null.
    test_support::RunTask(host, Finished(ads.PrepareTextures({1, 2, 9}, "", "", 0, "")));
    EXPECT_FALSE(changed({1, 2}));
    // Slot 3 was never part of a prepare call, so it still counts as changed after slots 1 and 2
    // have settled.
    EXPECT_TRUE(changed({3}));
    // The controller hands out the component's own texture, not a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(ads.GetAdSourceImageForSlotId(2), images->Images[1].get());
    EXPECT_EQ(ads.GetAdSourceImageForSlotId(9), nullptr);
    ads.ReleaseTextureSourceImages({1, 2});
    EXPECT_EQ(ads.GetAdSourceImageForSlotId(2), nullptr);
    EXPECT_TRUE(ads.CacheGeneratedTextures());
}

} // namespace
} // namespace korveld
