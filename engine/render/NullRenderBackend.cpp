/*
 * Stands in for a graphics device by recording camera renders, draws, blits and interface passes
 * instead of drawing them. Each target, with the screen under key 0, has a TargetFill holding one
 * colour and the interface passes drawn over it. RenderCamera, Blit and CreateRenderTexture reset
 * that colour through Clear, and RenderUi appends passes. ReadPixels answers from the colour alone
 * or, when there are passes, from a picture that RasterOf draws on demand and caches. The records
 * and the fills are separate, so ClearRecords leaves what a target reads back as untouched.
 */
#include "engine/render/NullRenderBackend.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/render/UiRasterizer.h"

#include <algorithm>

namespace korveld::engine
{

void NullRenderBackend::UploadMesh(const Mesh& mesh)
{
    // A new id starts at 0 in the map, so its first upload counts as 1.
    ++mMeshUploads[mesh.GetInstanceId()];
}

void NullRenderBackend::UploadTexture(const Texture2D& texture)
{
    ++mTextureUploads[texture.GetInstanceId()];
}

void NullRenderBackend::CreateRenderTexture(const RenderTexture& texture)
{
    Clear(FillOf(&texture), Color::Clear());
}

void NullRenderBackend::ReleaseMesh(std::uint64_t meshId)
{
    // Dropping the entry, not just zeroing it, matters because GetLiveMeshCount is the number of
    // keys; an upload after this counts from 1 again.
    mMeshUploads.erase(meshId);
}

void NullRenderBackend::ReleaseTexture(std::uint64_t textureId)
{
    mTextureUploads.erase(textureId);
    // The fill goes with the texture, so any TargetFill reference held for this id ends here.
    mFills.erase(textureId);
}

// Finds or creates the target's state and refreshes its size on each call, so a resized screen or
// texture is picked up at the next use. The reference survives later insertions because std::map
// does not move its elements; RasterOf relies on that when it looks up nested targets while
// holding one.
NullRenderBackend::TargetFill& NullRenderBackend::FillOf(const RenderTexture* target)
{
    const std::uint64_t key = target != nullptr ? target->GetInstanceId() : 0;
    TargetFill& fill = mFills[key];
    if (target != nullptr)
    {
        fill.width = target->GetWidth();
        fill.height = target->GetHeight();
    }
    else
    {
        fill.width = Screen::Get().GetWidth();
        fill.height = Screen::Get().GetHeight();
    }
    return fill;
}

namespace
{

/// Triangles a plain draw covers: its slice of the sub-mesh's index list.
long long TrianglesOf(const DrawCall& call)
{
    if (call.mesh == nullptr || call.mesh->GetTopology(call.subMesh) != MeshTopology::Triangles)
    {
        return 0;
    }
    const long long total = static_cast<long long>(call.mesh->GetIndices(call.subMesh).size());
    const long long start = std::clamp(static_cast<long long>(call.indexStart), 0LL, total);
    const long long count = call.indexCount < 0 ? total - start : std::min<long long>(call.indexCount, total - start);
    return count / 3;
}

} // namespace

void NullRenderBackend::RenderCamera(const CameraRenderInfo& camera, std::span<const DrawCall> draws,
                                     std::span<const InstancedDrawCall> instanced, const RenderEnvironment& environment)
{
    // The position this render's record takes once it is pushed below; its draws store it to point
    // back at the record.
    const int index = static_cast<int>(mCameraRenders.size());
    TargetFill& fill = FillOf(camera.target);
    // With other clear flags, or a skybox to show, the fill keeps its earlier colour and interface
    // passes, so a camera layered over another one does not wipe it.
    if (camera.clearFlags == CameraClearFlags::SolidColor ||
        (camera.clearFlags == CameraClearFlags::Skybox &&
         (environment.settings == nullptr || !environment.settings->skybox)))
    {
        Clear(fill, camera.backgroundColor);
    }

    CameraRender record;
    record.camera = camera;
    record.targetId = camera.target != nullptr ? camera.target->GetInstanceId() : 0;
    record.targetWidth = fill.width;
    record.targetHeight = fill.height;
    record.drawCount = static_cast<int>(draws.size());
    // The queue holds every camera's instanced draws: only those this camera draws count.
    auto drawnHere = [&camera](const InstancedDrawCall& call)
    {
        // Camera id 0 on a call means every camera. The layer range is tested before the shift,
        // since shifting a 32-bit value by 32 or more, or by a negative amount, is undefined.
        // Layer 5 tests bit value 32, so a culling mask of 33 (layers 0 and 5) lets it through.
        return (call.cameraId == 0 || call.cameraId == camera.cameraId) && call.layer >= 0 && call.layer < 32 &&
               (static_cast<unsigned>(camera.cullingMask) & (1u << static_cast<unsigned>(call.layer))) != 0;
    };
    record.instancedDrawCount = static_cast<int>(std::count_if(instanced.begin(), instanced.end(), drawnHere));
    for (const ParticleDrawCall& particles : environment.particles)
    {
        record.particleCount += static_cast<int>(particles.positionsAndSizes.size());
    }
    record.environment = environment;
    record.frame = mFrame;
    for (const DrawCall& call : draws)
    {
        record.triangleCount += TrianglesOf(call);
    }
    for (const InstancedDrawCall& call : instanced)
    {
        if (drawnHere(call) && call.mesh != nullptr)
        {
            // Instances multiply the count: 36 indices with 10 matrices add 120 triangles.
            // Widening to long long first keeps large products from overflowing int.
            record.triangleCount += static_cast<long long>(call.mesh->GetIndices(call.subMesh).size() / 3) *
                                    static_cast<long long>(call.matrices.size());
        }
    }
    mCameraRenders.push_back(std::move(record));

    for (const DrawCall& call : draws)
    {
        Draw draw;
        draw.cameraRender = index;
        draw.cameraId = camera.cameraId;
        draw.cameraName = camera.cameraName;
        draw.meshId = call.mesh != nullptr ? call.mesh->GetInstanceId() : 0;
        draw.meshName = call.mesh != nullptr ? call.mesh->GetName() : std::string();
        draw.subMesh = call.subMesh;
        draw.materialId = call.material != nullptr ? call.material->GetInstanceId() : 0;
        draw.materialName = call.material != nullptr ? call.material->GetName() : std::string();
        draw.matrix = call.localToWorld;
        draw.rendererId = call.rendererId;
        draw.layer = call.layer;
        draw.lightmapIndex = call.lightmapIndex;
        draw.boneCount = static_cast<int>(call.boneMatrices.size());
        draw.triangleCount = TrianglesOf(call);
        mDraws.push_back(std::move(draw));
    }
    for (const InstancedDrawCall& call : instanced)
    {
        if (!drawnHere(call))
        {
            continue;
        }
        Draw draw;
        draw.cameraRender = index;
        draw.cameraId = camera.cameraId;
        draw.cameraName = camera.cameraName;
        draw.meshId = call.mesh != nullptr ? call.mesh->GetInstanceId() : 0;
        draw.meshName = call.mesh != nullptr ? call.mesh->GetName() : std::string();
        draw.subMesh = call.subMesh;
        draw.materialId = call.material != nullptr ? call.material->GetInstanceId() : 0;
        draw.materialName = call.material != nullptr ? call.material->GetName() : std::string();
        // front() on an empty list is undefined, so a call without instances records the identity
        // and an instance count of 0.
        draw.matrix = call.matrices.empty() ? Matrix4x4::Identity() : call.matrices.front();
        draw.instanced = true;
        draw.instanceCount = static_cast<int>(call.matrices.size());
        draw.layer = call.layer;
        mDraws.push_back(std::move(draw));
    }
}

void NullRenderBackend::Blit(const Texture* source, RenderTexture* destination, const Material* material)
{
    BlitRecord record;
    record.sourceId = source != nullptr ? source->GetInstanceId() : 0;
    record.destinationId = destination != nullptr ? destination->GetInstanceId() : 0;
    record.materialName = material != nullptr ? material->GetName() : std::string();
    mBlits.push_back(record);

    Color color = Color::Clear();
    // A null source is the screen, as in the record above. For render targets only the fill colour
    // is taken, not the interface passes drawn over it.
    if (source == nullptr)
    {
        color = FillOf(nullptr).color;
    }
    else if (const auto* sourceTarget = dynamic_cast<const RenderTexture*>(source))
    {
        color = FillOf(sourceTarget).color;
    }
    else if (const auto* sourceTexture = dynamic_cast<const Texture2D*>(source))
    {
        // A 2D texture stands in by its first pixel: enough for blank and single-colour images.
        color = sourceTexture->IsReadable() ? sourceTexture->GetPixel(0, 0) : Color::Clear();
    }
    // The colour was copied out beforehand, so source and destination may be the same target.
    // Clearing also drops the destination's interface passes, because the blit covers them.
    Clear(FillOf(destination), color);
}

// Returns width x height pixels row by row, so with width 4 the pixel at row 1, column 2 is entry
// 6. The rectangle may reach past the target: pixels outside it keep Color::Clear(), and an empty
// rectangle gives an empty list.
std::vector<Color> NullRenderBackend::ReadPixels(const RenderTexture* source, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        return {};
    }
    TargetFill& fill = FillOf(source);
    // Without interface passes the whole target is one colour, so no picture is built.
    const std::vector<Color>* raster = fill.ui.empty() ? nullptr : &RasterOf(fill, 0);
    std::vector<Color> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color::Clear());
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            const int px = x + column;
            const int py = y + row;
            if (px >= 0 && py >= 0 && px < fill.width && py < fill.height)
            {
                pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(column)] =
                    raster != nullptr ? (*raster)[static_cast<std::size_t>(py) * static_cast<std::size_t>(fill.width) +
                                                  static_cast<std::size_t>(px)]
                                      : fill.color;
            }
        }
    }
    return pixels;
}

// Matches by name, so draws of several cameras sharing a name come back together, as copies that
// outlive ClearRecords.
std::vector<NullRenderBackend::Draw> NullRenderBackend::GetDrawsOfCamera(const std::string& cameraName) const
{
    std::vector<Draw> out;
    for (const Draw& draw : mDraws)
    {
        if (draw.cameraName == cameraName)
        {
            out.push_back(draw);
        }
    }
    return out;
}

std::vector<std::string> NullRenderBackend::GetCameraOrder() const
{
    std::vector<std::string> names;
    names.reserve(mCameraRenders.size());
    for (const CameraRender& render : mCameraRenders)
    {
        names.push_back(render.camera.cameraName);
    }
    return names;
}

int NullRenderBackend::GetMeshUploadCount(std::uint64_t meshId) const
{
    // find leaves the map alone, where operator[] would add an entry and raise the live mesh
    // count.
    auto it = mMeshUploads.find(meshId);
    return it != mMeshUploads.end() ? it->second : 0;
}

int NullRenderBackend::GetTextureUploadCount(std::uint64_t textureId) const
{
    auto it = mTextureUploads.find(textureId);
    return it != mTextureUploads.end() ? it->second : 0;
}

void NullRenderBackend::ClearRecords()
{
    // Fills, upload counts and the frame number stay, so later records continue the frame
    // numbering while camera render indices restart at 0.
    mCameraRenders.clear();
    mDraws.clear();
    mBlits.clear();
    mUiDraws.clear();
}

void NullRenderBackend::Clear(TargetFill& fill, const Color& color)
{
    fill.color = color;
    ForgetPasses(fill);
    fill.raster.clear();
    fill.rasterValid = false;
}

void NullRenderBackend::ForgetPasses(TargetFill& fill)
{
    for (UiDrawList& list : fill.ui)
    {
        // Moving the lists to the spare pool keeps their allocations for RenderUi to copy into.
        mSpareUiLists.push_back(std::move(list));
    }
    fill.ui.clear();
}

void NullRenderBackend::RenderUi(const UiDrawList& list, RenderTexture* target)
{
    TargetFill& fill = FillOf(target);
    UiDraw record;
    record.targetId = target != nullptr ? target->GetInstanceId() : 0;
    record.width = list.width;
    record.height = list.height;
    record.batchCount = static_cast<int>(list.batches.size());
    record.triangleCount = list.TriangleCount();
    record.frame = mFrame;
    mUiDraws.push_back(std::move(record));

    // The screen is drawn anew every frame: passes of earlier frames are gone from it.
    if (target == nullptr && fill.uiFrame != mFrame)
    {
        ForgetPasses(fill);
    }
    fill.uiFrame = mFrame;
    // Makes room before adding, so a target holds at most MAX_KEPT_UI_PASSES passes. The oldest
    // sits at the front, since passes are kept in drawing order.
    if (fill.ui.size() >= MAX_KEPT_UI_PASSES)
    {
        if (!mUiDropLogged)
        {
            Log::Warning("null render backend: more than " + std::to_string(MAX_KEPT_UI_PASSES) +
                         " interface passes on one target without a clear; read-backs miss the oldest");
            mUiDropLogged = true;
        }
        mSpareUiLists.push_back(std::move(fill.ui.front()));
        fill.ui.erase(fill.ui.begin());
    }
    // The copy goes into a list of an earlier pass where there is one, so a frame like the last one allocates
    // nothing.
    if (mSpareUiLists.empty())
    {
        fill.ui.push_back(list);
    }
    else
    {
        fill.ui.push_back(std::move(mSpareUiLists.back()));
        mSpareUiLists.pop_back();
        // Copy assignment overwrites whatever the spare list still held from its earlier pass.
        fill.ui.back() = list;
    }
    // The cached picture lacks the new pass, so the next read-back must draw it again.
    fill.rasterValid = false;
}

// The pointer refers into the target's own pass list, so use it before the next pass, clear or
// release of that target.
const UiDrawList* NullRenderBackend::GetLastUiDrawList(std::uint64_t targetId) const
{
    auto it = mFills.find(targetId);
    if (it == mFills.end() || it->second.ui.empty())
    {
        return nullptr;
    }
    return &it->second.ui.back();
}

// Draws the fill colour and then the passes into the cached picture. depth is 0 for the target
// being read and grows by one for each target shown inside another.
const std::vector<Color>& NullRenderBackend::RasterOf(TargetFill& fill, int depth)
{
    if (fill.rasterValid)
    {
        return fill.raster;
    }
    fill.raster.assign(static_cast<std::size_t>(fill.width) * static_cast<std::size_t>(fill.height), fill.color);
    // Set before the passes are drawn: if target A shows B and B shows A, the inner request for A
    // returns the picture as far as it is drawn instead of starting it over.
    fill.rasterValid = true;
    // Render targets shown inside a pass (previews) are read through their own pictures; a target shown inside
    // itself, or too deep a chain, reads as its clear colour.
    constexpr int MAX_NESTED_TARGETS = 4;
    const UiRasterizer::Sampler sampler = [this, depth, &fill](const Texture& texture, float u, float v) -> Color
    {
        const auto* target = dynamic_cast<const RenderTexture*>(&texture);
        if (target == nullptr)
        {
            return UiRasterizer::SampleTexture(texture, u, v);
        }
        TargetFill& inner = FillOf(target);
        // A target at depth 4 no longer opens the targets inside it, which bounds the recursion
        // for long chains.
        if (&inner == &fill || depth >= MAX_NESTED_TARGETS || inner.width <= 0 || inner.height <= 0)
        {
            return inner.color;
        }
        const std::vector<Color>& pixels = inner.ui.empty() ? inner.raster : RasterOf(inner, depth + 1);
        if (pixels.empty())
        {
            return inner.color;
        }
        // Maps 0..1 to a pixel: at width 8, u 0.5 gives 4, while u 1.0 gives 8 and is clamped to
        // 7, the last column.
        const int x = std::clamp(static_cast<int>(u * static_cast<float>(inner.width)), 0, inner.width - 1);
        const int y = std::clamp(static_cast<int>(v * static_cast<float>(inner.height)), 0, inner.height - 1);
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(inner.width) +
                      static_cast<std::size_t>(x)];
    };
    // Passes go in the order they were submitted, so later ones cover earlier ones.
    for (const UiDrawList& list : fill.ui)
    {
        UiRasterizer::Draw(list, fill.raster, fill.width, fill.height, sampler);
    }
    return fill.raster;
}

} // namespace korveld::engine
