/*
 * Checks that a material keeps its own property values, gives neutral answers for names it lacks,
 * and reports changes through a counter. The tests need neither a scene nor a backend: they set
 * values on a material or on a copy made from it and read them back directly.
 */
#include "engine/render/Material.h"

#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

TEST(MaterialTest, CopiesOwnTheirPropertiesBothWays)
{
    Material original("Skier/Dress");
    original.SetName("Dress");
    original.SetFloat("_Alpha", 1.0f);
    original.SetColor("_SecondaryColor", Color::Red());
    auto texture = std::make_shared<Texture2D>(2, 2);
    original.SetTexture("_Overlay", texture);
    original.EnableKeyword("LOGO");
    original.SetRenderQueue(3000);

    auto copy = Material::Instantiate(original);
    EXPECT_NE(copy->GetInstanceId(), original.GetInstanceId());
    EXPECT_EQ(copy->GetName(), "Dress (Instance)");
    EXPECT_EQ(copy->GetShaderName(), "Skier/Dress");
    EXPECT_EQ(copy->GetRenderQueue(), 3000);
    // The copy has its own slot but shares the texture object, so the pointers compare equal.
    EXPECT_EQ(copy->GetTexture("_Overlay"), texture);
    EXPECT_TRUE(copy->IsKeywordEnabled("LOGO"));

    // One property of each kind is changed on the copy; storage shared with the original would
    // show up in the checks that follow.
    copy->SetFloat("_Alpha", 0.5f);
    copy->SetColor("_SecondaryColor", Color::Blue());
    copy->SetTexture("_Overlay", nullptr);
    copy->DisableKeyword("LOGO");
    EXPECT_EQ(original.GetFloat("_Alpha"), 1.0f);
    EXPECT_EQ(original.GetColor("_SecondaryColor"), Color::Red());
    EXPECT_EQ(original.GetTexture("_Overlay"), texture);
    EXPECT_TRUE(original.IsKeywordEnabled("LOGO"));

    // The other direction: a property added to the original after copying must not appear in the
    // copy.
    original.SetFloat("_Lightness", 2.0f);
    EXPECT_FALSE(copy->HasProperty("_Lightness"));
}

TEST(MaterialTest, PropertiesExistOnceSetAndMissingOnesReadNeutral)
{
    Material material;
    EXPECT_FALSE(material.HasProperty("_Overlay"));
    EXPECT_EQ(material.GetFloat("_Missing"), 0.0f);
    EXPECT_EQ(material.GetColor("_Missing"), Color::Clear());
    EXPECT_EQ(material.GetTexture("_Missing"), nullptr);
    // A missing scale reads as one, not zero, which leaves texture coordinates unscaled.
    EXPECT_EQ(material.GetTextureScale("_Missing"), Vector2::One());

    // A cleared texture slot still tells that the material carries it.
    material.SetTexture("_Overlay", nullptr);
    EXPECT_TRUE(material.HasProperty("_Overlay"));

    material.SetInt("_Mode", 2);
    // Integers and floats share one lookup, so 2 set as an int reads back as 2.0f.
    EXPECT_EQ(material.GetFloat("_Mode"), 2.0f);
}

TEST(MaterialTest, ChangesMoveTheChangeCounter)
{
    Material material;
    auto before = material.GetChangeCount();
    material.SetFloat("_X", 1.0f);
    EXPECT_GT(material.GetChangeCount(), before);
    before = material.GetChangeCount();
    material.SetTextureOffset("_MainTex", {0.5f, 0.0f});
    EXPECT_GT(material.GetChangeCount(), before);
}

} // namespace
} // namespace korveld::engine
