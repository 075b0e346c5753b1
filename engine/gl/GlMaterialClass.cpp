/*
 * Turns a material's shader name, textures, "_Alpha" value and render queue into the feature bits
 * that pick its GL program. ClassifyMaterial asks MainTextureProperty which texture counts as the
 * main one, so the texture bit follows the property the material is drawn with. It has no case for
 * sky materials; callers separate those first with IsSkyMaterial.
 */
#include "engine/gl/GlMaterialClass.h"

#include "engine/render/Material.h"

namespace korveld::engine
{
namespace
{

// Case-sensitive and matched anywhere in the name, so one name can set several bits:
// "Unlit/TransparentCutout" matches both "Cutout" and "Transparent".
bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

bool IsSkyMaterial(const Material& material)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that does not scan the rest of the name.
    return material.GetShaderName().rfind("Skybox/", 0) == 0;
}

const char* MainTextureProperty(const Material& material)
{
    // Tested before the logo layer: a skier material carrying both "_Overlay" and "_LogoTex" but
    // no main texture is drawn with the overlay.
    if (!material.GetTexture("_MainTex") && material.GetTexture("_Overlay") &&
        material.GetShaderName().find("Skier") != std::string::npos)
    {
        return "_Overlay";
    }
    return !material.GetTexture("_MainTex") && material.GetTexture("_LogoTex") ? "_LogoTex" : "_MainTex";
}

uint32_t ClassifyMaterial(const Material& material)
{
    const std::string_view shader = material.GetShaderName();
    uint32_t features = GL_FEATURE_FOG;
    const bool unlit = Contains(shader, "Unlit") || Contains(shader, "UI/");
    if (!unlit)
    {
        features |= GL_FEATURE_LIT;
    }
    // Interface shaders were counted as unlit above and lose the fog bit here as well; other unlit
    // shaders keep fog.
    if (Contains(shader, "UI/"))
    {
        features &= ~GL_FEATURE_FOG;
    }
    if (material.GetTexture(MainTextureProperty(material)))
    {
        features |= GL_FEATURE_TEXTURE;
    }
    if (Contains(shader, "Terrain") || material.GetTexture("_Control"))
    {
        features |= GL_FEATURE_TERRAIN;
    }
    if (Contains(shader, "Korveld/Track"))
    {
        features |= GL_FEATURE_TRACK | GL_FEATURE_TRANSPARENT;
    }
    const bool tinted = Contains(shader, "Skier");
    if (tinted)
    {
        features |= GL_FEATURE_TINTED;
        // Opacity moves a skier part between the passes: at 1.0 it stays opaque, at 0.5 it is
        // blended.
        if (material.HasFloat("_Alpha") && material.GetFloat("_Alpha") < 1.0f)
        {
            features |= GL_FEATURE_TRANSPARENT;
        }
    }
    // Tinted shaders are left out because their vertex alpha already selects between two colours
    // and must not be multiplied in.
    if (!tinted && (Contains(shader, "Vertex") || Contains(shader, "Particles")))
    {
        features |= GL_FEATURE_VERTEX_COLOR;
    }
    if (Contains(shader, "Billboard"))
    {
        features |= GL_FEATURE_BILLBOARD;
    }
    if (Contains(shader, "Facing"))
    {
        features |= GL_FEATURE_FACING;
    }
    if (Contains(shader, "Decal"))
    {
        features |= GL_FEATURE_DECAL;
    }
    if (Contains(shader, "EditorCourse"))
    {
        features |= GL_FEATURE_EDITOR_COURSE;
    }
    if (Contains(shader, "Focus"))
    {
        features |= GL_FEATURE_FOCUS;
    }
    if (Contains(shader, "Cutout"))
    {
        features |= GL_FEATURE_CUTOUT;
    }
    if (Contains(shader, "Transparent") || Contains(shader, "Fade") || Contains(shader, "Particles") ||
        material.GetRenderQueue() >= Material::TRANSPARENT_RENDER_QUEUE)
    {
        features |= GL_FEATURE_TRANSPARENT;
    }
    if (material.GetTexture("_LightMap"))
    {
        features |= GL_FEATURE_LIGHTMAP;
    }
    return features;
}

} // namespace korveld::engine
