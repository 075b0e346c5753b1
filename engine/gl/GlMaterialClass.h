#pragma once

#include <cstdint>
#include <string_view>

namespace korveld::engine
{

class Material;

/// What a surface draw uses. The material bits are chosen per material from its shader name, its
/// render queue and the properties it carries; the per-draw bits are added by the renderer. Each
/// combination is a program of its own, so a pixel pays only for what its material uses.
enum GlFeature : uint32_t
{
    GL_FEATURE_TEXTURE = 1u << 0,         ///< "_MainTex" is set: multiply by the texture
    GL_FEATURE_VERTEX_COLOR = 1u << 1,    ///< vertex-colour shaders: multiply by the mesh colours
    GL_FEATURE_LIT = 1u << 2,             ///< ambient + one directional light
    GL_FEATURE_TERRAIN = 1u << 3,         ///< up to four layers blended by the "_Control" map
    GL_FEATURE_CUTOUT = 1u << 4,          ///< alpha test against "_Cutoff"
    GL_FEATURE_TRANSPARENT = 1u << 5,     ///< alpha blended, drawn after opaque geometry, no depth write
    GL_FEATURE_BILLBOARD = 1u << 6,       ///< quads turned to face the camera (tree impostors)
    GL_FEATURE_FOG = 1u << 7,             ///< scene fog applies (all but sky and UI overlays)
    GL_FEATURE_LIGHTMAP = 1u << 8,        ///< "_LightMap" is set: multiply by it at uv1 instead of lighting
    GL_FEATURE_RECEIVE_SHADOWS = 1u << 9, ///< per draw: the sun's shadow map darkens the direct light
    GL_FEATURE_SCENE_LIGHTMAP = 1u << 10, ///< per draw: lit by the scene's light map of its index at uv1
    GL_FEATURE_INSTANCED = 1u << 11,      ///< per draw: placements come from the instance stream
    GL_FEATURE_DECAL = 1u << 12,          ///< lies on the ground: drawn in front of coarser terrain levels
    GL_FEATURE_VERTEX_LIGHTMAP = 1u << 13, ///< per draw: the scene light map's texels are in the vertex colours
    GL_FEATURE_SKINNED = 1u << 14,        ///< per draw: placed by weighted bone matrices (skinned meshes)
    GL_FEATURE_TINTED = 1u << 15,         ///< skier parts: vertex alpha picks "_Color" or "_SecondaryColor"
    GL_FEATURE_FACING = 1u << 16,         ///< upright quads turned to the camera about their foot (far impostors)
    GL_FEATURE_TRACK = 1u << 17,          ///< track marks: the vertex colour's alpha is the opacity, its colour unused
    GL_FEATURE_EDITOR_COURSE = 1u << 18,  ///< the editor's course: vertex channels pick the material's five colours
    GL_FEATURE_FOCUS = 1u << 19,          ///< a focus ring on the ground from "_FocusPosX/Y", "_Inner/OuterRadius"
};

/// The bits of a variant key that are features.
constexpr uint32_t GL_FEATURE_MASK = (1u << 20) - 1u;

/// How the GL backend draws a material. Rules, tested in this order on the shader name:
/// "Skybox/" → sky; "Unlit" → unlit; "Terrain" or a "_Control" texture → terrain layers;
/// "Vertex" or "Particles" → vertex colours; "Billboard" → camera-facing; "Facing" → upright quads turned to the
/// camera about the foot at each vertex's position (uv1: the corner's offset across and up); "Cutout" → alpha test;
/// "Decal" → a surface lying on the ground (course surfaces); "EditorCourse" → the editor's course colours from the
/// vertex channels; "Focus" → the focus ring of the editor's slope overlay;
/// "Transparent", "Fade", "Particles" or a render queue of 3000 and above → blended.
/// Everything else is lit and textured when it has a main texture.
uint32_t ClassifyMaterial(const Material& material);

/// Whether a material is drawn as the sky rather than as geometry.
bool IsSkyMaterial(const Material& material);

/// The texture property a material is drawn with: "_MainTex", or the logo layer "_LogoTex" (advert boards) when
/// the material has that texture and no main texture.
const char* MainTextureProperty(const Material& material);

} // namespace korveld::engine
