// The skiers of the demo race on area 0's sample downhill, off screen at 1280 x 720: the live racer from the chase
// view, close by from the side, the ghost, a crash with its skis and poles thrown, and the outfit variants of both
// models, written to build/<preset>/artifacts/skier/ for people to look at.

#include "apps/contentbuilder/SkierContent.h"
#include "apps/game/demo/DemoRace.h"
#include "apps/game/demo/DemoRaceScene.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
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

#include <filesystem>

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
    ASSERT_TRUE(view.RunUntilRacing());
    DemoRace& race = view.Race();
    const std::filesystem::path folder = engine::gltest::ArtifactDir() / "skier";
    std::filesystem::create_directories(folder);
    auto write = [&](const char* name)
    {
        view.RenderFrame();
        view.Finish();
        EXPECT_EQ(engine::gltest::WritePng(folder / (std::string(name) + ".png"), view.ReadPixels(), View::WIDTH,
                                           View::HEIGHT),
                  "");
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

    // The outfit variants: both models in three colourings, standing side by side at the start.
    engine::SceneManager& scenes = view.Host().GetScenes();
    engine::GameObject* thrown = scenes.CreateGameObject("thrown parts");
    thrown->SetActive(false);
    const Vector3 stand = at + Vector3(0.0f, 30.0f, 0.0f);
    const engine::Color colours[] = {{0.9f, 0.1f, 0.1f, 1.0f}, {0.1f, 0.6f, 0.2f, 1.0f}, {0.95f, 0.8f, 0.1f, 1.0f}};
    for (int i = 0; i < 6; ++i)
    {
        engine::GameObject* skier = scenes.CreateGameObject("outfit " + std::to_string(i));
        SkierVisuals* shown = content::AddSkierPresentation(*skier, *thrown);
        shown->SetEnabled(false);
        SkierAppearence* appearence = shown->Appearence;
        appearence->SetSex(i % 2 == 0 ? PlayerOutfitDefinition::ESex::Male : PlayerOutfitDefinition::ESex::Female);
        for (EPlayerItemType part : {EPlayerItemType::Dress, EPlayerItemType::Helmet, EPlayerItemType::Goggles,
                                     EPlayerItemType::Gloves, EPlayerItemType::Boots, EPlayerItemType::Ski,
                                     EPlayerItemType::Sticks})
        {
            appearence->SetPart(part, content::SkierPartMaterial(part).get(), colours[i / 2]);
        }
        SkierSetup* model = appearence->ActiveSetup();
        const Vector3 hips = stand + Vector3(static_cast<float>(i) * 0.9f - 2.25f, 0.0f, 0.0f);
        model->CharacterRoot->SetPositionAndRotation(hips, engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
        model->SetFootData(hips + Vector3(0.12f, -0.84f, 0.0f), hips + Vector3(-0.12f, -0.84f, 0.0f),
                           engine::Quaternion::Euler(0.0f, 180.0f, 0.0f), engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
        model->Animator->Play(i < 4 ? "Prepare" : "Win");
    }
    for (int i = 0; i < 3; ++i)
    {
        view.LookFrom(stand + Vector3(0.0f, 0.2f, -5.5f), stand + Vector3(0.0f, -0.2f, 0.0f));
        view.RenderFrame();
    }
    write("outfits");
}

} // namespace
} // namespace korveld
