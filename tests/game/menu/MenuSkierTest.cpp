// The skier of the 3D menu scene: it builds its model when it wakes, is the scene manager's skier from its start
// until it is destroyed, and passes the controllers' dressing calls to the model it built.

#include "game/menu/MenuSkier.h"

#include "apps/contentbuilder/SkierContent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/MenuSceneManager.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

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

    uitest::UiTestHost host;
    MenuSceneManager* manager = nullptr;
};

TEST_F(MenuSkierTest, BuildsItsModelRegistersAndPassesTheDressingCallsOn)
{
    MenuSkier::SetModelBuilder(
        [](engine::GameObject& parent)
        {
            engine::GameObject* templates = parent.CreateChild("Templates");
            templates->SetActive(false);
            return content::AddSkierModels(*parent.CreateChild("Visual"), *templates);
        });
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
