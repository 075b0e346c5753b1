/*
 * Turns a description of what a draw needs into a linked GL program, building each distinct one
 * once. A key is packed into one number for lookup and spelled out as preprocessor lines for the
 * build; both forms must treat the key's values alike. Lookups come first, and only a miss reaches
 * the compiler, after which sampler units, the frame block binding and uniform locations are
 * settled once. Surface and particle programs share one map, sky programs have their own. A failed
 * build is stored as a null entry, so callers have to handle nullptr.
 */
#include "engine/gl/GlShaderCache.h"

#include "engine/core/Log.h"
#include "engine/gl/GlMaterialClass.h"
#include "engine/gl/GlShaderSources.h"

namespace korveld::engine
{
namespace
{

/// Bits above the features in a packed key.
constexpr uint32_t FOG_SHIFT = 20;
// Fog takes bits 20 and 21 and the layer count less one takes bits 22 and 23, so feature bits have
// to stay below bit 20.
constexpr uint32_t LAYERS_SHIFT = 22;
constexpr uint32_t SHADOW_PASS_BIT = 1u << 24;
constexpr uint32_t TONEMAP_BIT = 1u << 25;
/// Separates particle programs from surface programs in the cache.
constexpr uint32_t PARTICLE_BIT = 1u << 26;

void Define(std::string& out, const char* name, bool on)
{
    if (on)
    {
        out += "#define ";
        out += name;
        out += " 1\n";
    }
}

// Sampler units and block bindings are stored in the program object, so setting them once after
// linking is enough. Without this every sampler would stay on unit 0, where the shadow sampler and
// a plain 2D sampler may not meet in one draw.
void BindSamplers(GLuint program)
{
    // glUniform1i writes to the current program, so it has to be made current first; afterwards no
    // program is current.
    glUseProgram(program);
    const std::pair<const char*, int> samplers[] = {
        {"uMainTex", GL_UNIT_MAIN},      {"uLightMap", GL_UNIT_LIGHTMAP}, {"uControl", GL_UNIT_CONTROL},
        {"uSplat0", GL_UNIT_SPLAT0},     {"uSplat1", GL_UNIT_SPLAT0 + 1}, {"uSplat2", GL_UNIT_SPLAT0 + 2},
        {"uSplat3", GL_UNIT_SPLAT0 + 3}, {"uShadowMap", GL_UNIT_SHADOW},  {"uSkyTex", GL_UNIT_MAIN},
    };
    for (const auto& [name, unit] : samplers)
    {
        const GLint location = glGetUniformLocation(program, name);
        // A sampler the variant compiled out has location -1 and is skipped.
        if (location >= 0)
        {
            glUniform1i(location, unit);
        }
    }
    const GLuint block = glGetUniformBlockIndex(program, "Frame");
    if (block != GL_INVALID_INDEX)
    {
        glUniformBlockBinding(program, block, GL_FRAME_BLOCK_BINDING);
    }
    glUseProgram(0);
}

// The shared block tests FOG_MODE and declares functions the stages call, so it goes before the
// stage source and after the defines.
std::string WithFrameBlock(const char* source)
{
    return std::string(glsl::FRAME_BLOCK) + source;
}

} // namespace

// Out-of-range values are folded to legal ones: an unknown fog mode becomes 0 and layers are held
// to 1..4. Fog mode 2 with 3 layers, tone mapped and without features gives 0x200000 + 0x800000 +
// 0x2000000 = 0x2A00000.
uint32_t GlVariantKey::Packed() const
{
    const uint32_t fog = static_cast<uint32_t>(fogMode < 0 || fogMode > 3 ? 0 : fogMode);
    const uint32_t layerBits = static_cast<uint32_t>((layers < 1 ? 1 : layers > 4 ? 4 : layers) - 1);
    return (features & GL_FEATURE_MASK) | (fog << FOG_SHIFT) | (layerBits << LAYERS_SHIFT) |
           (shadowPass ? SHADOW_PASS_BIT : 0u) | (toneMapping ? TONEMAP_BIT : 0u);
}

// The fog and layer limits repeat those of Packed(). If they differed, two keys with the same
// number could ask for different sources and the first one built would serve both.
std::string GlVariantKey::Defines() const
{
    std::string out;
    Define(out, "TEXTURE", (features & GL_FEATURE_TEXTURE) != 0);
    Define(out, "VERTEX_COLOR", (features & GL_FEATURE_VERTEX_COLOR) != 0);
    Define(out, "LIT", (features & GL_FEATURE_LIT) != 0);
    Define(out, "TERRAIN", (features & GL_FEATURE_TERRAIN) != 0);
    Define(out, "CUTOUT", (features & GL_FEATURE_CUTOUT) != 0);
    Define(out, "TRANSPARENT", (features & GL_FEATURE_TRANSPARENT) != 0);
    Define(out, "BILLBOARD", (features & GL_FEATURE_BILLBOARD) != 0);
    Define(out, "FACING", (features & GL_FEATURE_FACING) != 0);
    Define(out, "LIGHTMAP_TEXTURE", (features & GL_FEATURE_LIGHTMAP) != 0);
    Define(out, "SCENE_LIGHTMAP", (features & GL_FEATURE_SCENE_LIGHTMAP) != 0);
    Define(out, "SHADOWS", (features & GL_FEATURE_RECEIVE_SHADOWS) != 0);
    Define(out, "INSTANCED", (features & GL_FEATURE_INSTANCED) != 0);
    Define(out, "DECAL", (features & GL_FEATURE_DECAL) != 0);
    Define(out, "VERTEX_LIGHTMAP", (features & GL_FEATURE_VERTEX_LIGHTMAP) != 0);
    Define(out, "SKINNED", (features & GL_FEATURE_SKINNED) != 0);
    Define(out, "TINTED", (features & GL_FEATURE_TINTED) != 0);
    Define(out, "TRACK", (features & GL_FEATURE_TRACK) != 0);
    Define(out, "EDITOR_COURSE", (features & GL_FEATURE_EDITOR_COURSE) != 0);
    Define(out, "FOCUS", (features & GL_FEATURE_FOCUS) != 0);
    // Written for every variant, though only SKINNED sources read it; it sizes the bone array and
    // caps the bone index in the shader.
    out += "#define MAX_BONES " + std::to_string(GL_MAX_SKIN_BONES) + "\n";
    Define(out, "SHADOW_PASS", shadowPass);
    Define(out, "TONEMAP", toneMapping);
    out += "#define FOG_MODE " + std::to_string(fogMode < 0 || fogMode > 3 ? 0 : fogMode) + "\n";
    out += "#define LAYERS " + std::to_string(layers < 1 ? 1 : layers > 4 ? 4 : layers) + "\n";
    return out;
}

// Expects cacheKey to be absent from the map, which both callers check. The map owns the variant
// through a unique_ptr, so the returned pointer stays valid as further variants are added.
GlVariant* GlShaderCache::Build(uint32_t cacheKey, const std::string& name, const std::string& defines,
                                const char* vertex, const char* fragment)
{
    auto built = GlProgram::Build(name, defines, WithFrameBlock(vertex), WithFrameBlock(fragment));
    if (!built)
    {
        Log::Error("gl: " + built.Error());
        // The null entry makes the next lookup a hit, so a broken variant is neither compiled nor
        // logged again.
        mVariants.emplace(cacheKey, nullptr);
        return nullptr;
    }
    auto variant = std::make_unique<GlVariant>();
    variant->program = std::move(built).Value();
    variant->key = cacheKey;
    const GLuint id = variant->program.Id();
    BindSamplers(id);
    // Uniforms this variant does not use answer -1, which glUniform calls ignore. For arrays such
    // as uBones the plain name gives the location of element 0.
    variant->model = glGetUniformLocation(id, "uModel");
    variant->color = glGetUniformLocation(id, "uColor");
    variant->ownColor = glGetUniformLocation(id, "uOwnColor");
    variant->mainTexST = glGetUniformLocation(id, "uMainTexST");
    variant->lightmapST = glGetUniformLocation(id, "uLightmapST");
    variant->cutoff = glGetUniformLocation(id, "uCutoff");
    variant->editorColors = glGetUniformLocation(id, "uEditorColors");
    variant->focus = glGetUniformLocation(id, "uFocus");
    variant->splatST = glGetUniformLocation(id, "uSplatST");
    variant->bones = glGetUniformLocation(id, "uBones");
    return mVariants.emplace(cacheKey, std::move(variant)).first->second.get();
}

GlVariant* GlShaderCache::Surface(const GlVariantKey& key)
{
    const uint32_t packed = key.Packed();
    if (auto it = mVariants.find(packed); it != mVariants.end())
    {
        return it->second.get();
    }
    return Build(packed, "surface " + std::to_string(packed), key.Defines(), glsl::SURFACE_VERTEX,
                 glsl::SURFACE_FRAGMENT);
}

// Copies only what the particle sources read, so keys that differ in lighting, layers or shadow
// pass share one program. The extra bit keeps a textured particle program apart from a surface
// program with the same settings.
GlVariant* GlShaderCache::Particles(const GlVariantKey& key)
{
    GlVariantKey used;
    used.features = key.features & GL_FEATURE_TEXTURE;
    used.fogMode = key.fogMode;
    used.toneMapping = key.toneMapping;
    const uint32_t packed = used.Packed() | PARTICLE_BIT;
    if (auto it = mVariants.find(packed); it != mVariants.end())
    {
        return it->second.get();
    }
    return Build(packed, "particles " + std::to_string(packed), used.Defines(), glsl::PARTICLE_VERTEX,
                 glsl::PARTICLE_FRAGMENT);
}

GlProgram* GlShaderCache::Sky(bool textured, bool toneMapping, bool dome)
{
    // A texture wins over the dome, whose shaders only know the gradient. Keys 5 and 7 therefore
    // never occur; a tone mapped dome is 2 + 4 = 6.
    dome = dome && !textured;
    const uint32_t key = (textured ? 1u : 0u) | (toneMapping ? 2u : 0u) | (dome ? 4u : 0u);
    if (auto it = mSky.find(key); it != mSky.end())
    {
        return it->second.get();
    }
    // FOG_MODE is left out, so the frame block falls back to 0 and the sky is not fogged.
    std::string defines;
    Define(defines, "SKY_TEXTURE", textured);
    Define(defines, "TONEMAP", toneMapping);
    auto built = !dome ? GlProgram::Build("sky", defines, WithFrameBlock(glsl::SKY_VERTEX),
                                             WithFrameBlock(glsl::SKY_FRAGMENT))
                          : GlProgram::Build("sky dome", defines, WithFrameBlock(glsl::SKY_DOME_VERTEX),
                                             WithFrameBlock(glsl::SKY_DOME_FRAGMENT));
    if (!built)
    {
        Log::Error("gl: " + built.Error());
        mSky.emplace(key, nullptr);
        return nullptr;
    }
    auto program = std::make_unique<GlProgram>(std::move(built).Value());
    // Gives the sky texture its unit and ties the Frame block, which the dome reads for its view
    // and projection, to the shared binding point.
    BindSamplers(program->Id());
    return mSky.emplace(key, std::move(program)).first->second.get();
}

} // namespace korveld::engine
