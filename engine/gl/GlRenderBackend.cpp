/*
 * Draws a camera's scene with OpenGL 3.3. RenderCamera leads: it finds the sun, fits the shadow
 * map, turns draw calls into DrawItems with a shader variant each, uploads the per-camera block,
 * then draws shadows, opaque items, sky, blended items and particles into the target. The items
 * keep raw pointers to the caller's matrices, to meshes and to material states, so these must stay
 * put until the camera is finished. LoopState mirrors the GL state during the passes and has to
 * agree with it. EndFrame closes the statistics and presents.
 */
#include "engine/gl/GlRenderBackend.h"

#include "engine/core/Log.h"
#include "engine/gl/GlMaterialClass.h"
#include "engine/gl/GlResources.h"
#include "engine/gl/GlShaderSources.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace korveld::engine
{
namespace
{

/// Largest instance count of one instanced draw call; larger batches are drawn in several calls.
constexpr size_t INSTANCE_CHUNK = 4096;
/// Per particle in the particle stream: centre and size 4, colour 4, rotation 1 floats.
constexpr int PARTICLE_FLOATS = 9;
/// Shadow-map depth bias, metres along the sun's direction.
constexpr float SHADOW_BIAS_METRES = 0.16f;
/// Things farther than this share of the shadow distance from the shadowed area's centre neither cast nor receive
/// (the shadow map's square reaches to the distance along its sides, about 1.4 times it at its corners).
constexpr float SHADOW_REACH_SHARE = 1.5f;
/// Material states not drawn for this many frames are forgotten.
constexpr std::uint64_t MATERIAL_IDLE_FRAMES = 600;

/// The per-camera uniform block as std140 lays it out (see glsl::FRAME_BLOCK).
struct GlFrameBlock
{
    // Matrices take 64 bytes and vectors are padded to 16, which is what std140 expects: 4 x 64 +
    // 10 x 16 = 416 bytes. Fields may only be reordered or added together with the shader's block.
    float view[16];
    float proj[16];
    float shadowMatrix[16];
    float lightViewProj[16];
    float cameraRight[4];
    float cameraUp[4];
    float lightDir[4];
    float lightColor[4];
    float ambient[4];
    float fogColor[4];
    float fogParams[4];
    // Four separate scalars: shadow strength, exposure, shadow bias as a map depth, and the
    // terrain error per metre of distance.
    float shade[4];
    float shadowRight[4];
    float shadowUp[4];
};

// Three-component values leave w at 0, which fills the padding of a 16-byte slot.
void Put(float (&out)[4], float x, float y, float z, float w = 0.0f)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void Put(float (&out)[16], const Matrix4x4& m)
{
    // The elements are copied unchanged; the same layout is given to glUniformMatrix4fv without
    // transposing elsewhere.
    std::memcpy(out, m.elements, sizeof(out));
}

void SetColor(GLint location, const Color& c)
{
    glUniform4f(location, c.r, c.g, c.b, c.a);
}

// Fallbacks can be nested, as DrawSky does: the inner call's result serves when the outer property
// is absent.
Color PropertyColor(const Material& material, const char* name, const Color& fallback)
{
    return material.HasProperty(name) ? material.GetColor(name) : fallback;
}

Vector3 Normalised(const Vector3& v)
{
    // The floor on the length turns a zero vector into zero instead of NaN.
    return v / std::max(std::sqrt(v.SqrMagnitude()), 1e-6f);
}

bool InMask(int mask, int layer)
{
    // The range check comes first because shifting a 32-bit value by 32 or more, or by a negative
    // amount, is undefined. With mask 5 (bits 0 and 2), layer 2 passes and layer 1 does not.
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(mask) & (1u << static_cast<unsigned>(layer))) != 0;
}

/// Triangles of count indices drawn as mode, times instances.
long long TrianglesOf(GLenum mode, GLsizei count, int instances)
{
    // 36 indices over 10 instances count as 120 triangles; lines, points and other modes count as
    // 0.
    return mode == GL_TRIANGLES ? static_cast<long long>(count / 3) * instances : 0;
}

} // namespace

// Needs a current GL context. The order matters where steps depend on each other: the version is
// checked before core 3.3 features are used, and the programs are built before buffers are made,
// so a broken shader stops the start early.
Result<std::unique_ptr<GlRenderBackend>> GlRenderBackend::Create(std::function<void()> present)
{
    using R = Result<std::unique_ptr<GlRenderBackend>>;
    // epoxy reports the version as major times 10 plus minor, so 21 reads as "2.1" in the message.
    if (epoxy_gl_version() < 33)
    {
        return R::Fail("OpenGL 3.3 is required, the context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                       std::to_string(epoxy_gl_version() % 10));
    }
    std::unique_ptr<GlRenderBackend> backend(new GlRenderBackend());
    backend->mPresent = std::move(present);
    auto blit = GlProgram::Build("blit", "", glsl::FULLSCREEN_VERTEX, glsl::BLIT_FRAGMENT);
    if (!blit)
    {
        return R::Fail(blit.Error());
    }
    backend->mBlit = std::move(blit).Value();
    // The commonest variants are built now, so a shader that does not build fails here with its log.
    for (const GlVariantKey& key :
         {GlVariantKey{GL_FEATURE_LIT | GL_FEATURE_FOG, 2, 1, false, false},
          GlVariantKey{GL_FEATURE_FOG, 0, 1, false, false}, GlVariantKey{0, 0, 1, true, false}})
    {
        if (backend->mShaders.Surface(key) == nullptr)
        {
            return R::Fail("the surface shader does not build (see the log)");
        }
    }
    // This is the untextured dome sky without tone mapping; other sky programs are requested by
    // DrawSky when a camera first needs them.
    if (backend->mShaders.Sky(false, false, true) == nullptr)
    {
        return R::Fail("the sky shader does not build (see the log)");
    }

    // Core profile draws need a vertex array bound even when no attribute is read, as in the
    // full-screen triangles of Blit and DrawSky.
    glGenVertexArrays(1, &backend->mEmptyVao);

    // Particles: one stream, each particle an instance of six corner vertices.
    glGenVertexArrays(1, &backend->mParticleVao);
    glGenBuffers(1, &backend->mParticleVbo);
    glBindVertexArray(backend->mParticleVao);
    glBindBuffer(GL_ARRAY_BUFFER, backend->mParticleVbo);
    // Nine floats make 36 bytes per particle. The three attributes start at floats 0, 4 and 8, so
    // at bytes 0, 16 and 32.
    const GLsizei particleStride = PARTICLE_FLOATS * sizeof(float);
    const int particleSizes[3] = {4, 4, 1};
    size_t particleOffset = 0;
    for (GLuint attribute = 0; attribute < 3; ++attribute)
    {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, particleSizes[attribute], GL_FLOAT, GL_FALSE, particleStride,
                              reinterpret_cast<const void*>(particleOffset * sizeof(float)));
        // A divisor of 1 advances the attribute once per particle, so the six corner vertices of a
        // quad share the same values.
        glVertexAttribDivisor(attribute, 1);
        particleOffset += static_cast<size_t>(particleSizes[attribute]);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    backend->MakeSkyDome();

    glGenBuffers(1, &backend->mFrameUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, backend->mFrameUbo);
    // Only storage is reserved here; UploadFrameBlock overwrites the whole block for each camera.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(GlFrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, GL_FRAME_BLOCK_BINDING, backend->mFrameUbo);

    backend->MakeShadowMap(SHADOW_MAP_SIZE);

    GLint viewport[4] = {0, 0, 1, 1};
    // The current viewport serves as the first screen size until SetScreenSize is called.
    glGetIntegerv(GL_VIEWPORT, viewport);
    backend->SetScreenSize(viewport[2], viewport[3]);
    return R::Ok(std::move(backend));
}

GlRenderBackend::~GlRenderBackend()
{
    // GL ignores the name 0 in these calls, which covers the shadow objects after MakeShadowMap
    // failed and reset them.
    glDeleteFramebuffers(1, &mShadowFbo);
    glDeleteTextures(1, &mShadowMap);
    glDeleteVertexArrays(1, &mEmptyVao);
    glDeleteVertexArrays(1, &mParticleVao);
    glDeleteVertexArrays(1, &mSkyVao);
    glDeleteBuffers(1, &mSkyVbo);
    glDeleteBuffers(1, &mSkyIbo);
    glDeleteBuffers(1, &mParticleVbo);
    glDeleteBuffers(1, &mFrameUbo);
}

void GlRenderBackend::SetScreenSize(int width, int height)
{
    // At least one pixel each way, so a window reported as 0 x 0 still gives valid buffer sizes
    // and divisors.
    mScreenWidth = std::max(width, 1);
    mScreenHeight = std::max(height, 1);
}

void GlRenderBackend::SetRenderScale(float scale)
{
    // The finite test is needed because clamp would pass NaN through; a value that is not finite
    // means full resolution.
    mRenderScale = std::isfinite(scale) ? std::clamp(scale, MIN_RENDER_SCALE, 1.0f) : 1.0f;
}

void GlRenderBackend::Finish()
{
    glFinish();
}

void GlRenderBackend::UploadMesh(const Mesh& mesh)
{
    mResources.UploadMesh(mesh);
}

void GlRenderBackend::ReleaseMesh(std::uint64_t meshId)
{
    mResources.ReleaseMesh(meshId);
}

void GlRenderBackend::UploadTexture(const Texture2D& texture)
{
    mResources.UploadTexture(texture);
}

void GlRenderBackend::CreateRenderTexture(const RenderTexture& texture)
{
    mResources.TargetOf(texture);
}

void GlRenderBackend::ReleaseTexture(std::uint64_t textureId)
{
    mResources.ReleaseTexture(textureId);
}

void GlRenderBackend::SetScreenMsaa(int samples)
{
    // Stores the wish only: 0 and 1 both mean no multisampling, and BindTarget limits the count to
    // what GlResources allows.
    mScreenSamples = samples > 1 ? samples : 1;
}

// Creates the depth texture and its framebuffer, replacing earlier ones. On failure both names end
// up 0, which SetShadowMapSize takes as a reason to try again. The default framebuffer is bound
// afterwards.
void GlRenderBackend::MakeShadowMap(int size)
{
    if (mShadowFbo != 0)
    {
        glDeleteFramebuffers(1, &mShadowFbo);
        glDeleteTextures(1, &mShadowMap);
        mShadowFbo = 0;
        mShadowMap = 0;
    }
    mShadowMapSize = size;
    // A depth texture compared in the shader (filtered: one read gives a soft edge), lit (1) outside its area.
    glGenTextures(1, &mShadowMap);
    glBindTexture(GL_TEXTURE_2D, mShadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // Compare mode makes a texture read return the result of the depth test instead of the depth.
    // With linear filtering GL can blend neighbouring results, so a read may fall between 0 and 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &mShadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, mShadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, mShadowMap, 0);
    // The framebuffer has no colour attachment, so drawing and reading colour are switched off;
    // otherwise it could be judged incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        Log::Warning("gl: shadow map framebuffer incomplete; shadows are off");
        glDeleteFramebuffers(1, &mShadowFbo);
        glDeleteTextures(1, &mShadowMap);
        mShadowFbo = 0;
        mShadowMap = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderBackend::SetShadowMapSize(int texels)
{
    const int size = std::clamp(texels, 256, 4096);
    // The second test retries after a failed creation even when the same size is asked for again.
    if (size != mShadowMapSize || mShadowMap == 0)
    {
        MakeShadowMap(size);
    }
}

void GlRenderBackend::SetShadowDistance(float metres)
{
    // The minimum keeps the shadow box from collapsing and keeps the bias division in
    // UploadFrameBlock away from zero: 3 becomes 10, while NaN or infinity gives the default
    // distance.
    mShadowDistance = std::isfinite(metres) ? std::max(metres, 10.0f) : SHADOW_DISTANCE;
}

// ---- The steps of a camera render ----

void GlRenderBackend::FindSun(const RenderEnvironment& environment)
{
    // Starting values for a scene without a directional light: a black sun adds nothing, and its
    // unit direction keeps the shader's maths valid.
    mSunDirection = Vector3(0.0f, -1.0f, 0.0f);
    mSunColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    mShadowLight = nullptr;
    for (const LightInfo& light : environment.lights)
    {
        if (light.type != LightType::Directional)
        {
            continue;
        }
        // Only the light that lights the scene may shadow it.
        const float length = std::sqrt(light.direction.SqrMagnitude());
        // Bit 0 of the culling mask stands for layer 0; a light that leaves it out does not set
        // the sun's direction or colour.
        if ((light.cullingMask & 1) != 0)
        {
            // A direction of zero length cannot be normalised, so the default straight-down
            // direction stays while the colour still applies.
            if (length > 1e-5f)
            {
                mSunDirection = light.direction / length;
            }
            mSunColor = light.color * light.intensity;
        }
        if (light.shadows != LightShadows::None && length > 1e-5f)
        {
            mShadowLight = &light;
        }
        // Stops at the first directional light in the list; later ones are not looked at, so the
        // list's order decides which is the sun.
        break;
    }
}

// Completes an item whose placement the caller has filled in: it resolves the mesh part, the index
// range and the final feature bits. Draws with a bad sub-mesh or an empty range are dropped here,
// so later steps can rely on a positive count.
void GlRenderBackend::AddItem(DrawItem item, const Mesh& mesh, int subMesh, int indexStart, int indexCount,
                              const Material& material, uint32_t drawFeatures)
{
    GlResources::GlMesh* gl = mResources.Prepare(mesh);
    if (subMesh < 0 || subMesh >= static_cast<int>(gl->parts.size()))
    {
        return;
    }
    const GlResources::GlMesh::Part& part = gl->parts[static_cast<size_t>(subMesh)];
    // The range is relative to the sub-mesh and is cut to it. For a part of 300 indices, start 250
    // with count 100 leaves 50, and a negative count means everything from the start on.
    const GLsizei start = std::clamp(static_cast<GLsizei>(indexStart), GLsizei{0}, part.count);
    const GLsizei count =
        indexCount < 0 ? part.count - start : std::min(static_cast<GLsizei>(indexCount), part.count - start);
    if (count <= 0)
    {
        return;
    }
    const MaterialState& state = mResources.MaterialOf(material, mFrame);
    // With a replacement shader the items carry no transparent bit, so they land in the opaque
    // list and cast no shadow.
    uint32_t features = mReplaced ? uint32_t{GL_FEATURE_VERTEX_COLOR} : state.features | drawFeatures;
    // A scene light map replaces computed lighting, so it makes no sense on unlit materials, and a
    // material's own light map takes precedence over it.
    if ((features & GL_FEATURE_LIT) == 0 || (features & GL_FEATURE_LIGHTMAP) != 0)
    {
        features &= ~(GL_FEATURE_SCENE_LIGHTMAP | GL_FEATURE_VERTEX_LIGHTMAP);
    }
    if ((features & GL_FEATURE_LIT) == 0)
    {
        features &= ~GL_FEATURE_RECEIVE_SHADOWS;
    }
    // GatherRepeats and Joins compare the texture name, so one the shader will not read is cleared
    // here.
    if ((features & GL_FEATURE_SCENE_LIGHTMAP) == 0)
    {
        item.lightmap = 0;
    }
    item.mesh = gl;
    item.mode = part.mode;
    item.count = count;
    // GL takes the index offset in bytes, hence the four bytes per 32-bit index.
    item.offset = part.offset + static_cast<size_t>(start) * sizeof(GLuint);
    // The address is kept, not a copy. It also serves as the material's identity when draws are
    // grouped.
    item.material = &state;
    item.materialId = material.GetInstanceId();
    item.queue = material.GetRenderQueue();
    item.features = features;
    item.transparent = (features & GL_FEATURE_TRANSPARENT) != 0;
    // Blended items cast nothing: the shadow pass walks only the opaque list.
    item.casts = item.casts && !item.transparent && !mReplaced;
    mItems.push_back(item);
}

void GlRenderBackend::ResolveVariants()
{
    // Casters outside the shadowed area throw no shadow that is seen; receivers read the shadow map only when
    // something casts into it (otherwise the map is neither drawn nor cleared).
    const float shadowReach = mShadowDistance * SHADOW_REACH_SHARE;
    // The item's bounding sphere is tested against a sphere around the shadowed area. A negative
    // radius marks unknown bounds and counts as inside. With a distance of 100 the reach is 150,
    // so an object of radius 5 casts up to 155 from the centre.
    for (DrawItem& item : mItems)
    {
        item.casts = item.casts &&
                     (item.radius < 0.0f ||
                      std::sqrt((item.centre - mShadowCentre).SqrMagnitude()) <= shadowReach + item.radius);
    }
    // Has to follow the loop above, because it looks at the casters that remain. Clearing the flag
    // makes RenderCamera skip the shadow pass.
    mShadowsActive =
        mShadowsActive && std::any_of(mItems.begin(), mItems.end(), [](const DrawItem& item) { return item.casts; });
    // Items are compacted in place: kept never runs ahead of the read position, and the surviving
    // items keep their order.
    size_t kept = 0;
    for (DrawItem& item : mItems)
    {
        // Receivers outside the shadowed area skip the shadow-map read.
        const bool receives =
            mShadowsActive && (item.radius < 0.0f || std::sqrt((item.centre - mShadowCentre).SqrMagnitude()) <=
                                                         shadowReach + item.radius);
        GlVariantKey key;
        // Removing the bit selects a cheaper program for receivers beyond the shadowed area and
        // for all items when nothing casts.
        key.features = item.features & ~(receives ? 0u : uint32_t{GL_FEATURE_RECEIVE_SHADOWS});
        key.layers = item.material->layers;
        // Without the fog bit the mode is set to 0, so scenes with different fog modes share one
        // program for such items.
        key.fogMode = (item.features & GL_FEATURE_FOG) != 0 ? mFogMode : 0;
        key.toneMapping = mToneMapping && !mReplaced;
        item.variantKey = key;
        item.variant = mShaders.Surface(key);
        item.shadowVariant = nullptr;
        if (item.casts)
        {
            GlVariantKey shadow;
            // The depth pass needs only what moves vertices or discards pixels. A lit, textured,
            // opaque mesh gets a shadow key without features, while a textured cutout billboard
            // keeps cutout, billboard and texture, because its alpha shapes the shadow.
            const uint32_t cutout = item.features & GL_FEATURE_CUTOUT;
            const uint32_t placement =
                GL_FEATURE_INSTANCED | GL_FEATURE_BILLBOARD | GL_FEATURE_FACING | GL_FEATURE_SKINNED;
            shadow.features = (item.features & placement) | cutout |
                              (cutout != 0 ? item.features & (GL_FEATURE_TEXTURE | GL_FEATURE_VERTEX_COLOR) : 0u);
            shadow.shadowPass = true;
            item.shadowKey = shadow;
            item.shadowVariant = mShaders.Surface(shadow);
        }
        // A variant that does not build draws nothing (its build failure was logged).
        if (item.variant != nullptr)
        {
            mItems[kept++] = item;
        }
    }
    mItems.resize(kept);
}

// Orders two items by what a shared draw call must have in common and returns -1, 0 or 1. Zero
// means that they differ at most in placement and in data the call does not use, such as distance.
// A new DrawItem field that affects drawing has to be added here, or unlike items would be merged.
int GlRenderBackend::CompareState(const DrawItem& a, const DrawItem& b)
{
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Comparing as integers gives unrelated pointers a consistent order. That order may change
    // from run to run, so it serves for grouping and not for the drawing order.
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const int orders[] = {order(address(a.variant), address(b.variant)),
                          order(address(a.shadowVariant), address(b.shadowVariant)),
                          order(address(a.material), address(b.material)),
                          order(address(a.mesh), address(b.mesh)),
                          order(a.offset, b.offset),
                          order(a.count, b.count),
                          order(a.baseVertex, b.baseVertex),
                          order(a.mode, b.mode),
                          order(a.lightmap, b.lightmap),
                          order(a.queue, b.queue),
                          order(a.casts, b.casts),
                          order(a.lightmapST.x, b.lightmapST.x),
                          order(a.lightmapST.y, b.lightmapST.y),
                          order(a.lightmapST.z, b.lightmapST.z),
                          order(a.lightmapST.w, b.lightmapST.w)};
    for (int c : orders)
    {
        if (c != 0)
            return c;
    }
    return 0;
}

void GlRenderBackend::GatherRepeats()
{
    // Mesa's vertex pipeline pays for a draw call's state once per call: objects that repeat one mesh at many
    // placements go out as one instanced call. Blended items keep their given order and are never gathered.
    mRepeats.clear();
    mGathered.clear();
    for (uint32_t i = 0; i < mItems.size(); ++i)
    {
        const DrawItem& item = mItems[i];
        // Already instanced items and skinned items are left out: the former have their own
        // placements, the latter need bone matrices set per draw.
        if (item.placements == nullptr && item.bones == nullptr && !item.transparent && item.model != nullptr)
        {
            mRepeats.push_back(i);
        }
    }
    // Runs of one state, each in the given order (the instances then keep the order of their draws).
    std::sort(mRepeats.begin(), mRepeats.end(),
              [this](uint32_t a, uint32_t b)
              {
                  const int c = CompareState(mItems[a], mItems[b]);
                  // The index breaks ties, so the first entry of a run is also its earliest item.
                  return c != 0 ? c < 0 : a < b;
              });
    // Reserved whole: the gathered items point into it.
    mGathered.reserve(mRepeats.size());
    bool gathered = false;
    for (size_t at = 0; at < mRepeats.size();)
    {
        // Finds the run [at, end) of equal items. Since the list is sorted by the same comparison,
        // equal items are adjacent and one forward scan is enough.
        size_t end = at + 1;
        while (end < mRepeats.size() && CompareState(mItems[mRepeats[at]], mItems[mRepeats[end]]) == 0)
        {
            ++end;
        }
        DrawItem& first = mItems[mRepeats[at]];
        GlVariant* variant = nullptr;
        GlVariant* shadowVariant = nullptr;
        GlVariantKey key = first.variantKey;
        GlVariantKey shadowKey = first.shadowKey;
        // A single item gains nothing from instancing and stays a plain draw; its variant pointer
        // stays null here, so the merge below is skipped.
        if (end - at >= 2)
        {
            key.features |= GL_FEATURE_INSTANCED;
            shadowKey.features |= GL_FEATURE_INSTANCED;
            variant = mShaders.Surface(key);
            shadowVariant = first.shadowVariant != nullptr ? mShaders.Surface(shadowKey) : nullptr;
        }
        // Kept as they are when the instanced programs do not build.
        if (variant != nullptr && (first.shadowVariant == nullptr || shadowVariant != nullptr))
        {
            // The run's matrices are appended from this position on. The pointer stays valid
            // because the vector was reserved for all candidates and does not reallocate.
            first.placements = mGathered.data() + mGathered.size();
            first.instanceCount = static_cast<int>(end - at);
            for (size_t k = at; k < end; ++k)
            {
                DrawItem& member = mItems[mRepeats[k]];
                mGathered.push_back(*member.model);
                // The merged item sorts by its nearest member, since it is drawn as a whole.
                first.distance = std::min(first.distance, member.distance);
                if (k != at)
                {
                    // A null variant marks the member as absorbed. Removal waits until all runs
                    // are done, because mRepeats holds indices that erasing would shift.
                    member.variant = nullptr;
                }
            }
            first.model = nullptr;
            first.features |= GL_FEATURE_INSTANCED;
            first.variant = variant;
            first.variantKey = key;
            first.shadowVariant = shadowVariant;
            first.shadowKey = shadowKey;
            gathered = true;
        }
        at = end;
    }
    if (gathered)
    {
        std::erase_if(mItems, [](const DrawItem& item) { return item.variant == nullptr; });
    }
}

// Fills mItems for one camera and readies it for drawing. The order is fixed: variants are
// resolved before repeats are gathered because grouping compares them, placements are uploaded
// once the item list is final, and sorting comes last because it stores indices into that list.
void GlRenderBackend::BuildItems(const CameraRenderInfo& camera, std::span<const DrawCall> draws,
                                 std::span<const InstancedDrawCall> instanced, const RenderEnvironment& environment)
{
    mItems.clear();
    const RenderSettings* settings = environment.settings;
    // Read before ResolveVariants, which may clear the flag when no caster is left.
    const bool shadowsWanted = mShadowsActive;
    // Sky materials are excluded because DrawSky handles the sky separately.
    auto visible = [&](const Mesh* mesh, const Material* material, int layer)
    { return mesh && material && !IsSkyMaterial(*material) && InMask(camera.cullingMask, layer); };

    for (const DrawCall& draw : draws)
    {
        if (!visible(draw.mesh, draw.material, draw.layer))
        {
            continue;
        }
        DrawItem item;
        // Points into the caller's draw list, which therefore has to outlive the camera render.
        item.model = &draw.localToWorld;
        item.baseVertex = draw.baseVertex;
        item.casts = shadowsWanted && draw.shadowCasting != ShadowCastingMode::Off;
        uint32_t features = draw.receiveShadows ? uint32_t{GL_FEATURE_RECEIVE_SHADOWS} : 0u;
        // Skinning needs bones and exactly one weight entry per vertex; if either is missing the
        // mesh is drawn rigidly with its model matrix. The test also makes it valid for IssueDraw
        // to take the front bone.
        if (!draw.boneMatrices.empty() && !draw.mesh->GetBoneWeights().empty() &&
            static_cast<int>(draw.mesh->GetBoneWeights().size()) == draw.mesh->GetVertexCount())
        {
            features |= GL_FEATURE_SKINNED;
            item.bones = &draw.boneMatrices;
        }
        // A baked light map by index stands in for the lighting of lit surfaces without their own.
        if (settings != nullptr && draw.lightmapIndex >= 0 &&
            draw.lightmapIndex < static_cast<int>(settings->lightmaps.size()) &&
            settings->lightmaps[static_cast<size_t>(draw.lightmapIndex)] != nullptr)
        {
            // Light map texels held in the vertex colours need no texture, so the item keeps no
            // texture name and does not break up runs.
            if (draw.lightmapInVertexColors)
            {
                features |= GL_FEATURE_SCENE_LIGHTMAP | GL_FEATURE_VERTEX_LIGHTMAP;
            }
            else
            {
                item.lightmap =
                    mResources.TextureOf(settings->lightmaps[static_cast<size_t>(draw.lightmapIndex)].get());
                item.lightmapST = draw.lightmapScaleOffset;
                features |= GL_FEATURE_SCENE_LIGHTMAP;
            }
        }
        // Without bounds the object's position stands in for the centre, and the radius of -1
        // tells ResolveVariants not to cull it from the shadows.
        const Bounds bounds = draw.hasWorldBounds ? draw.worldBounds : Bounds(draw.localToWorld.GetPosition(), {});
        item.centre = bounds.center;
        item.radius = draw.hasWorldBounds ? std::sqrt(bounds.extents.SqrMagnitude()) : -1.0f;
        item.distance = std::sqrt((bounds.center - camera.position).SqrMagnitude());
        AddItem(item, *draw.mesh, draw.subMesh, draw.indexStart, draw.indexCount, *draw.material, features);
    }
    for (const InstancedDrawCall& call : instanced)
    {
        // A camera id of 0 means the batch is meant for every camera; otherwise it is drawn for
        // the matching one only.
        if (!visible(call.mesh, call.material, call.layer) || call.matrices.empty() ||
            (call.cameraId != 0 && call.cameraId != camera.cameraId))
        {
            continue;
        }
        DrawItem item;
        item.placements = call.matrices.data();
        item.instanceCount = static_cast<int>(call.matrices.size());
        item.casts = shadowsWanted && call.shadowCasting != ShadowCastingMode::Off;
        const uint32_t features = GL_FEATURE_INSTANCED | (call.receiveShadows ? GL_FEATURE_RECEIVE_SHADOWS : 0u);
        // The first placement stands for the whole batch when sorting by distance. The empty test
        // above guarantees that it exists.
        item.distance = std::sqrt((call.matrices.front().GetPosition() - camera.position).SqrMagnitude());
        AddItem(item, *call.mesh, call.subMesh, 0, -1, *call.material, features);
    }
    ResolveVariants();
    GatherRepeats();
    // The placements of every instanced item go into the stream once; both passes read them.
    size_t total = 0;
    // Each instanced item gets a slice of one shared stream: batches of 3, 5 and 2 placements
    // start at 0, 3 and 8, for a total of 10.
    size_t firstInstanced = mItems.size();
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        if (mItems[i].placements != nullptr)
        {
            firstInstanced = std::min(firstInstanced, i);
            mItems[i].firstInstance = total;
            total += static_cast<size_t>(mItems[i].instanceCount);
        }
    }
    if (total > 0)
    {
        // The writes below go to the GL_ARRAY_BUFFER binding, so this call has to leave the
        // instance stream bound there.
        mResources.ReserveInstances(total);
        for (size_t i = firstInstanced; i < mItems.size(); ++i)
        {
            const DrawItem& item = mItems[i];
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(item.firstInstance * sizeof(Matrix4x4)),
                            static_cast<GLsizeiptr>(item.instanceCount * sizeof(Matrix4x4)), item.placements);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // From here on mItems must not be reordered or resized: the two index lists point into it.
    SortItems(camera);
}

// Splits the items into two index lists, leaving the items themselves in place. The opaque list
// also drives the shadow pass. In the blended list, instanced batches come after the single draws,
// because BuildItems adds them later.
void GlRenderBackend::SortItems(const CameraRenderInfo& /*camera*/)
{
    mOpaque.clear();
    mTransparent.clear();
    for (uint32_t i = 0; i < mItems.size(); ++i)
    {
        (mItems[i].transparent ? mTransparent : mOpaque).push_back(i);
    }
    // Opaque: by render queue, then ground decals before what they lie on (the ground behind them then fails the
    // depth test instead of being shaded twice), then program and material (fewest state changes), then near to
    // far (hidden pixels fail the depth test before they are shaded). Ties keep the given order.
    std::sort(mOpaque.begin(), mOpaque.end(),
              [this](uint32_t a, uint32_t b)
              {
                  const DrawItem& x = mItems[a];
                  const DrawItem& y = mItems[b];
                  if (x.queue != y.queue)
                      return x.queue < y.queue;
                  const bool xDecal = (x.features & GL_FEATURE_DECAL) != 0;
                  const bool yDecal = (y.features & GL_FEATURE_DECAL) != 0;
                  if (xDecal != yDecal)
                      return xDecal;
                  // The key is compared rather than the address, so the drawing order is the same
                  // in every run.
                  if (x.variant->key != y.variant->key)
                      return x.variant->key < y.variant->key;
                  if (x.materialId != y.materialId)
                      return x.materialId < y.materialId;
                  if (x.distance != y.distance)
                      return x.distance < y.distance;
                  return a < b;
              });
    // Blended: in the order given (the render system sorted them by queue).
}

// Fits an orthographic light view around the area ahead of the camera and stores its matrices. A
// false return leaves the old matrices in place, which does no harm as long as mShadowsActive
// stays false. BuildItems may still switch shadows off afterwards.
bool GlRenderBackend::PlaceShadowMap(const CameraRenderInfo& camera)
{
    mShadowsActive = false;
    if (mShadowLight == nullptr || !GetShadowsEnabled() || mReplaced)
    {
        return false;
    }
    // FindSun picks a shadow light only when its direction has a usable length, so this division
    // is not by zero.
    const Vector3 toward = mShadowLight->direction / std::sqrt(mShadowLight->direction.SqrMagnitude());
    // The shadowed box: the shadow distance around a point half that far ahead of the camera.
    const Matrix4x4& v = camera.worldToCamera;
    // The camera looks along its negative z axis, which is the negated third row of the
    // world-to-view rotation.
    const Vector3 forward = Normalised(Vector3(-v(2, 0), -v(2, 1), -v(2, 2)));
    const float radius = mShadowDistance;
    mShadowCentre = camera.position + forward * (radius * 0.5f);
    // With a distance of 100, the eye sits 200 back towards the sun. The depth range of 0.1 to 400
    // then covers about 200 on either side of the centre, so casters outside the view can still
    // throw shadows into it.
    const Vector3 eye = mShadowCentre - toward * (radius * 2.0f);
    // Looking nearly straight down, the y axis would be almost parallel to the view direction and
    // give no stable sideways axis, so z takes over.
    const Vector3 up = std::fabs(toward.y) > 0.99f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(0.0f, 1.0f, 0.0f);
    // The inverse of the eye's placement maps world to light space; the z flip gives the
    // negative-forward view space that the projection expects.
    const Matrix4x4 lightView =
        Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) * Matrix4x4::LookAt(eye, mShadowCentre, up).Inverse();
    const Matrix4x4 lightProjection = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.1f, radius * 4.0f);
    // Maps clip coordinates from -1..1 to the 0..1 range of texture coordinates and depth: -1
    // becomes 0, 0 becomes 0.5 and 1 stays 1.
    const Matrix4x4 bias =
        Matrix4x4::Translate(Vector3(0.5f, 0.5f, 0.5f)) * Matrix4x4::Scale(Vector3(0.5f, 0.5f, 0.5f));
    mLightViewProj = lightProjection * lightView;
    mShadowMatrix = bias * mLightViewProj;
    // The first two rows of the light's view are its right and up axes in world space.
    mShadowRight = Vector3(lightView(0, 0), lightView(0, 1), lightView(0, 2));
    mShadowUp = Vector3(lightView(1, 0), lightView(1, 1), lightView(1, 2));
    mShadowStrength = std::clamp(mShadowLight->shadowStrength, 0.0f, 1.0f);
    mShadowsActive = true;
    return true;
}

// Writes all per-camera shader inputs in one go. It runs after BuildItems and before the first
// pass, so both passes find this camera's values in the block.
void GlRenderBackend::UploadFrameBlock(const CameraRenderInfo& camera, const RenderEnvironment& environment)
{
    const RenderSettings* settings = environment.settings;
    // Zeroed first, so without render settings the fog entries are 0 and not leftover memory.
    GlFrameBlock block{};
    Put(block.view, camera.worldToCamera);
    Put(block.proj, camera.projection);
    Put(block.shadowMatrix, mShadowMatrix);
    Put(block.lightViewProj, mLightViewProj);
    // Camera axes in world space are the first two rows of the world-to-view rotation.
    const Matrix4x4& v = camera.worldToCamera;
    const Vector3 right = Normalised(Vector3(v(0, 0), v(0, 1), v(0, 2)));
    const Vector3 up = Normalised(Vector3(v(1, 0), v(1, 1), v(1, 2)));
    Put(block.cameraRight, right.x, right.y, right.z);
    Put(block.cameraUp, up.x, up.y, up.z);
    Put(block.lightDir, mSunDirection.x, mSunDirection.y, mSunDirection.z);
    Put(block.lightColor, mSunColor.r, mSunColor.g, mSunColor.b);
    // Without settings a dim grey ambient keeps unlit sides from going fully black.
    const Color ambient =
        settings ? settings->ambientLight * settings->ambientIntensity : Color(0.2f, 0.2f, 0.2f, 1.0f);
    Put(block.ambient, ambient.r, ambient.g, ambient.b);
    if (settings)
    {
        const Color& fog = settings->fogColor;
        Put(block.fogColor, fog.r, fog.g, fog.b, fog.a);
        // The reciprocal spares a division in the shader: fog from 50 to 250 gives 1 / 200 =
        // 0.005. The floor covers start and end distances that are equal or swapped.
        const float span = settings->fogEndDistance - settings->fogStartDistance;
        Put(block.fogParams, settings->fogDensity, settings->fogStartDistance, settings->fogEndDistance,
            1.0f / std::max(span, 1e-4f));
    }
    // A negative exposure becomes 0 and a value that is not finite becomes 1, so NaN does not
    // spread through the picture.
    const float exposure = settings && std::isfinite(settings->exposure) ? std::max(settings->exposure, 0.0f) : 1.0f;
    // The terrain's pixel error in metres over the viewport's pixels per metre: per metre of distance
    // in perspective (projection(1, 1) is 1 / tan(half the vertical view angle)), and the same for
    // the whole view when orthographic (projection(1, 1) is 1 / the orthographic half height).
    const float viewportHeight = camera.pixelRect.height > 0.0f ? camera.pixelRect.height : 720.0f;
    // Example: an error of 2 pixels, projection(1, 1) of 1.732 (a 60 degree view) and 1080 pixels
    // give 4 / 1870.6, about 0.0021 m per metre, so roughly 1.07 m at a distance of 500 m.
    const float groundError =
        camera.projection(1, 1) <= 0.0f ? 0.0f : mTerrainPixelError * 2.0f / (camera.projection(1, 1) * viewportHeight);
    // The bias is a depth in the map's range (4 x the shadow distance deep).
    Put(block.shade, mShadowStrength, exposure, SHADOW_BIAS_METRES / (mShadowDistance * 4.0f), groundError);
    Put(block.shadowRight, mShadowRight.x, mShadowRight.y, mShadowRight.z);
    Put(block.shadowUp, mShadowUp.x, mShadowUp.y, mShadowUp.z);
    glBindBuffer(GL_UNIFORM_BUFFER, mFrameUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(block), &block);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, GL_FRAME_BLOCK_BINDING, mFrameUbo);
}

// Draws the casters as depth into the shadow map. It changes the framebuffer, viewport and
// scissor, so BindTarget has to come after it.
void GlRenderBackend::RenderShadowMap()
{
    glBindFramebuffer(GL_FRAMEBUFFER, mShadowFbo);
    glViewport(0, 0, mShadowMapSize, mShadowMapSize);
    // Both the scissor and the depth mask also govern glClear, so they have to be set before it or
    // part of the map could keep old depths.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Pushes the stored depths away from the light, more so on slanted faces, which keeps lit
    // surfaces from shadowing themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    // A fresh state, so nothing is assumed to be bound from an earlier pass or camera.
    LoopState state;
    DrawItems(EPass::Shadow, state);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Picks the framebuffer and pixel rectangle for the camera and leaves them bound with viewport and
// scissor set. The result has to be handed to FinishTarget, which resolves and copies what was
// drawn into an intermediate buffer.
GlRenderBackend::CameraTarget GlRenderBackend::BindTarget(const CameraRenderInfo& camera, bool multisample)
{
    CameraTarget out;
    out.texture = camera.target ? mResources.TargetOf(*camera.target) : nullptr;
    const int width = out.texture ? out.texture->width : mScreenWidth;
    const int height = out.texture ? out.texture->height : mScreenHeight;
    Rect rect = camera.pixelRect;
    // Written as a negated test so that a NaN size also falls back to the whole target.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f))
    {
        rect = Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    }
    // The rectangle is cut to the target: on a 1920 wide screen, x 1900 with width 200 leaves 20
    // pixels.
    out.x = std::clamp(static_cast<GLint>(std::lround(rect.x)), 0, width);
    out.y = std::clamp(static_cast<GLint>(std::lround(rect.y)), 0, height);
    out.width = std::clamp(static_cast<GLsizei>(std::lround(rect.width)), 0, width - out.x);
    out.height = std::clamp(static_cast<GLsizei>(std::lround(rect.height)), 0, height - out.y);
    if (out.texture)
    {
        // Multisampled textures are drawn through their own framebuffer and resolved into the
        // plain one by FinishTarget.
        out.fbo = out.texture->samples > 1 ? out.texture->msFbo : out.texture->fbo;
    }
    else
    {
        const int samples = multisample ? GlResources::ClampSamples(mScreenSamples) : 1;
        // At full scale without multisampling the camera draws straight to the screen and no copy
        // is needed at the end.
        if (samples > 1 || mRenderScale < 1.0f)
        {
            // Draw into a buffer of the scaled screen size; FinishTarget resolves and stretches it.
            out.screenX = out.x;
            out.screenY = out.y;
            out.screenWidth = out.width;
            out.screenHeight = out.height;
            // The buffer covers the whole scaled screen, not just this camera's part: 1920 x 1080
            // at scale 0.5 gives 960 x 540.
            const int bufferWidth = std::max(1, static_cast<int>(static_cast<float>(mScreenWidth) * mRenderScale));
            const int bufferHeight = std::max(1, static_cast<int>(static_cast<float>(mScreenHeight) * mRenderScale));
            out.screenBuffer = mResources.ScreenBuffer(bufferWidth, bufferHeight, samples);
            out.x = static_cast<GLint>(static_cast<float>(out.x) * mRenderScale);
            out.y = static_cast<GLint>(static_cast<float>(out.y) * mRenderScale);
            out.width = std::clamp(static_cast<GLsizei>(std::lround(static_cast<float>(out.width) * mRenderScale)), 1,
                                   bufferWidth - out.x);
            out.height = std::clamp(static_cast<GLsizei>(std::lround(static_cast<float>(out.height) * mRenderScale)), 1,
                                    bufferHeight - out.y);
            out.fbo = samples > 1 ? out.screenBuffer->msFbo : out.screenBuffer->fbo;
            if (camera.clearFlags == CameraClearFlags::Depth || camera.clearFlags == CameraClearFlags::Nothing)
            {
                // A camera drawing over what is on the screen starts from it.
                glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out.screenBuffer->fbo);
                glBlitFramebuffer(out.screenX, out.screenY, out.screenX + out.screenWidth,
                                  out.screenY + out.screenHeight, out.x, out.y, out.x + out.width, out.y + out.height,
                                  GL_COLOR_BUFFER_BIT, GL_LINEAR);
                // GL does not allow a scaling blit into a multisampled framebuffer, so the picture
                // is scaled into the plain one first and then copied at equal size.
                if (samples > 1)
                {
                    glBindFramebuffer(GL_READ_FRAMEBUFFER, out.screenBuffer->fbo);
                    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out.screenBuffer->msFbo);
                    glBlitFramebuffer(out.x, out.y, out.x + out.width, out.y + out.height, out.x, out.y,
                                      out.x + out.width, out.y + out.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                }
            }
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
    glViewport(out.x, out.y, out.width, out.height);
    // The viewport does not limit glClear; the scissor does, and so keeps the clear inside this
    // camera's rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(out.x, out.y, out.width, out.height);
    return out;
}

void GlRenderBackend::ClearTarget(const CameraRenderInfo& camera, bool skyCoversAll)
{
    // A depth clear has no effect while depth writes are masked off.
    glDepthMask(GL_TRUE);
    if (skyCoversAll)
    {
        // The sky dome reaches every pixel the geometry leaves: the colour need not be cleared first.
        glClear(GL_DEPTH_BUFFER_BIT);
        return;
    }
    // Reached for a skybox camera when the sky is not a dome, is missing or is replaced; the
    // background colour then fills what the sky may not cover.
    switch (camera.clearFlags)
    {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                     camera.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClearFlags::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClearFlags::Nothing:
        break;
    }
}

// Loads a material into the program that is currently in use, so glUseProgram must come first.
// Uniform locations of -1 are ignored by GL, while the tests for optional uniforms below save
// preparing values that nobody reads.
void GlRenderBackend::BindMaterial(const GlVariant& variant, const MaterialState& material)
{
    SetColor(variant.color, material.color);
    if (variant.ownColor >= 0)
    {
        SetColor(variant.ownColor, material.ownColor);
    }
    const Vector4& st = material.mainTexST;
    glUniform4f(variant.mainTexST, st.x, st.y, st.z, st.w);
    glUniform1f(variant.cutoff, material.cutoff);
    if (variant.editorColors >= 0)
    {
        // Five colours of four floats, packed back to back for a single vec4 array upload.
        float colors[20];
        for (int i = 0; i < 5; ++i)
        {
            const Color& c = material.editorColors[i];
            colors[4 * i] = c.r;
            colors[4 * i + 1] = c.g;
            colors[4 * i + 2] = c.b;
            colors[4 * i + 3] = c.a;
        }
        glUniform4fv(variant.editorColors, 5, colors);
    }
    if (variant.focus >= 0)
    {
        glUniform4f(variant.focus, material.focus.x, material.focus.y, material.focus.z, material.focus.w);
    }
    // The low bits of a variant key are its features. They come from the program and not from the
    // material, so a shadow program without the texture bit costs no texture binding here.
    const uint32_t features = variant.key & GL_FEATURE_MASK;
    if ((features & GL_FEATURE_TEXTURE) != 0)
    {
        glActiveTexture(GL_TEXTURE0 + GL_UNIT_MAIN);
        glBindTexture(GL_TEXTURE_2D, mResources.TextureOf(material.mainTexture));
    }
    if ((features & GL_FEATURE_LIGHTMAP) != 0)
    {
        glActiveTexture(GL_TEXTURE0 + GL_UNIT_LIGHTMAP);
        glBindTexture(GL_TEXTURE_2D, mResources.TextureOf(material.lightMap));
    }
    if ((features & GL_FEATURE_TERRAIN) != 0)
    {
        // One layer needs no blending weights, so the control map is bound only from two layers
        // on.
        if (material.layers > 1)
        {
            glActiveTexture(GL_TEXTURE0 + GL_UNIT_CONTROL);
            glBindTexture(GL_TEXTURE_2D, mResources.TextureOf(material.control));
        }
        for (int i = 0; i < material.layers; ++i)
        {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + GL_UNIT_SPLAT0 + i));
            glBindTexture(GL_TEXTURE_2D, mResources.TextureOf(material.splats[i]));
        }
        glUniform4fv(variant.splatST, 4, material.splatST);
    }
    // Other code here binds textures assuming unit 0 is active, so it is restored.
    glActiveTexture(GL_TEXTURE0);
}

// Switches between opaque and blended drawing and skips the GL calls when nothing changes. That
// works only while state.blending matches the real GL state, so code that changes blending or
// depth writes directly has to restore them.
void GlRenderBackend::SetBlending(LoopState& state, bool blend)
{
    if (blend == state.blending)
    {
        return;
    }
    state.blending = blend;
    if (blend)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Blended surfaces still test against depth but do not write it, so they do not hide other
        // blended surfaces drawn later.
        glDepthMask(GL_FALSE);
    }
    else
    {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

// Sends one item with the program, material and vertex array already bound. Plain items take their
// matrix from a uniform; instanced ones read theirs from the shared stream and may need several
// calls.
void GlRenderBackend::IssueDraw(const DrawItem& item, const GlVariant& variant, EPass pass)
{
    GlDrawStats& stats = mCameraStats;
    const auto* indices = reinterpret_cast<const void*>(item.offset);
    if (item.placements == nullptr)
    {
        glUniformMatrix4fv(variant.model, 1, GL_FALSE, item.model->elements);
        if (item.bones != nullptr && variant.bones >= 0)
        {
            // The shader's bone array has a fixed size, so surplus matrices are cut off rather
            // than written past it.
            const auto count = static_cast<GLsizei>(std::min<size_t>(item.bones->size(), GL_MAX_SKIN_BONES));
            glUniformMatrix4fv(variant.bones, count, GL_FALSE, item.bones->front().elements);
        }
        glDrawElementsBaseVertex(item.mode, item.count, GL_UNSIGNED_INT, const_cast<void*>(indices), item.baseVertex);
        (pass == EPass::Shadow ? stats.shadowDraws : stats.draws) += 1;
        (pass == EPass::Shadow ? stats.shadowTriangles : stats.triangles) += TrianglesOf(item.mode, item.count, 1);
        return;
    }
    // glVertexAttribPointer records the buffer bound at that moment, so the stream has to be bound
    // before the pointers are set.
    glBindBuffer(GL_ARRAY_BUFFER, mResources.InstanceStream());
    // A batch of 10000 goes out as 4096, 4096 and 1808 instances, and counts as three draws in the
    // statistics.
    for (size_t first = 0; first < static_cast<size_t>(item.instanceCount); first += INSTANCE_CHUNK)
    {
        const size_t count = std::min(INSTANCE_CHUNK, static_cast<size_t>(item.instanceCount) - first);
        const size_t byteOffset = (item.firstInstance + first) * sizeof(Matrix4x4);
        // GL 3.3 has no base-instance argument, so the start is set by moving the pointers. The
        // four matrix columns use attributes 5 to 8, and for a first instance of 10 they begin at
        // bytes 640, 656, 672 and 688.
        for (GLuint column = 0; column < 4; ++column)
        {
            glVertexAttribPointer(5 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                                  reinterpret_cast<const void*>(byteOffset + column * 4 * sizeof(float)));
        }
        glDrawElementsInstancedBaseVertex(item.mode, item.count, GL_UNSIGNED_INT, const_cast<void*>(indices),
                                          static_cast<GLsizei>(count), item.baseVertex);
        (pass == EPass::Shadow ? stats.shadowDraws : stats.draws) += 1;
        (pass == EPass::Shadow ? stats.shadowTriangles : stats.triangles) +=
            TrianglesOf(item.mode, item.count, static_cast<int>(count));
    }
}

// Tells whether the next item can share a multi-draw call with the first. Index range and base
// vertex may differ because the call takes them per part; everything set through uniforms or
// bindings must match. The caller has already made sure that the first item is neither instanced
// nor skinned.
bool GlRenderBackend::Joins(const DrawItem& first, const DrawItem& next, const GlVariant& variant, EPass pass)
{
    // In the shadow pass an item that casts nothing yields null here, which ends the run.
    const GlVariant* nextVariant = pass == EPass::Shadow ? (next.casts ? next.shadowVariant : nullptr) : next.variant;
    return nextVariant == &variant && next.material == first.material && next.mesh == first.mesh &&
           next.mode == first.mode && next.placements == nullptr && next.bones == nullptr &&
           next.transparent == first.transparent && next.lightmap == first.lightmap &&
           next.lightmapST == first.lightmapST &&
           (next.model == first.model ||
            std::equal(std::begin(next.model->elements), std::end(next.model->elements), first.model->elements));
}

// Walks one sorted list and issues its draws, touching GL state only where it differs from the
// previous item. The shadow pass uses the opaque order with the shadow variants, and skips items
// that do not cast or have no shadow program.
void GlRenderBackend::DrawItems(EPass pass, LoopState& state)
{
    const std::vector<uint32_t>& order = pass == EPass::Transparent ? mTransparent : mOpaque;
    for (size_t at = 0; at < order.size(); ++at)
    {
        const DrawItem& item = mItems[order[at]];
        const GlVariant* variant = pass == EPass::Shadow ? item.shadowVariant : item.variant;
        if (pass == EPass::Shadow && (!item.casts || variant == nullptr))
        {
            continue;
        }
        // Uniforms belong to a program object, so after a switch the material has to be sent again
        // even if it is the same one.
        if (variant != state.variant)
        {
            glUseProgram(variant->program.Id());
            state.variant = variant;
            state.material = nullptr;
            ++mCameraStats.programChanges;
        }
        if (item.material != state.material)
        {
            BindMaterial(*variant, *item.material);
            state.material = item.material;
        }
        if (pass != EPass::Shadow)
        {
            SetBlending(state, item.transparent);
            // Matches only variants that read the scene light map from a texture; those with the
            // texels in vertex colours carry both bits.
            if ((variant->key & (GL_FEATURE_SCENE_LIGHTMAP | GL_FEATURE_VERTEX_LIGHTMAP)) == GL_FEATURE_SCENE_LIGHTMAP)
            {
                if (item.lightmap != state.lightmap)
                {
                    glActiveTexture(GL_TEXTURE0 + GL_UNIT_LIGHTMAP);
                    glBindTexture(GL_TEXTURE_2D, item.lightmap);
                    glActiveTexture(GL_TEXTURE0);
                    state.lightmap = item.lightmap;
                }
                const Vector4& st = item.lightmapST;
                glUniform4f(variant->lightmapST, st.x, st.y, st.z, st.w);
            }
        }
        if (item.mesh->vao != state.vao)
        {
            glBindVertexArray(item.mesh->vao);
            state.vao = item.mesh->vao;
        }
        // Plain items that follow in the same state (terrain patches, cells of one mesh) go out as one call: the
        // rasteriser checks its state once for them all.
        size_t end = at + 1;
        // Only neighbours in the sorted order are joined, so joining does not change the order of
        // blended items.
        if (item.placements == nullptr && item.bones == nullptr)
        {
            while (end < order.size() && Joins(item, mItems[order[end]], *variant, pass))
            {
                ++end;
            }
        }
        if (end == at + 1)
        {
            IssueDraw(item, *variant, pass);
            continue;
        }
        IssueJoined(std::span<const uint32_t>(order).subspan(at, end - at), *variant, pass);
        // The loop's own increment then moves on to the first item after the run.
        at = end - 1;
    }
}

// Draws a run of at least two items that Joins accepted, using one glMultiDrawElementsBaseVertex
// call. The three arrays are members, so their memory is reused between calls.
void GlRenderBackend::IssueJoined(std::span<const uint32_t> run, const GlVariant& variant, EPass pass)
{
    mJoinedCounts.clear();
    mJoinedOffsets.clear();
    mJoinedBaseVertices.clear();
    long long triangles = 0;
    for (uint32_t index : run)
    {
        const DrawItem& item = mItems[index];
        mJoinedCounts.push_back(item.count);
        mJoinedOffsets.push_back(reinterpret_cast<const void*>(item.offset));
        mJoinedBaseVertices.push_back(item.baseVertex);
        triangles += TrianglesOf(item.mode, item.count, 1);
    }
    const DrawItem& first = mItems[run.front()];
    // Joins requires equal matrices, so the first item's matrix holds for the whole run.
    glUniformMatrix4fv(variant.model, 1, GL_FALSE, first.model->elements);
    glMultiDrawElementsBaseVertex(first.mode, mJoinedCounts.data(), GL_UNSIGNED_INT, mJoinedOffsets.data(),
                                  static_cast<GLsizei>(run.size()), mJoinedBaseVertices.data());
    GlDrawStats& stats = mCameraStats;
    (pass == EPass::Shadow ? stats.shadowDraws : stats.draws) += 1;
    (pass == EPass::Shadow ? stats.shadowTriangles : stats.triangles) += triangles;
}

// Builds the dome once: 13 rings of 33 points make 429 vertices, and 12 bands of 32 quads make
// 2304 indices. The points are unit directions, not positions in the scene.
void GlRenderBackend::MakeSkyDome()
{
    // Rings of directions from straight down to straight up, closest around the horizon where the gradient bends.
    const float elevations[] = {-90.0f, -30.0f, -12.0f, -4.0f, 0.0f, 2.0f, 5.0f, 10.0f, 18.0f, 30.0f, 45.0f, 65.0f, 90.0f};
    constexpr int SEGMENTS = 32;
    constexpr float DEGREES = 3.14159265f / 180.0f;
    std::vector<float> directions;
    for (float elevation : elevations)
    {
        // The loop includes the last step, so each ring ends with a copy of its first point and
        // the dome closes without wrapping indices.
        for (int i = 0; i <= SEGMENTS; ++i)
        {
            const float azimuth = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(SEGMENTS);
            const float c = std::cos(elevation * DEGREES);
            directions.insert(directions.end(),
                              {c * std::sin(azimuth), std::sin(elevation * DEGREES), c * std::cos(azimuth)});
        }
    }
    std::vector<GLuint> indices;
    const GLuint row = SEGMENTS + 1;
    for (GLuint ring = 0; ring + 1 < std::size(elevations); ++ring)
    {
        for (GLuint i = 0; i < SEGMENTS; ++i)
        {
            // The first corner of a quad, with the ring above one row further on. For ring 0 and
            // segment 0 the triangles are 0, 33, 1 and 1, 33, 34.
            const GLuint a = ring * row + i;
            indices.insert(indices.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
        }
    }
    mSkyIndexCount = static_cast<GLsizei>(indices.size());
    glGenVertexArrays(1, &mSkyVao);
    glGenBuffers(1, &mSkyVbo);
    glGenBuffers(1, &mSkyIbo);
    glBindVertexArray(mSkyVao);
    glBindBuffer(GL_ARRAY_BUFFER, mSkyVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(directions.size() * sizeof(float)), directions.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mSkyIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    // The vertex array remembers its index buffer, so it is unbound while that buffer is still
    // attached. The array buffer binding is not part of it and is cleared separately.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// RenderCamera uses this answer to skip the colour clear and DrawSky uses it to choose the
// geometry, so both have to ask the same function.
bool GlRenderBackend::DomeSky(const CameraRenderInfo& camera, const Material& sky)
{
    // Orthographic views see no dome: their sky is shaded per pixel along their one view direction. Textured skies
    // are read per pixel too.
    return !camera.orthographic && !sky.GetTexture("_Tex") && !sky.GetTexture("_MainTex");
}

// Fills the pixels that the opaque pass left at the far plane. It binds its own program and vertex
// array behind LoopState's back, so the caller must reset that state afterwards.
void GlRenderBackend::DrawSky(const CameraRenderInfo& camera, const Material& sky, bool toneMapping)
{
    auto texture = sky.GetTexture("_Tex");
    if (!texture)
    {
        texture = sky.GetTexture("_MainTex");
    }
    const bool dome = DomeSky(camera, sky);
    GlProgram* program = mShaders.Sky(texture != nullptr, toneMapping, dome);
    if (program == nullptr)
    {
        return;
    }
    glUseProgram(program->Id());
    if (!dome)
    {
        // The full-screen triangle has no directions of its own; the inverse matrix lets the
        // shader turn a screen position into a view direction.
        const Matrix4x4 inverse = (camera.projection * camera.worldToCamera).Inverse();
        glUniformMatrix4fv(program->Uniform("uInverseViewProj"), 1, GL_FALSE, inverse.elements);
    }
    // Colours fall back in steps: "_SkyTint", then "_Tint", then a fixed blue.
    const Color top = PropertyColor(sky, "_SkyTint", PropertyColor(sky, "_Tint", Color(0.35f, 0.55f, 0.85f, 1.0f)));
    const Color ground = PropertyColor(sky, "_GroundColor", Color(0.37f, 0.35f, 0.34f, 1.0f));
    // Without its own property the horizon is the top colour moved 60% towards white: the default
    // blue (0.35, 0.55, 0.85) becomes (0.74, 0.82, 0.94).
    const Color horizon = PropertyColor(sky, "_HorizonColor", Color::Lerp(top, Color::White(), 0.6f));
    SetColor(program->Uniform("uSkyTop"), top);
    SetColor(program->Uniform("uSkyHorizon"), horizon);
    SetColor(program->Uniform("uSkyGround"), ground);
    if (texture)
    {
        glActiveTexture(GL_TEXTURE0 + GL_UNIT_MAIN);
        glBindTexture(GL_TEXTURE_2D, mResources.TextureOf(texture.get()));
    }
    // Drawn after the opaque geometry at the far plane: only pixels nothing covered are shaded.
    glDepthMask(GL_FALSE);
    // Less-or-equal is needed because the cleared depth equals the far plane, where a strict test
    // would reject the sky.
    glDepthFunc(GL_LEQUAL);
    if (dome)
    {
        glBindVertexArray(mSkyVao);
        glDrawElements(GL_TRIANGLES, mSkyIndexCount, GL_UNSIGNED_INT, nullptr);
    }
    else
    {
        glBindVertexArray(mEmptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glDepthMask(GL_TRUE);
}

// Draws each particle group as instanced quads, last and in the given order. The state is updated
// with what is bound here so that SetBlending and any later draw see the truth.
void GlRenderBackend::DrawParticles(const RenderEnvironment& environment, LoopState& state)
{
    for (const ParticleDrawCall& particles : environment.particles)
    {
        const size_t count = particles.positionsAndSizes.size();
        if (particles.material == nullptr || count == 0)
        {
            continue;
        }
        mParticleData.resize(count * PARTICLE_FLOATS);
        for (size_t i = 0; i < count; ++i)
        {
            float* p = &mParticleData[i * PARTICLE_FLOATS];
            const Vector4& centre = particles.positionsAndSizes[i];
            // The colour and rotation lists may be shorter than the position list; missing entries
            // mean white and no rotation.
            const Color c = i < particles.colors.size() ? particles.colors[i] : Color::White();
            p[0] = centre.x;
            p[1] = centre.y;
            p[2] = centre.z;
            p[3] = centre.w;
            p[4] = c.r;
            p[5] = c.g;
            p[6] = c.b;
            p[7] = c.a;
            p[8] = i < particles.rotations.size() ? particles.rotations[i] : 0.0f;
        }
        const MaterialState& material = mResources.MaterialOf(*particles.material, mFrame);
        GlVariantKey key;
        key.features = material.features;
        key.fogMode = (material.features & GL_FEATURE_FOG) != 0 ? mFogMode : 0;
        key.toneMapping = mToneMapping;
        GlVariant* variant = mShaders.Particles(key);
        if (variant == nullptr)
        {
            continue;
        }
        glBindBuffer(GL_ARRAY_BUFFER, mParticleVbo);
        const size_t bytes = mParticleData.size() * sizeof(float);
        // Capacity at least doubles when it grows, so slowly rising counts do not resize often:
        // 100 particles need 3600 bytes, and 110 then raise it to 7200 although 3960 would do.
        if (bytes > mParticleCapacity)
        {
            mParticleCapacity = std::max(bytes, mParticleCapacity * 2);
        }
        // New storage is requested for each group, so the driver need not wait for earlier draws
        // that still read the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mParticleCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), mParticleData.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(variant->program.Id());
        state.variant = variant;
        ++mCameraStats.programChanges;
        BindMaterial(*variant, material);
        state.material = &material;
        // The unit could still hold an earlier draw's texture, so plain white takes its place for
        // untextured particles.
        if ((key.features & GL_FEATURE_TEXTURE) == 0)
        {
            glActiveTexture(GL_TEXTURE0 + GL_UNIT_MAIN);
            glBindTexture(GL_TEXTURE_2D, mResources.WhiteTexture());
        }
        // Particles are blended whether or not their material carries the transparent bit.
        SetBlending(state, true);
        glBindVertexArray(mParticleVao);
        state.vao = mParticleVao;
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(count));
        ++mCameraStats.draws;
        mCameraStats.triangles += static_cast<long long>(count) * 2;
    }
}

// Completes what BindTarget began: resolves multisampled pixels, copies the intermediate buffer to
// the screen and refreshes mipmaps. The steps run in that order because each reads the result of
// the one before.
void GlRenderBackend::FinishTarget(const CameraRenderInfo& camera, const CameraTarget& target)
{
    // Blits are cut by the scissor too, and the camera's rectangle may not fit the destination's
    // coordinates.
    glDisable(GL_SCISSOR_TEST);
    if (target.texture && target.texture->samples > 1)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.texture->msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.texture->fbo);
        glBlitFramebuffer(0, 0, target.texture->width, target.texture->height, 0, 0, target.texture->width,
                          target.texture->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (target.screenBuffer)
    {
        GlResources::GlTarget& buffer = *target.screenBuffer;
        // Resolving needs equal source and destination sizes, so any stretching is left to the
        // second blit.
        if (buffer.samples > 1)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, buffer.msFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, buffer.fbo);
            glBlitFramebuffer(target.x, target.y, target.x + target.width, target.y + target.height, target.x, target.y,
                              target.x + target.width, target.y + target.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        // Only this camera's rectangle: other cameras may have drawn the rest of the screen.
        const bool scaled = target.width != target.screenWidth || target.height != target.screenHeight;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, buffer.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(target.x, target.y, target.x + target.width, target.y + target.height, target.screenX,
                          target.screenY, target.screenX + target.screenWidth, target.screenY + target.screenHeight,
                          GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    }
    // Comes after the resolve, so the smaller levels are made from the finished picture.
    if (target.texture && camera.target->GetDescriptor().useMipMap)
    {
        glBindTexture(GL_TEXTURE_2D, target.texture->color);
        glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Renders one camera from start to finish. The caller's spans and environment have to stay valid
// for the whole call because the items point into them.
void GlRenderBackend::RenderCamera(const CameraRenderInfo& camera, std::span<const DrawCall> draws,
                                   std::span<const InstancedDrawCall> instanced, const RenderEnvironment& environment)
{
    mCameraStats = GlDrawStats{};
    const RenderSettings* settings = environment.settings;
    // These three members are read by the steps below, so they have to be set before any of those
    // run.
    mReplaced = !camera.replacementShader.empty();
    mFogMode = settings && settings->fog ? static_cast<int>(settings->fogMode) : 0;
    mToneMapping = settings != nullptr && settings->toneMapping;

    FindSun(environment);
    PlaceShadowMap(camera);
    BuildItems(camera, draws, instanced, environment);
    // Follows BuildItems but precedes the drawing, and it rewrites the shared buffer, so a second
    // camera must not upload between these passes.
    UploadFrameBlock(camera, environment);

    glDisable(GL_CULL_FACE); // winding differs between generated meshes; both faces are drawn
    if (mShadowsActive)
    {
        RenderShadowMap();
    }
    glActiveTexture(GL_TEXTURE0 + GL_UNIT_SHADOW);
    // Set once per camera after the shadow pass has filled the map, since all receivers read the
    // same one.
    glBindTexture(GL_TEXTURE_2D, mShadowsActive ? mShadowMap : 0);
    glActiveTexture(GL_TEXTURE0);

    const Material* sky = settings && settings->skybox ? settings->skybox.get() : nullptr;
    const bool drawSky = camera.clearFlags == CameraClearFlags::Skybox && sky != nullptr && !mReplaced;
    const CameraTarget target = BindTarget(camera, environment.postProcess.multisample);
    ClearTarget(camera, drawSky && DomeSky(camera, *sky));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);

    LoopState state;
    DrawItems(EPass::Opaque, state);
    if (drawSky)
    {
        // The sky has to be drawn unblended, whatever the last opaque item left behind.
        SetBlending(state, false);
        DrawSky(camera, *sky, mToneMapping);
        // DrawSky changed the program and the vertex array, so the remembered bindings no longer
        // hold and the next item must set everything again.
        state = LoopState{};
    }
    DrawItems(EPass::Transparent, state);
    if (!mReplaced)
    {
        DrawParticles(environment, state);
    }

    // Leaves neutral state for Blit, the interface pass and the next camera. Depth writes have to
    // be on again, or the next depth clear would do nothing.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    FinishTarget(camera, target);

    // Totals are added up over the cameras of a frame until EndFrame publishes them.
    mFrameSoFar.draws += mCameraStats.draws;
    mFrameSoFar.shadowDraws += mCameraStats.shadowDraws;
    mFrameSoFar.triangles += mCameraStats.triangles;
    mFrameSoFar.shadowTriangles += mCameraStats.shadowTriangles;
    mFrameSoFar.programChanges += mCameraStats.programChanges;
}

// Copies a texture, or the screen when source is null, into a render texture, or to the screen
// when destination is null. A material contributes only its "_Color" as a tint.
void GlRenderBackend::Blit(const Texture* source, RenderTexture* destination, const Material* material)
{
    // Reading and writing the same texture in one draw is undefined in GL, so the request is
    // refused.
    if (source && source == destination)
    {
        Log::Warning("Blit: source and destination are the same render texture; nothing copied");
        return;
    }
    GlResources::GlTarget* target = destination ? mResources.TargetOf(*destination) : nullptr;
    // This is the single-sampled framebuffer, the same one FinishTarget resolves into and
    // ReadPixels reads.
    const GLuint fbo = target ? target->fbo : 0;
    const int width = target ? target->width : mScreenWidth;
    const int height = target ? target->height : mScreenHeight;
    if (!source)
    {
        // The screen cannot be sampled; copy it with a framebuffer blit.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, mScreenWidth, mScreenHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(mBlit.Id());
    glUniform1i(mBlit.Uniform("uSource"), 0);
    // White leaves the source colours unchanged when there is no material or it has no "_Color".
    SetColor(mBlit.Uniform("uTint"), material ? PropertyColor(*material, "_Color", Color::White()) : Color::White());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mResources.TextureOf(source));
    glBindVertexArray(mEmptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns width x height colours, row by row starting at y. Parts of the rectangle that lie
// outside the source stay transparent black, so the size of the result depends only on the
// arguments.
std::vector<Color> GlRenderBackend::ReadPixels(const RenderTexture* source, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        return {};
    }
    std::vector<Color> result(static_cast<size_t>(width) * static_cast<size_t>(height), Color(0, 0, 0, 0));
    GlResources::GlTarget* target = source ? mResources.TargetOf(*source) : nullptr;
    const int sourceWidth = target ? target->width : mScreenWidth;
    const int sourceHeight = target ? target->height : mScreenHeight;
    // Only the overlap with the source is read. With x = -2 and width 4, columns 0 and 1 are
    // fetched and end up in result columns 2 and 3.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + width, sourceWidth);
    const int y1 = std::min(y + height, sourceHeight);
    if (x1 <= x0 || y1 <= y0)
    {
        return result;
    }
    // Multisampled framebuffers cannot be read directly, so a render texture is read through its
    // plain one, which holds what FinishTarget resolved.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target ? target->fbo : 0);
    glReadBuffer(target ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<float> pixels(static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0) * 4);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (int row = y0; row < y1; ++row)
    {
        for (int column = x0; column < x1; ++column)
        {
            // The read block is packed to the overlap's width, while the result uses the requested
            // width, hence the two different index sums.
            const float* p = &pixels[(static_cast<size_t>(row - y0) * static_cast<size_t>(x1 - x0) +
                                      static_cast<size_t>(column - x0)) *
                                     4];
            result[static_cast<size_t>(row - y) * static_cast<size_t>(width) + static_cast<size_t>(column - x)] =
                Color(p[0], p[1], p[2], p[3]);
        }
    }
    return result;
}

// Call once per frame, after its last camera. It publishes the frame's statistics, advances the
// frame number used to age materials, and then presents.
void GlRenderBackend::EndFrame()
{
    mFrameStats = mFrameSoFar;
    mFrameSoFar = GlDrawStats{};
    ++mFrame;
    // The sweep runs on every 600th frame only: a state last used in frame 700 is looked at in
    // frame 1200, when it is 500 frames old, and again in 1800. It is done here because draw items
    // hold raw pointers to these states during a camera render.
    if (mFrame % MATERIAL_IDLE_FRAMES == 0)
    {
        mResources.DropUnusedMaterials(mFrame, MATERIAL_IDLE_FRAMES);
    }
    if (mPresent)
    {
        mPresent();
    }
}

// Draws the interface list over a render texture, or over the screen when target is null. The pass
// is created on first use; if that fails, the call logs and draws nothing, and the next call tries
// again.
void GlRenderBackend::RenderUi(const UiDrawList& list, RenderTexture* target)
{
    if (!mUiPass)
    {
        auto pass = GlUiPass::Create();
        if (!pass)
        {
            Log::Error("interface pass unavailable: " + pass.Error());
            return;
        }
        mUiPass = std::move(pass).Value();
    }
    GLuint framebuffer = 0;
    int width = mScreenWidth;
    int height = mScreenHeight;
    if (target != nullptr)
    {
        const GlResources::GlTarget* gl = mResources.TargetOf(*target);
        framebuffer = gl->fbo;
        width = gl->width;
        height = gl->height;
    }
    // The lookup is passed as a function, so the interface pass shares this backend's textures
    // without owning any.
    mUiPass->Draw(list, framebuffer, width, height, [this](const Texture* texture) { return mResources.TextureOf(texture); });
}

} // namespace korveld::engine
