/*
 * Checks how a material is turned into a set of GL feature bits. The bits come from words in the
 * shader name, from textures and floats set on the material, and from its render queue. The first
 * test walks a table of names; the second changes materials step by step, so its later checks
 * build on what earlier lines have set.
 */
#include "engine/gl/GlMaterialClass.h"

#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

TEST(GlMaterialClass, ShaderNamesChooseTheFeatures)
{
    struct ShaderCase
    {
        const char* shader;
        uint32_t expected;
    };
    // The bits of a plain surface shader. "Unlit" in a name takes away the light but keeps the
    // fog, while "UI/Default" has neither.
    const uint32_t lit = GL_FEATURE_LIT | GL_FEATURE_FOG;
    const ShaderCase cases[] = {
        {"Standard", lit},
        {"Unlit/Color", GL_FEATURE_FOG},
        {"Custom/VertexColorSurface", lit | GL_FEATURE_VERTEX_COLOR},
        {"Nature/Terrain/Diffuse", lit | GL_FEATURE_TERRAIN},
        {"Legacy Shaders/Transparent/Diffuse", lit | GL_FEATURE_TRANSPARENT},
        {"Legacy Shaders/Transparent/Cutout/Diffuse", lit | GL_FEATURE_TRANSPARENT | GL_FEATURE_CUTOUT},
        {"Custom/BillboardTree Cutout", lit | GL_FEATURE_BILLBOARD | GL_FEATURE_CUTOUT},
        {"Korveld/CourseSurface Decal", lit | GL_FEATURE_DECAL},
        {"Particles/Standard Unlit", GL_FEATURE_FOG | GL_FEATURE_VERTEX_COLOR | GL_FEATURE_TRANSPARENT},
        {"UI/Default", 0},
        {"Korveld/Skier", lit | GL_FEATURE_TINTED},
        {"Korveld/Unlit EditorCourse Decal", GL_FEATURE_FOG | GL_FEATURE_EDITOR_COURSE | GL_FEATURE_DECAL},
        {"Korveld/Unlit Vertex Transparent Decal Focus",
         GL_FEATURE_FOG | GL_FEATURE_VERTEX_COLOR | GL_FEATURE_TRANSPARENT | GL_FEATURE_DECAL | GL_FEATURE_FOCUS},
    };
    // The whole mask is compared, so a bit too many fails like a missing one. Words add up: a name
    // with both Transparent and Cutout gets both bits, while Cutout alone does not imply blending.
    for (const ShaderCase& c : cases)
    {
        SCOPED_TRACE(c.shader);
        Material material(c.shader);
        EXPECT_EQ(ClassifyMaterial(material), c.expected);
        EXPECT_FALSE(IsSkyMaterial(material));
    }
    EXPECT_TRUE(IsSkyMaterial(Material("Skybox/Procedural")));
}

TEST(GlMaterialClass, PropertiesAndQueueAddFeatures)
{
    Material material("Standard");
    material.SetMainTexture(std::make_shared<Texture2D>(2, 2));
    EXPECT_NE(ClassifyMaterial(material) & GL_FEATURE_TEXTURE, 0u);
    material.SetTexture("_MainTex", nullptr); // the slot stays, the texture is gone
    EXPECT_EQ(ClassifyMaterial(material) & GL_FEATURE_TEXTURE, 0u);

    material.SetTexture("_Control", std::make_shared<Texture2D>(2, 2));
    material.SetTexture("_LightMap", std::make_shared<Texture2D>(2, 2));
    // The shader is still "Standard", so the control texture alone makes it terrain, and the light
    // map texture alone adds its bit.
    EXPECT_NE(ClassifyMaterial(material) & GL_FEATURE_TERRAIN, 0u);
    EXPECT_NE(ClassifyMaterial(material) & GL_FEATURE_LIGHTMAP, 0u);

    EXPECT_EQ(ClassifyMaterial(material) & GL_FEATURE_TRANSPARENT, 0u);
    // Nothing in the shader name asks for blending; the queue by itself must switch the bit on.
    material.SetRenderQueue(Material::TRANSPARENT_RENDER_QUEUE);
    EXPECT_NE(ClassifyMaterial(material) & GL_FEATURE_TRANSPARENT, 0u);

    // Skier parts blend once they fade, and show their overlay as the texture.
    Material part("Korveld/Skier");
    part.SetFloat("_Alpha", 1.0f);
    EXPECT_EQ(ClassifyMaterial(part) & GL_FEATURE_TRANSPARENT, 0u);
    part.SetFloat("_Alpha", 0.5f);
    EXPECT_NE(ClassifyMaterial(part) & GL_FEATURE_TRANSPARENT, 0u);
    // The answer is a property name, not a texture: it is "_MainTex" here although the part has no
    // texture yet.
    EXPECT_STREQ(MainTextureProperty(part), "_MainTex");
    part.SetTexture("_Overlay", std::make_shared<Texture2D>(2, 2));
    EXPECT_STREQ(MainTextureProperty(part), "_Overlay");
    // The texture bit follows the overlay, while "_MainTex" is still unset.
    EXPECT_NE(ClassifyMaterial(part) & GL_FEATURE_TEXTURE, 0u);
}
