#pragma once

#include "engine/gl/GlProgram.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace korveld::engine
{

/// What a surface program is built for: the material features it uses (GlFeature bits), the fog
/// falloff, the number of terrain layers, whether it draws the shadow map, and whether its colours
/// are tone mapped. Two keys that compare equal share one program.
struct GlVariantKey
{
    uint32_t features = 0;
    /// 0 = no fog, else the FogMode number (1 linear, 2 exponential, 3 exponential squared).
    int fogMode = 0;
    /// Terrain layers blended, 1..4 (terrain variants only).
    int layers = 1;
    bool shadowPass = false;
    bool toneMapping = false;

    /// The key as one number (program order: equal numbers, equal programs).
    uint32_t Packed() const;
    /// The preprocessor lines the shader sources read.
    std::string Defines() const;
};

/// A built surface program with the locations of the uniforms set per material and per draw.
struct GlVariant
{
    GlProgram program;
    uint32_t key = 0;
    GLint model = -1;
    GLint color = -1;
    /// Skier parts only: the part's own colour (the outfit's colour is `color`).
    GLint ownColor = -1;
    GLint mainTexST = -1;
    GLint lightmapST = -1;
    GLint cutoff = -1;
    /// The editor's course only: its five colours.
    GLint editorColors = -1;
    /// The editor's slope overlay only: focus x, z, inner and outer radius.
    GLint focus = -1;
    GLint splatST = -1;
    GLint bones = -1;
};

/// Bones a skinned draw may use; further bones move their vertices with the last one.
constexpr int GL_MAX_SKIN_BONES = 32;

/// Texture units the surface programs sample from.
enum GlTextureUnit : int
{
    GL_UNIT_MAIN = 0,
    GL_UNIT_LIGHTMAP = 1,
    GL_UNIT_CONTROL = 2,
    GL_UNIT_SPLAT0 = 3,
    GL_UNIT_SHADOW = 7,
};

/// Binding point of the per-camera uniform block.
constexpr GLuint GL_FRAME_BLOCK_BINDING = 0;

/// Surface, particle and sky programs built on first use, one per variant. A variant whose program
/// does not build is logged once and answered as none from then on. Needs the GL context.
class GlShaderCache
{
public:
    GlShaderCache() = default;
    GlShaderCache(const GlShaderCache&) = delete;
    GlShaderCache& operator=(const GlShaderCache&) = delete;

    /// The surface program of a variant, or nullptr when it does not build.
    GlVariant* Surface(const GlVariantKey& key);
    /// The particle program (TEXTURE, FOG_MODE and TONEMAP of key count).
    GlVariant* Particles(const GlVariantKey& key);
    /// The sky program: a latitude-longitude texture or a gradient shaded per pixel of a full-screen triangle, or
    /// (dome, not textured) a gradient shaded per vertex of a dome of directions (attribute 0).
    GlProgram* Sky(bool textured, bool toneMapping, bool dome);

    /// Programs built so far (surface and particle variants).
    size_t VariantCount() const { return mVariants.size(); }

private:
    GlVariant* Build(uint32_t cacheKey, const std::string& name, const std::string& defines, const char* vertex,
                     const char* fragment);

    std::map<uint32_t, std::unique_ptr<GlVariant>> mVariants;
    std::map<uint32_t, std::unique_ptr<GlProgram>> mSky;
};

} // namespace korveld::engine
