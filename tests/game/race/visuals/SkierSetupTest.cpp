// The outfit on our procedural skier: parts and colours in each renderer's own material copy, the ghosts'
// transparency, switching sex, and releasing the materials.

#include "apps/contentbuilder/SkierContent.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/SkierVisuals.h"

#include <gtest/gtest.h>

#include <memory>

namespace korveld
{
namespace
{

using engine::Color;
using engine::Material;
using ESex = PlayerOutfitDefinition::ESex;

class SkierSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        skier = scene.CreateGameObject("skier");
        thrown = scene.CreateGameObject("thrown");
        content::AddSkierPresentation(*skier, *thrown);
        appearence = skier->GetComponentInChildren<SkierAppearence>(true);
        ASSERT_NE(appearence, nullptr);
    }

    static std::shared_ptr<Material> Item(const char* name)
    {
        auto material = std::make_shared<Material>("Korveld/Skier");
        material->SetName(name);
        return material;
    }

    engine::Scene scene{"skier test"};
    engine::GameObject* skier = nullptr;
    engine::GameObject* thrown = nullptr;
    SkierAppearence* appearence = nullptr;
};

TEST_F(SkierSetupTest, PartsGetTheItemAndTheirColourInTheirOwnCopy)
{
    auto gloves = Item("gloves");
    const Color blue(0.1f, 0.2f, 0.9f, 1.0f);
    appearence->SetPart(EPlayerItemType::Gloves, gloves.get(), blue);
    SkierSetup& male = *appearence->ActiveSetup();
    for (engine::Renderer* glove : {male.LeftGlove, male.RightGlove})
    {
        ASSERT_NE(glove->GetSharedMaterial(), nullptr);
        EXPECT_EQ(glove->GetSharedMaterial()->GetColor("_SecondaryColor"), blue);
        EXPECT_NE(glove->GetSharedMaterial().get(), gloves.get()) << "a copy of its own";
    }
    EXPECT_FALSE(gloves->HasProperty("_SecondaryColor")) << "the shared item stays as it is";

    // Two skiers in the same item differ in colour.
    engine::GameObject* other = scene.CreateGameObject("other skier");
    content::AddSkierPresentation(*other, *thrown);
    auto* second = other->GetComponentInChildren<SkierAppearence>(true);
    second->SetPart(EPlayerItemType::Gloves, gloves.get(), Color(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(male.LeftGlove->GetSharedMaterial()->GetColor("_SecondaryColor"), blue);

    // No material: the renderer draws without one and gets no colour; other item types change nothing.
    appearence->SetPart(EPlayerItemType::Helmet, nullptr, blue);
    EXPECT_EQ(male.Helmet->GetSharedMaterial(), nullptr);
    const Material* before = male.Body->GetSharedMaterial().get();
    for (EPlayerItemType ignored : {EPlayerItemType::Startpoints, EPlayerItemType::Creationpoints, EPlayerItemType::Token})
    {
        appearence->SetPart(ignored, gloves.get(), blue);
    }
    EXPECT_EQ(male.Body->GetSharedMaterial().get(), before);
}

TEST_F(SkierSetupTest, AlphaHidesAtZeroAndWritesOnlyChanges)
{
    // An outfit that is not loaded is applied all the same (no materials), after an error; alpha is then 1.
    PlayerOutfitInstance unloaded;
    {
        engine::LogCapture capture;
        appearence->SetOutfit(unloaded);
        EXPECT_TRUE(capture.HasLine(engine::LogLevel::Error, SkierAppearence::NOT_LOADED_ERROR));
    }
    SkierSetup& male = *appearence->ActiveSetup();
    EXPECT_EQ(male.Body->GetSharedMaterial(), nullptr);
    EXPECT_FLOAT_EQ(male.GetAlpha(), 1.0f);
    auto dress = Item("dress");
    for (EPlayerItemType part : {EPlayerItemType::Dress, EPlayerItemType::Helmet, EPlayerItemType::Goggles,
                                 EPlayerItemType::Gloves, EPlayerItemType::Boots, EPlayerItemType::Ski,
                                 EPlayerItemType::Sticks})
    {
        appearence->SetPart(part, dress.get(), Color::White());
    }
    appearence->SetAlpha(1.0f);
    EXPECT_FALSE(male.Body->GetSharedMaterial()->HasFloat("_Alpha")) << "1 is what the outfit left";
    appearence->SetAlpha(0.0f);
    for (engine::Renderer* part : male.Parts())
    {
        EXPECT_FALSE(part->IsEnabled());
    }
    appearence->SetAlpha(0.5f);
    for (engine::Renderer* part : male.Parts())
    {
        EXPECT_TRUE(part->IsEnabled());
        EXPECT_FLOAT_EQ(part->GetSharedMaterial()->GetFloat("_Alpha"), 0.5f);
    }
    // The same value again writes nothing, even into a material put in place meanwhile.
    appearence->SetPart(EPlayerItemType::Helmet, dress.get(), Color::White());
    appearence->SetAlpha(0.5f);
    EXPECT_FALSE(male.Helmet->GetSharedMaterial()->HasFloat("_Alpha"));
    EXPECT_FLOAT_EQ(male.GetAlpha(), 0.5f);
}

TEST_F(SkierSetupTest, SexSwitchShowsOneModelAndReleaseForgetsMaterials)
{
    EXPECT_EQ(appearence->CurrentSex(), ESex::Male);
    appearence->SetSex(ESex::Female);
    EXPECT_EQ(appearence->CurrentSex(), ESex::Female);
    EXPECT_EQ(appearence->ActiveSetup(), appearence->Female);
    EXPECT_FALSE(appearence->Male->Root->IsActiveSelf());
    EXPECT_TRUE(appearence->Female->Root->IsActiveSelf());

    engine::LogCapture capture;
    appearence->ReleaseOutfit();
    std::size_t released = 0;
    for (const auto& line : capture.Lines())
    {
        released += line.text == SkierSetup::RELEASE_LOG && line.level == engine::LogLevel::Info ? 1 : 0;
    }
    EXPECT_EQ(released, 2u) << "male, then female";
    for (SkierSetup* model : {appearence->Male, appearence->Female})
    {
        for (engine::Renderer* part : model->Parts())
        {
            EXPECT_EQ(part->GetSharedMaterial(), nullptr);
        }
    }
}

TEST_F(SkierSetupTest, AnOutfitShowsTheModelItDressed)
{
    // A sex that is neither value (outfit text takes it as it stands) dresses and shows the female model.
    struct Case
    {
        ESex sex;
        bool female;
    };
    for (const Case& c : {Case{ESex::Female, true}, Case{ESex::Male, false}, Case{static_cast<ESex>(5), true}})
    {
        TrackPlayerSettings settings;
        settings.PlayerOutfit.Sex = c.sex;
        PlayerOutfitInstance outfit;
        outfit.SetSettings(settings, "Anna");
        engine::LogCapture capture;
        appearence->SetOutfit(outfit);
        SkierSetup* dressed = c.female ? appearence->Female : appearence->Male;
        SkierSetup* other = c.female ? appearence->Male : appearence->Female;
        EXPECT_EQ(appearence->ActiveSetup(), dressed) << static_cast<int>(c.sex);
        EXPECT_EQ(appearence->CurrentSex(), c.female ? ESex::Female : ESex::Male);
        EXPECT_TRUE(dressed->Root->IsActiveSelf());
        EXPECT_FALSE(other->Root->IsActiveSelf());
        EXPECT_FLOAT_EQ(dressed->GetAlpha(), 1.0f);
    }
}

TEST_F(SkierSetupTest, FootTargetsReachTheAnimatorsInverseKinematics)
{
    SkierSetup& male = *appearence->ActiveSetup();
    const engine::Quaternion turned = engine::Quaternion::Euler(0.0f, 30.0f, 0.0f);
    male.SetFootData({-0.2f, 0.0f, 1.0f}, {0.2f, 0.0f, 1.0f}, turned, engine::Quaternion::Identity());
    male.OnAnimatorIK(*male.Animator, 0);
    EXPECT_EQ(male.Animator->GetIKPosition(engine::AvatarIKGoal::LeftFoot), engine::Vector3(-0.2f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(male.Animator->GetIKPositionWeight(engine::AvatarIKGoal::RightFoot), 1.0f);
    EXPECT_FLOAT_EQ(male.Animator->GetIKRotationWeight(engine::AvatarIKGoal::LeftFoot), 1.0f);
    EXPECT_FLOAT_EQ(engine::Quaternion::Angle(male.Animator->GetIKRotation(engine::AvatarIKGoal::LeftFoot), turned),
                    0.0f);
}

} // namespace
} // namespace korveld
