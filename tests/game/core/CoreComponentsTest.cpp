/*
 * Checks how core and engine components are read from scene files, including values that are out
 * of range. The tests register the component types, read a scene from JSON text or from a scene
 * written just before, and inspect the components on its root objects. Registration has to come
 * before reading or writing, and the registry is shared by the whole process, so each test resets
 * it at the end.
 */
#include "game/core/CoreComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Log.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/TranslationDB.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(CoreComponentsTest, PhraseCountsAreCappedByTheirTexts)
{
    RegisterCoreComponents();
    // A count of 2·10⁹ made reading allocate 2·10⁹ entries (and crash); counts come from the file.
    const struct
    {
        const char* count;
        std::size_t entries;
    } cases[] = {{"2000000000", 2}, {"50000000", 2}, {"2", 2}, {"1", 1}, {"0", 0}, {"-5", 0}};
    for (const auto& c : cases)
    {
        const std::string text = std::string(R"({"format":1,"objects":[{"name":"T","components":[{"type":"TranslationDB",)"
                                             R"("fields":{"Phrases":[{"Texts":["Start","Starten"],"Count":)") +
                                 c.count + "}]}}]}]}";
        // A new scene for each case, so that root 0 is the object just read.
        engine::Scene scene("S");
        ASSERT_TRUE(engine::SceneFile::ReadText(text, scene, nullptr)) << c.count;
        auto* db = scene.GetRoot(0)->GetComponent<TranslationDB>();
        // Asserted because the pointer is used right after; a null here would otherwise crash the
        // test program.
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->Phrases.size(), 1u);
        EXPECT_EQ(db->Phrases[0].Translations.size(), c.entries) << c.count;
        if (c.entries > 0)
        {
            // An entry is optional text; the empty fallback makes a missing one fail the
            // comparison instead of throwing.
            EXPECT_EQ(db->Phrases[0].Translations[0].value_or(""), "Start");
        }
    }
    engine::ComponentRegistry::Get().Reset();
}

TEST(CoreComponentsTest, TheCamerasPostProcessingAndTheLooksProfileSurviveTheSceneFile)
{
    RegisterCoreComponents();
    engine::Scene scene("S");
    engine::GameObject* camera = scene.CreateGameObject("Camera");
    auto sharp = std::make_shared<engine::PostProcessProfile>();
    sharp->name = "Sun";
    // Filled in member order: enabled, focus distance, aperture, focal length.
    sharp->depthOfField = {true, 7.5f, 2.8f, 85.0f};
    auto* volume = camera->AddComponent<engine::PostProcessVolume>();
    volume->SetProfile(sharp);
    volume->SetPriority(2.0f);
    volume->SetWeight(0.25f);
    auto* layer = camera->AddComponent<engine::PostProcessLayer>();
    layer->SetAntialiasingMode(engine::AntialiasingMode::SubpixelMorphologicalAntialiasing);
    layer->SetEnabled(false);
    // A second volume without a profile, and the area's look carrying one.
    camera->AddComponent<engine::PostProcessVolume>()->SetGlobal(false);
    auto* setup = scene.CreateGameObject("Setup")->AddComponent<CoreSceneSetup>();
    setup->WeatherSetting.Name = "Sun";
    // The volume and the area's look share one profile object here. After reading, only the
    // contents are compared, so the test does not require them to share one again.
    setup->WeatherSetting.PostProcessingProfile = sharp;

    // The order of this list fixes the order of the roots: the camera is read back as root 0 and
    // the setup object as root 1.
    const nlohmann::json file = engine::SceneFile::Write("S", {camera, setup->GetGameObject()}, nullptr);
    engine::Scene read("S");
    ASSERT_TRUE(engine::SceneFile::Read(file, read, nullptr));
    // Both volumes sit on the same object and are expected in the order they were added: the one
    // with the profile first.
    const auto volumes = read.GetRoot(0)->GetComponents<engine::PostProcessVolume>();
    ASSERT_EQ(volumes.size(), 2u);
    ASSERT_NE(volumes[0]->GetProfile(), nullptr);
    const engine::DepthOfFieldSettings& depth = volumes[0]->GetProfile()->depthOfField;
    EXPECT_EQ(volumes[0]->GetProfile()->name, "Sun");
    EXPECT_TRUE(depth.enabled);
    // Compared exactly, not within a tolerance: a float has to come back from the file as the same
    // value, even 2.8, which has no exact binary form.
    EXPECT_EQ(depth.focusDistance, 7.5f);
    EXPECT_EQ(depth.aperture, 2.8f);
    EXPECT_EQ(depth.focalLength, 85.0f);
    EXPECT_EQ(volumes[0]->GetPriority(), 2.0f);
    EXPECT_EQ(volumes[0]->GetWeight(), 0.25f);
    EXPECT_TRUE(volumes[0]->IsGlobal());
    EXPECT_EQ(volumes[1]->GetProfile(), nullptr) << "no profile stays none";
    EXPECT_FALSE(volumes[1]->IsGlobal());
    const auto* readLayer = read.GetRoot(0)->GetComponent<engine::PostProcessLayer>();
    ASSERT_NE(readLayer, nullptr);
    EXPECT_EQ(readLayer->GetAntialiasingMode(), engine::AntialiasingMode::SubpixelMorphologicalAntialiasing);
    EXPECT_FALSE(readLayer->IsEnabled());
    const auto* readSetup = read.GetRoot(1)->GetComponent<CoreSceneSetup>();
    ASSERT_NE(readSetup, nullptr);
    ASSERT_NE(readSetup->WeatherSetting.PostProcessingProfile, nullptr);
    EXPECT_EQ(readSetup->WeatherSetting.PostProcessingProfile->depthOfField.focalLength, 85.0f);
    engine::ComponentRegistry::Get().Reset();
}

TEST(CoreComponentsTest, AnUnknownAntialiasingModeIsLoggedAndReadAsNone)
{
    RegisterCoreComponents();
    // The values 1 and 3 name known modes, while 4 and -1 lie just outside the range. Those two
    // fall back to None with a warning, and the scene still loads.
    const struct
    {
        int stored;
        engine::AntialiasingMode mode;
        bool logged;
    } cases[] = {{1, engine::AntialiasingMode::FastApproximateAntialiasing, false},
                 {3, engine::AntialiasingMode::TemporalAntialiasing, false},
                 {4, engine::AntialiasingMode::None, true},
                 {-1, engine::AntialiasingMode::None, true}};
    for (const auto& c : cases)
    {
        const std::string text = R"({"format":1,"objects":[{"name":"C","components":[{"type":"PostProcessLayer",)"
                                 R"("fields":{"antialiasingMode":)" +
                                 std::to_string(c.stored) + "}}]}]}";
        // Created anew for each case, so a warning from an earlier value cannot count for this
        // one.
        engine::LogCapture log;
        engine::Scene scene("S");
        ASSERT_TRUE(engine::SceneFile::ReadText(text, scene, nullptr)) << c.stored;
        const auto* layer = scene.GetRoot(0)->GetComponent<engine::PostProcessLayer>();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetAntialiasingMode(), c.mode) << c.stored;
        // Compares the presence of the warning with the expected flag, so a known mode that logs
        // it fails as well.
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "unknown anti-aliasing mode"), c.logged) << c.stored;
    }
    engine::ComponentRegistry::Get().Reset();
}

} // namespace
} // namespace korveld
