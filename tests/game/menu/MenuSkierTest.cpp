// The skier of the 3D menu scene: it builds its model when it wakes, stands upright, is the scene manager's skier
// from its start until it is destroyed, and passes the controllers' dressing calls to the model it built.

#include "game/menu/MenuSkier.h"

#include "apps/contentbuilder/SkierContent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/MenuSceneManager.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierRig.h"
#include "game/race/visuals/SkierSetup.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld::menu
{
namespace
{

class MenuSkierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = host.GetScene().CreateGameObject("MenuSceneManager")->AddComponent<MenuSceneManager>();
    }
    void TearDown() override { MenuSkier::SetModelBuilder({}); }

    MenuSkier& AddSkier()
    {
        auto* skier = host.GetScene().CreateGameObject("PlayerSkier")->AddComponent<MenuSkier>();
        skier->Manager = manager;
        host.Frame();
        return *skier;
    }

    static std::vector<bool> SkisAndPoles(const SkierSetup& model)
    {
        return {model.SkiLeft->IsActiveSelf(), model.SkiRight->IsActiveSelf(), model.StickLeft->IsActiveSelf(),
                model.StickRight->IsActiveSelf()};
    }

    static SkierAppearence* BuildModels(engine::GameObject& parent)
    {
        engine::GameObject* templates = parent.CreateChild("Templates");
        templates->SetActive(false);
        return content::AddSkierModels(*parent.CreateChild("Visual"), *templates);
    }

    uitest::UiTestHost host;
    MenuSceneManager* manager = nullptr;
};

TEST_F(MenuSkierTest, BuildsItsModelRegistersAndPassesTheDressingCallsOn)
{
    MenuSkier::SetModelBuilder(BuildModels);
    MenuSkier& skier = AddSkier();
    EXPECT_EQ(manager->Skier, &skier);
    SkierAppearence* appearence = skier.Appearence();
    ASSERT_NE(appearence, nullptr);
    EXPECT_EQ(appearence->GetGameObject()->GetTransform()->GetParent(), skier.GetGameObject()->GetTransform());
    ASSERT_EQ(appearence->ActiveSetup(), appearence->Male);

    // The main screen hides the male model's skis and poles and the skier while an outfit loads, then shows the
    // dressed one's again.
    IMenuSkier& dressed = skier;
    dressed.SetActiveSticksAndSki(IMenuSkier::ESetup::Male, false);
    EXPECT_EQ(SkisAndPoles(*appearence->Male), std::vector<bool>(4, false));
    dressed.SetVisible(false);
    EXPECT_FALSE(appearence->GetGameObject()->IsActiveSelf());
    EXPECT_TRUE(skier.GetGameObject()->IsActiveSelf()) << "the skier's place and trigger stay";
    dressed.SetVisible(true);
    dressed.SetActiveSticksAndSki(IMenuSkier::ESetup::Active, true);
    EXPECT_EQ(SkisAndPoles(*appearence->Male), std::vector<bool>(4, true));

    engine::DestroyImmediate(skier.GetGameObject());
    EXPECT_EQ(manager->Skier, nullptr);
}

TEST_F(MenuSkierTest, BothModelsStandUprightWhereARaceModelCrouchesAtTheStart)
{
    MenuSkier::SetModelBuilder(BuildModels);
    MenuSkier& skier = AddSkier();
    // Away from the world's origin and turned, as the menu scene places it.
    skier.GetGameObject()->GetTransform()->SetPositionAndRotation(engine::Vector3(6.0f, 1.0f, 4.0f),
                                                                  engine::Quaternion::Euler(0.0f, 140.0f, 0.0f));
    // The same models as a race builds them, beside the menu's, left in their start pose.
    SkierAppearence* race = BuildModels(*host.GetScene().CreateGameObject("RaceSkier"));
    ASSERT_NE(skier.Appearence(), nullptr);
    ASSERT_NE(race, nullptr);
    // Height of the head over the hips and forward bend of the trunk, in the model's own frame.
    const auto pose = [](SkierSetup* model)
    {
        const auto* rig = model->GetComponentInChildren<SkierRig>(true);
        EXPECT_NE(rig, nullptr);
        const engine::Transform* root = model->GetTransform();
        const engine::Vector3 hips = root->InverseTransformPoint(rig->Bones[SkierRig::Hips]->GetPosition());
        const engine::Vector3 head = root->InverseTransformPoint(rig->Bones[SkierRig::Head]->GetPosition());
        return engine::Vector3(0.0f, head.y - hips.y, head.z - hips.z);
    };
    // The model of either sex, shown once the outfit asks for it.
    for (const auto sex : {PlayerOutfitDefinition::ESex::Male, PlayerOutfitDefinition::ESex::Female})
    {
        skier.Appearence()->SetSex(sex);
        race->SetSex(sex);
        host.Wait(1.0f);
        SkierSetup* standing = skier.Appearence()->ActiveSetup();
        SkierSetup* crouched = race->ActiveSetup();
        ASSERT_NE(standing, nullptr);
        ASSERT_NE(crouched, nullptr);
        EXPECT_EQ(standing->Animator->GetCurrentStateName(0), "Ride");
        EXPECT_EQ(crouched->Animator->GetCurrentStateName(0), "Prepare");
        EXPECT_GT(pose(standing).y, pose(crouched).y);
        EXPECT_LT(pose(standing).z, pose(crouched).z);
        // The skis stand on the skier's place, the feet under the hips, a leg's length below them.
        for (const engine::GameObject* ski : {standing->SkiLeft, standing->SkiRight})
        {
            EXPECT_NEAR(ski->GetTransform()->GetPosition().y, 1.0f, 0.03f) << ski->GetName();
        }
        const auto* rig = standing->GetComponentInChildren<SkierRig>(true);
        const engine::Transform* root = standing->GetTransform();
        const engine::Vector3 hips = root->InverseTransformPoint(rig->Bones[SkierRig::Hips]->GetPosition());
        for (const int foot : {SkierRig::LeftFoot, SkierRig::RightFoot})
        {
            const engine::Vector3 at = root->InverseTransformPoint(rig->Bones[foot]->GetPosition()) - hips;
            EXPECT_LT(std::abs(at.x), 0.2f) << SkierRig::BoneName(foot);
            EXPECT_LT(std::abs(at.z), 0.1f) << SkierRig::BoneName(foot);
            EXPECT_LT(at.y, -0.7f) << SkierRig::BoneName(foot);
        }
    }
}

TEST_F(MenuSkierTest, WithoutAModelBuilderItRegistersAndIgnoresTheCalls)
{
    MenuSkier& skier = AddSkier();
    EXPECT_EQ(manager->Skier, &skier);
    EXPECT_EQ(skier.Appearence(), nullptr);
    skier.SetActiveSticksAndSki(IMenuSkier::ESetup::Active, false);
    skier.SetVisible(false);
    skier.ReleaseOutfit();
    EXPECT_EQ(skier.GetGameObject()->GetTransform()->ChildCount(), 0u);
}

} // namespace
} // namespace korveld::menu
