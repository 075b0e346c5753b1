// The skiers of the demo race on area 0's sample downhill, off screen at 1280 x 720: the live racer from the chase
// view, close by from the side, the ghost, a crash with its skis and poles thrown, and the outfit variants of both
// models, written to build/<preset>/artifacts/skier/ for people to look at.

#include "apps/contentbuilder/SkierContent.h"
#include "apps/game/demo/DemoRace.h"
#include "apps/game/demo/DemoRaceScene.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/SkierVisuals.h"
#include "tests/engine/gl/GlTestScene.h"
#include "tests/support/render/DemoRaceView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector3;
using View = test_support::DemoRaceView;

TEST(SkierPicturesTest, TheSkiersOfARaceAreWritten)
{
    View view;
    View::Options options;
    options.Dressed = false;
    auto opened = view.Open(options);
    if (!opened)
    {
        GTEST_SKIP() << opened.Error();
    }
    // Skis that take the racer away from its ghost, so that the ghost is seen on its own (on the racer it fades out).
    view.Race().SetLiveGlidePercent(70);
    ASSERT_TRUE(view.RunUntilRacing());
    DemoRace& race = view.Race();
    const std::filesystem::path folder = engine::gltest::ArtifactDir() / "skier";
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name)
    {
        view.RenderFrame();
        view.Finish();
        std::vector<engine::Color> pixels = view.ReadPixels();
        EXPECT_EQ(engine::gltest::WritePng(folder / (std::string(name) + ".png"), pixels, View::WIDTH, View::HEIGHT),
                  "");
        return pixels;
    };
    const auto& players = race.Driver()->GetPlayers();
    ASSERT_EQ(players.size(), 2u);
    SkierPhysicsBase* live = players[0]->Physics();
    SkierPhysicsBase* ghost = players[1]->Physics();

    for (int i = 0; i < 600; ++i)
    {
        view.RenderFrame();
    }
    write("chase");

    race.SetChaseCamera(false);
    auto closeUp = [&](SkierPhysicsBase& skier, const Vector3& from)
    {
        const Vector3 body = skier.GetPosition();
        view.LookFrom(body + from, body + Vector3(0.0f, 0.2f, 0.0f));
    };
    closeUp(*live, Vector3(3.5f, 0.6f, 0.5f));
    write("side");
    closeUp(*live, Vector3(0.4f, 0.8f, -4.0f));
    write("front");
    // The ghost once the racer is well away from it (from 5 m on it is drawn fully).
    race.SetChaseCamera(true);
    for (int i = 0; i < 1500 && Vector3::Distance(live->GetPosition(), ghost->GetPosition()) < 8.0f; ++i)
    {
        view.RenderFrame();
    }
    race.SetChaseCamera(false);
    const auto* ghostLook = dynamic_cast<const SkierAppearence*>(players[1]->SkierOutfit);
    ASSERT_TRUE(ghostLook != nullptr && ghostLook->ActiveSetup() != nullptr);
    EXPECT_EQ(ghostLook->ActiveSetup()->GetAlpha(), 1.0f);
    closeUp(*ghost, Vector3(3.5f, 1.0f, 2.5f));
    write("ghost");

    // A crash as the visuals show it (the race itself goes on): the body tumbles, skis and poles fly.
    auto* visuals = live->GetComponent<SkierVisuals>();
    ASSERT_NE(visuals, nullptr);
    const Vector3 at = live->GetPosition();
    visuals->Crash(live->GetVelocity() * 0.3f + Vector3(0.0f, 3.0f, 0.0f));
    visuals->SetEnabled(false);
    for (int i = 0; i < 20; ++i)
    {
        view.LookFrom(at + Vector3(6.0f, 3.0f, -6.0f), at + Vector3(0.0f, 0.0f, -4.0f));
        view.RenderFrame();
    }
    write("crash");
    EXPECT_EQ(visuals->SpawnedCount(), 4u);
    visuals->ResetAfterCrash();
    visuals->SetEnabled(true);

    // The outfit variants: both models in three outfits of items (red, green and yellow suits and helmets with
    // accents in white, blue and black), standing side by side at the start, with their start numbers on the bibs.
    engine::SceneManager& scenes = view.Host().GetScenes();
    engine::GameObject* thrown = scenes.CreateGameObject("thrown parts");
    thrown->SetActive(false);
    const Vector3 stand = at + Vector3(0.0f, 30.0f, 0.0f);
    const engine::Color items[] = {{0.85f, 0.12f, 0.12f, 1.0f}, {0.1f, 0.6f, 0.25f, 1.0f}, {0.95f, 0.85f, 0.1f, 1.0f}};
    const engine::Color accents[] = {engine::Color::White(), {0.1f, 0.3f, 0.85f, 1.0f}, {0.08f, 0.08f, 0.08f, 1.0f}};
    std::vector<std::shared_ptr<engine::Material>> worn;
    std::vector<SkierSetup*> models;
    for (int i = 0; i < 6; ++i)
    {
        engine::GameObject* skier = scenes.CreateGameObject("outfit " + std::to_string(i));
        SkierVisuals* shown = content::AddSkierPresentation(*skier, *thrown);
        shown->SetEnabled(false);
        SkierAppearence* appearence = shown->Appearence;
        appearence->SetSex(i % 2 == 0 ? PlayerOutfitDefinition::ESex::Male : PlayerOutfitDefinition::ESex::Female);
        SkierSetup* model = appearence->ActiveSetup();
        for (EPlayerItemType part : {EPlayerItemType::Dress, EPlayerItemType::Helmet, EPlayerItemType::Goggles,
                                     EPlayerItemType::Gloves, EPlayerItemType::Boots, EPlayerItemType::Ski,
                                     EPlayerItemType::Sticks})
        {
            const bool suit = part == EPlayerItemType::Dress || part == EPlayerItemType::Helmet;
            worn.push_back(content::SkierItemMaterial(part,
                                                      suit ? items[i / 2] : engine::Color(0.2f, 0.2f, 0.22f, 1.0f),
                                                      "item " + std::to_string(worn.size())));
            if (part == EPlayerItemType::Dress)
                model->SetDress(worn.back().get(), accents[i / 2], i + 1, "Racer " + std::to_string(i + 1), "AT");
            else
                appearence->SetPart(part, worn.back().get(), accents[i / 2]);
        }
        const Vector3 hips = stand + Vector3(static_cast<float>(i) * 0.9f - 2.25f, 0.0f, 0.0f);
        model->CharacterRoot->SetPositionAndRotation(hips, engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
        model->SetFootData(hips + Vector3(0.12f, -0.84f, 0.0f), hips + Vector3(-0.12f, -0.84f, 0.0f),
                           engine::Quaternion::Euler(0.0f, 180.0f, 0.0f), engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
        model->Animator->Play(i < 4 ? "Prepare" : "Win");
        models.push_back(model);
    }
    for (int i = 0; i < 3; ++i)
    {
        view.LookFrom(stand + Vector3(0.0f, 0.2f, -5.5f), stand + Vector3(0.0f, -0.2f, 0.0f));
        view.RenderFrame();
    }
    const std::vector<engine::Color> pixels = write("outfits");

    // Each outfit is drawn in its item's colour: the helmets of the three outfits differ, and the two models of an
    // outfit agree.
    auto helmet = [&](const SkierSetup& model)
    {
        const Vector3 top = model.HeadTransform->GetPosition() + Vector3(0.0f, 0.19f, 0.0f);
        const Vector3 screen = view.Scene().Camera()->WorldToScreenPoint(top);
        const int x = static_cast<int>(screen.x);
        const int y = static_cast<int>(screen.y);
        EXPECT_TRUE(x >= 0 && x < View::WIDTH && y >= 0 && y < View::HEIGHT) << x << ", " << y;
        return pixels[static_cast<std::size_t>(std::clamp(y, 0, View::HEIGHT - 1) * View::WIDTH +
                                               std::clamp(x, 0, View::WIDTH - 1))];
    };
    // Colours compared by their hue and saturation: the light on the two models' helmets differs.
    auto apart = [](const engine::Color& a, const engine::Color& b)
    {
        const float sa = std::max({a.r, a.g, a.b, 1e-3f});
        const float sb = std::max({b.r, b.g, b.b, 1e-3f});
        return std::abs(a.r / sa - b.r / sb) + std::abs(a.g / sa - b.g / sb) + std::abs(a.b / sa - b.b / sb);
    };
    for (int i = 0; i < 3; ++i)
    {
        const engine::Color shown = helmet(*models[2 * i]);
        const engine::Color other = helmet(*models[2 * i + 1]);
        EXPECT_LT(apart(shown, other), 0.25f) << "outfit " << i << ": " << shown.r << " " << shown.g << " " << shown.b
                                              << " and " << other.r << " " << other.g << " " << other.b;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_GT(apart(shown, helmet(*models[2 * j])), 0.5f) << "outfits " << i << " and " << j;
        // Coloured, not the model's own white helmet.
        EXPECT_GT(std::max({shown.r, shown.g, shown.b}) - std::min({shown.r, shown.g, shown.b}), 0.15f)
            << "outfit " << i;
    }
}

} // namespace
} // namespace korveld
