// The outfit on our procedural skier: parts and colours in each renderer's own material copy, the dress logo, the
// ghosts' transparency, switching sex, and releasing the materials.

#include "apps/contentbuilder/SkierContent.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/SkierVisuals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // appearence without checking it again.
        ASSERT_NE(appearence, nullptr);
    }

    // Gives a shared item as the outfit would hand it out. The setters take a raw pointer, so the
    // caller keeps the returned owner alive while it passes the item on.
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

// Many skiers can wear the same item, so the colour must go into a copy that belongs to one
// renderer. Writing it into the shared item would recolour every skier who wears it.
TEST_F(SkierSetupTest, PartsGetTheItemAndTheirColourInTheirOwnCopy)
{
    auto gloves = Item("gloves");
    const Color blue(0.1f, 0.2f, 0.9f, 1.0f);
    appearence->SetPart(EPlayerItemType::Gloves, gloves.get(), blue);
    SkierSetup& male = *appearence->ActiveSetup();
    // One item type dresses two renderers here, and both have to get the material and the colour.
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
    // Both skiers now wear one item, yellow here and blue on the first. The next check would fail
    // if they shared a material.
    second->SetPart(EPlayerItemType::Gloves, gloves.get(), Color(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(male.LeftGlove->GetSharedMaterial()->GetColor("_SecondaryColor"), blue);

    // No material: the renderer draws without one and gets no colour; other item types change nothing.
    appearence->SetPart(EPlayerItemType::Helmet, nullptr, blue);
    EXPECT_EQ(male.Helmet->GetSharedMaterial(), nullptr);
    // Keeps only the address for comparison. If one of the ignored types reached the body, its
    // renderer would get a new copy and the address would differ.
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
    // SetOutfit brings alpha back to 1 even when the outfit brings no materials, so the calls
    // below start from a known value.
    EXPECT_FLOAT_EQ(male.GetAlpha(), 1.0f);
    auto dress = Item("dress");
    // Dresses all seven part types, because the loops below read the material of each renderer in
    // Parts() and a part left bare would give a null pointer.
    for (EPlayerItemType part : {EPlayerItemType::Dress, EPlayerItemType::Helmet, EPlayerItemType::Goggles,
                                 EPlayerItemType::Gloves, EPlayerItemType::Boots, EPlayerItemType::Ski,
                                 EPlayerItemType::Sticks})
    {
        appearence->SetPart(part, dress.get(), Color::White());
    }
    // The setup remembers the last alpha and compares it with the new one. As 1 is already
    // remembered, nothing is written and the copies do not even get an _Alpha property.
    appearence->SetAlpha(1.0f);
    EXPECT_FALSE(male.Body->GetSharedMaterial()->HasFloat("_Alpha")) << "1 is what the outfit left";
    // At zero the renderers are switched off as a whole instead of being drawn fully transparent.
    // The next value above zero has to switch them on again.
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
    // The new helmet copy comes from an item without _Alpha, and 0.5 equals the remembered value,
    // so the copy stays without it. Whoever swaps a part at an alpha other than 1 has to reckon
    // with this: the value reaches the new material only with the next change.
    appearence->SetAlpha(0.5f);
    EXPECT_FALSE(male.Helmet->GetSharedMaterial()->HasFloat("_Alpha"));
    EXPECT_FLOAT_EQ(male.GetAlpha(), 0.5f);
}

TEST_F(SkierSetupTest, SexSwitchShowsOneModelAndReleaseForgetsMaterials)
{
    EXPECT_EQ(appearence->CurrentSex(), ESex::Male);
    appearence->SetSex(ESex::Female);
    EXPECT_EQ(appearence->CurrentSex(), ESex::Female);
    // Switching changes which setup ActiveSetup returns, so a pointer taken before SetSex goes on
    // meaning the model that is now hidden.
    EXPECT_EQ(appearence->ActiveSetup(), appearence->Female);
    EXPECT_FALSE(appearence->Male->Root->IsActiveSelf());
    EXPECT_TRUE(appearence->Female->Root->IsActiveSelf());

    engine::LogCapture capture;
    // Release covers both models, not just the one on show. The male model is hidden at this point
    // and still has to log its release and give up its materials.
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
    // The order makes each row change the model: the skier starts male, then goes female, male and
    // female again. If the value 5 were ignored, the last row would still show the male model.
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
        // The value 5 is reported as Female, not handed on as it stands, so readers of CurrentSex
        // meet only the two named values.
        EXPECT_EQ(appearence->CurrentSex(), c.female ? ESex::Female : ESex::Male);
        EXPECT_TRUE(dressed->Root->IsActiveSelf());
        EXPECT_FALSE(other->Root->IsActiveSelf());
        EXPECT_FLOAT_EQ(dressed->GetAlpha(), 1.0f);
    }
}

/// A country list that knows one flag.
class OneFlag final : public ICountryFlags
{
public:
    explicit OneFlag(const Color& colour)
    {
        auto texture = std::make_shared<engine::Texture2D>(6, 4);
        texture->Fill(colour);
        texture->Apply(false, false);
        mFlag = engine::Sprite::FromTexture(texture);
    }
    // Gives out a raw pointer that stays valid as long as this object lives. An unknown country is
    // answered with null, which the logo has to cope with.
    engine::Sprite* FlagFor(const std::string& countryCode) override
    {
        asked.push_back(countryCode);
        return countryCode == "AT" ? mFlag.get() : nullptr;
    }
    // The codes in the order they were asked for, so a test can tell whether a lookup took place
    // at all.
    std::vector<std::string> asked;

private:
    // Sole owner of the sprite within this class; FlagFor lends it out.
    std::shared_ptr<engine::Sprite> mFlag;
};

// SetDress renders the logo from temporary scene objects and puts the picture into the body's own
// material copy as _Overlay. The test reads pixels of that texture instead of comparing a whole
// image, so it does not hang on the exact shape of the print.
TEST(SkierDressLogoTest, TheDressShowsTheStartNumberNameAndFlagOfItsRacer)
{
    engine::RenderSystem::Get().Reset();
    engine::SceneManager scenes;
    scenes.MakeCurrent();
    engine::Scene& scene = scenes.CreateScene("race");
    engine::GameObject* skier = scene.CreateGameObject("skier");
    engine::GameObject* thrown = scene.CreateGameObject("thrown");
    thrown->SetActive(false);
    content::AddSkierPresentation(*skier, *thrown);
    auto* appearence = skier->GetComponentInChildren<SkierAppearence>(true);
    ASSERT_NE(appearence, nullptr);
    SkierSetup& male = *appearence->ActiveSetup();
    ASSERT_NE(male.TextureRendererPrefab, nullptr) << "the race's skier comes with the logo templates";
    ASSERT_NE(male.DressLogoPrefab, nullptr);
    const Color green(0.0f, 1.0f, 0.0f, 1.0f);
    OneFlag flags(green);
    // Set through a plain pointer to a local object, so flags has to live through the SetDress
    // calls below.
    male.CountryFlags = &flags;
    auto dress = content::SkierItemMaterial(EPlayerItemType::Dress, Color(0.1f, 0.3f, 0.85f, 1.0f), "dress");
    // Taken once the skier is complete, as the measure for whether SetDress leaves any of its
    // temporary objects behind.
    const std::size_t roots = scene.GetRootGameObjects().size();

    // The logo is drawn upside down into the texture (the bib's texture coordinates turn it back): the flag, at the
    // top of the logo, lies across the bottom of the texture, and the number across the middle in dark print.
    struct Case
    {
        const char* country;
        bool flag;
    };
    for (const Case& c : {Case{"AT", true}, Case{"", false}, Case{"XX", false}})
    {
        male.SetDress(dress.get(), Color::White(), 7, "Anna", c.country);
        const auto overlay = male.Body->GetSharedMaterial()->GetTexture("_Overlay");
        ASSERT_NE(overlay, nullptr) << c.country;
        auto* texture = dynamic_cast<engine::Texture2D*>(overlay.get());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), SkierSetup::OVERLAY_SIZE);
        EXPECT_EQ(texture->GetHeight(), SkierSetup::OVERLAY_SIZE);
        EXPECT_EQ(texture->GetWrapMode(), engine::TextureWrapMode::Clamp);
        // A point inside the flag's band. Green must appear here for AT and must not for the other
        // rows, where the plate shows instead; the opacity check holds with or without a flag.
        const Color flag = texture->GetPixel(64, 28);
        EXPECT_EQ(flag.g > 0.9f && flag.r < 0.1f, c.flag) << c.country << ": " << flag.r << " " << flag.g;
        EXPECT_GT(flag.a, 0.9f) << "the plate is opaque";
        // Counts dark pixels in a block of 96 x 40, that is 3840. More than 40 is enough to show
        // that something was printed, and leaves room for another font or line width.
        int print = 0;
        for (int y = 50; y < 90; ++y)
            for (int x = 16; x < 112; ++x)
                print += texture->GetPixel(x, y).r < 0.3f ? 1 : 0;
        EXPECT_GT(print, 40) << c.country << ": the start number";
        // The item may declare the slot, but its texture has to stay empty. An overlay stored
        // there would put one racer's number on everybody in the same dress.
        EXPECT_FALSE(dress->HasProperty("_Overlay") && dress->GetTexture("_Overlay") != nullptr)
            << "the shared item keeps no overlay";
        // The renderer and the logo are gone again.
        EXPECT_EQ(scene.GetRootGameObjects().size(), roots);
    }
    EXPECT_EQ(flags.asked, (std::vector<std::string>{"AT", "XX"})) << "an empty code is not looked up";

    // A dress without the overlay slot gets none and renders nothing.
    Material plain("Korveld/Skier");
    // The country is AT, which would be looked up if a logo were drawn. The list of asked codes
    // staying at two shows that the drawing is skipped, not just its result dropped.
    male.SetDress(&plain, Color::White(), 7, "Anna", "AT");
    EXPECT_FALSE(male.Body->GetSharedMaterial()->HasProperty("_Overlay"));
    EXPECT_EQ(flags.asked.size(), 2u);
}

// SetFootData hands over the targets, left before right in both pairs, and OnAnimatorIK passes
// them to the animator at full weight. The test makes the second call itself, as no animator is
// running to do so.
TEST_F(SkierSetupTest, FootTargetsReachTheAnimatorsInverseKinematics)
{
    SkierSetup& male = *appearence->ActiveSetup();
    const engine::Quaternion turned = engine::Quaternion::Euler(0.0f, 30.0f, 0.0f);
    male.SetFootData({-0.2f, 0.0f, 1.0f}, {0.2f, 0.0f, 1.0f}, turned, engine::Quaternion::Identity());
    male.OnAnimatorIK(*male.Animator, 0);
    EXPECT_EQ(male.Animator->GetIKPosition(engine::AvatarIKGoal::LeftFoot), engine::Vector3(-0.2f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(male.Animator->GetIKPositionWeight(engine::AvatarIKGoal::RightFoot), 1.0f);
    EXPECT_FLOAT_EQ(male.Animator->GetIKRotationWeight(engine::AvatarIKGoal::LeftFoot), 1.0f);
    // Compares the rotations by the angle between them, since a quaternion and its negative
    // describe the same rotation and their components need not agree.
    EXPECT_FLOAT_EQ(engine::Quaternion::Angle(male.Animator->GetIKRotation(engine::AvatarIKGoal::LeftFoot), turned),
                    0.0f);
}

} // namespace
} // namespace korveld
