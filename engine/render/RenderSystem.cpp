/*
 * Drives each frame's rendering and keeps the registries, queues and upload records it draws from.
 * Components enter themselves by instance id, while game code and draw sources add calls; the
 * system stores bare pointers to the registered objects and does not own them. RenderFrame walks
 * the cameras by depth, and RenderCamera gathers the draws and environment for each, passes them
 * to the backend and runs the listener callbacks around it. Queued calls last until the frame
 * ends, so several cameras can draw them. Meshes are uploaded when first needed and again after a
 * change.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/IDrawSource.h"
#include "engine/render/IViewOccluder.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Renderer.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"

namespace korveld::engine
{

namespace
{
/// The live system, or null before it is made and after it died (static destruction).
RenderSystem* gLiveSystem = nullptr;
/// Nested Camera::Render calls (a camera rendered from another camera's callback) stop here.
constexpr int MAX_RENDER_NESTING = 4;

// Tests one bit of a layer mask: with mask 5 (binary 101), layer 2 passes and layer 1 does not.
// The range check must come first, because shifting a 32-bit value by a negative amount or by 32
// or more is undefined.
bool InMask(int mask, int layer)
{
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> static_cast<unsigned>(layer)) & 1u) != 0;
}
} // namespace

RenderSystem::RenderSystem() : mBackend(std::make_unique<NullRenderBackend>())
{
    gLiveSystem = this;
}

RenderSystem::~RenderSystem()
{
    // Runs before the members are destroyed, so destroy notices raised while they are torn down
    // find no live system and return without reaching the backend.
    if (gLiveSystem == this)
    {
        gLiveSystem = nullptr;
    }
}

RenderSystem& RenderSystem::Get()
{
    // Built on the first call and destroyed at program exit. Code that may run after that, such as
    // component destructors, has to ask TryGet instead.
    static RenderSystem system;
    return system;
}

RenderSystem* RenderSystem::TryGet()
{
    return gLiveSystem;
}

// Restores settings, screen, pool, queues and backend to their starting state. The registries of
// cameras, renderers, lights, volumes and draw sources are left alone, since their entries belong
// to objects that may still be alive.
void RenderSystem::Reset()
{
    SetBackend(nullptr);
    mRenderSettings = RenderSettings();
    mQualitySettings.Reset();
    mScreen.Reset();
    mPool.Clear();
    mActiveTarget = nullptr;
    ClearQueues();
}

void RenderSystem::SetBackend(std::unique_ptr<IRenderBackend> backend)
{
    // A null argument selects the null backend, so mBackend is never empty and the other methods
    // use it without a check.
    mBackend = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
    // The new backend holds no meshes yet; forgetting the old uploads makes EnsureUploaded send
    // each mesh again at its next draw.
    mUploadedMeshes.clear();
}

NullRenderBackend* RenderSystem::GetNullBackend()
{
    return dynamic_cast<NullRenderBackend*>(mBackend.get());
}

HookId RenderSystem::InstallInto(FrameLoop& loop)
{
    // The hook captures a bare this, so the loop must not run it once the system is gone.
    return loop.RenderHooks().Add([this] { RenderFrame(); });
}

void RenderSystem::RenderFrame()
{
    if (mUiRenderer != nullptr)
    {
        mUiRenderer->BeforeCameras();
    }
    // GetCameras returns a copy, so callbacks can change the registry during the loop. A camera
    // registered meanwhile is first drawn in the next frame.
    for (Camera* camera : GetCameras())
    {
        // A camera callback may disable or destroy another camera; skip those.
        if (mCameras.count(camera->GetInstanceId()) != 0)
        {
            RenderCamera(*camera);
        }
    }
    if (mUiRenderer != nullptr)
    {
        mUiRenderer->AfterCameras();
    }
    // Cleared only after the last camera, because a queued call without a camera of its own is
    // drawn by every camera whose mask accepts it.
    ClearQueues();
    mPool.EndFrame();
    mBackend->EndFrame();
}

void RenderSystem::RenderCamera(Camera& camera)
{
    // Depth counts the renders already in progress: four may be nested, and a fifth finds the
    // depth at 4 and is skipped with an error.
    if (mRenderDepth >= MAX_RENDER_NESTING)
    {
        Log::Error("Camera.Render: cameras render each other too deeply; '" + camera.GetName() + "' skipped");
        return;
    }
    ++mRenderDepth;

    // Looks the pointer up in the camera's current list without dereferencing it, so a listener
    // that an earlier callback removed is not called.
    const auto stillListening = [&camera](ICameraListener* listener)
    {
        const auto& now = camera.GetListeners();
        return std::find(now.begin(), now.end(), listener) != now.end();
    };
    // Copied because callbacks may add or remove listeners, which would upset a loop over the live
    // list. One added during this render is first called in the next.
    const std::vector<ICameraListener*> listeners = camera.GetListeners();
    for (ICameraListener* listener : listeners)
    {
        if (stillListening(listener))
        {
            listener->OnPreCull(camera);
        }
    }

    // Keep the target alive through the render even if a callback replaces it.
    const std::shared_ptr<RenderTexture> target = camera.GetTargetTexture();
    if (target)
    {
        target->Create();
    }

    // Filled in after OnPreCull, so a pose, projection or target that a listener sets there
    // already counts for this render.
    CameraRenderInfo info;
    info.cameraId = camera.GetInstanceId();
    info.cameraName = camera.GetName();
    info.worldToCamera = camera.GetWorldToCameraMatrix();
    info.projection = camera.GetProjectionMatrix();
    info.position = camera.GetTransform()->GetPosition();
    info.orthographic = camera.IsOrthographic();
    info.target = target.get();
    info.pixelRect = camera.GetPixelRect();
    info.clearFlags = camera.GetClearFlags();
    info.backgroundColor = camera.GetBackgroundColor();
    info.cullingMask = camera.GetCullingMask();
    info.depth = camera.GetDepth();
    info.replacementShader = camera.GetReplacementShader();

    // One list per nesting depth: a camera rendered from another's callback keeps the outer lists intact.
    if (mDrawLists.size() < static_cast<size_t>(mRenderDepth))
    {
        mDrawLists.resize(static_cast<size_t>(mRenderDepth));
    }
    // The depth was raised above, so the outermost render has depth 1 and uses list 0.
    DrawLists& lists = mDrawLists[static_cast<size_t>(mRenderDepth - 1)];
    CollectDraws(camera, lists);
    const RenderEnvironment environment = BuildEnvironment(camera);
    // The span ends at mInstancedUsed because the slots behind it still hold calls from earlier
    // frames.
    mBackend->RenderCamera(info, lists.draws,
                           std::span<const InstancedDrawCall>(mQueuedInstanced.data(), mInstancedUsed), environment);
    if (mUiRenderer != nullptr)
    {
        mUiRenderer->AfterCamera(camera, target.get(), info.pixelRect);
    }

    for (ICameraListener* listener : listeners)
    {
        if (stillListening(listener))
        {
            listener->OnPostRender(camera);
        }
    }

    // Chosen after all OnPostRender calls, so a listener can still decide there whether it has an
    // image pass.
    std::vector<ICameraListener*> passes;
    for (ICameraListener* listener : listeners)
    {
        if (stillListening(listener) && listener->HasImagePass())
        {
            passes.push_back(listener);
        }
    }
    if (!passes.empty())
    {
        // The passes write the camera's target as it stands after OnPostRender, so a component
        // that redirected the render into a smaller texture gets it copied to the real output.
        RenderTexture* output = camera.GetTargetTexture().get();
        RenderTexture* source = target.get();
        std::shared_ptr<RenderTexture> previousTemp;
        // Each pass reads what the previous one wrote, and the last writes the output. With three
        // passes the chain is target to temp 1, temp 1 to temp 2, temp 2 to output. A null source
        // or destination stands for the screen.
        for (std::size_t i = 0; i < passes.size(); ++i)
        {
            std::shared_ptr<RenderTexture> temp;
            RenderTexture* destination = output;
            if (i + 1 < passes.size())
            {
                const int width = output != nullptr ? output->GetWidth() : mScreen.GetWidth();
                const int height = output != nullptr ? output->GetHeight() : mScreen.GetHeight();
                temp = mPool.Get(RenderTextureDescriptor(width, height, RenderTextureFormat::Default, 0));
                destination = temp.get();
            }
            passes[i]->OnRenderImage(camera, source, destination);
            // The previous temporary was the source of the pass that just ran, so it can go back
            // to the pool now; a long chain holds at most two at a time.
            if (previousTemp)
            {
                mPool.Release(previousTemp);
            }
            previousTemp = temp;
            source = destination;
        }
        if (previousTemp)
        {
            mPool.Release(previousTemp);
        }
    }
    --mRenderDepth;
}

// Bundles the values that culling and draw sources need, so they are computed once per render. The
// view keeps a bare pointer to the camera and must not outlive it.
CameraView RenderSystem::ViewOf(const Camera& camera)
{
    CameraView view;
    view.camera = &camera;
    view.position = camera.GetTransform()->GetPosition();
    view.forward = camera.GetTransform()->Forward();
    view.planes = camera.CalculateFrustumPlanes();
    view.orthographic = camera.IsOrthographic();
    view.fieldOfView = camera.GetFieldOfView();
    view.orthographicSize = camera.GetOrthographicSize();
    view.pixelHeight = camera.GetPixelHeight();
    view.cullingMask = camera.GetCullingMask();
    return view;
}

// Collects registered renderers first, then queued draws, then the draw sources, and finally sorts
// by render queue. Because that sort is stable, this order decides which of two calls with equal
// queues is drawn first.
void RenderSystem::CollectDraws(const Camera& camera, DrawLists& lists)
{
    std::vector<DrawCall>& draws = lists.draws;
    draws.clear();
    const int mask = camera.GetCullingMask();
    const bool cull = camera.GetUseOcclusionCulling();
    const CameraView view = ViewOf(camera);
    const float minimumSize = mQualitySettings.GetMinimumScreenSize();
    for (const auto& [id, renderer] : mRenderers)
    {
        (void)id;
        const Mesh* mesh = renderer->GetDrawnMesh();
        if (mesh == nullptr || !InMask(mask, renderer->GetGameObject()->GetLayer()))
        {
            continue;
        }
        // Marks where this renderer's calls begin, as AppendDraws may add any number of them.
        const size_t first = draws.size();
        if (cull && renderer->CanBeCulled())
        {
            const Bounds bounds = renderer->GetBounds();
            if (!GeometryUtility::TestPlanesAABB(view.planes, bounds))
            {
                continue;
            }
            // Too small to see: a box whose diameter covers less than the quality's minimum on screen.
            if (minimumSize > 0.0f)
            {
                // Extents are half sizes, so twice their length is the box diagonal. Extents of
                // (0.01, 0.02, 0.02) have length 0.03 and give a diameter of 0.06 m; at 5 pixels
                // per metre that covers 0.3 pixels, which a minimum of 0.5 rejects, while at 10 it
                // covers 0.6 and stays.
                const float diameter = 2.0f * std::sqrt(bounds.extents.SqrMagnitude());
                const float distance = std::sqrt((bounds.center - view.position).SqrMagnitude());
                if (diameter * view.PixelsPerMetre(distance) < minimumSize)
                {
                    continue;
                }
            }
            // Hidden by the ground: only what throws no shadow, as a caster's shadow may fall where the view sees.
            if (mOccluder != nullptr && renderer->GetShadowCastingMode() == ShadowCastingMode::Off &&
                mOccluder->Hides(view, bounds))
            {
                continue;
            }
            EnsureUploaded(*mesh);
            renderer->AppendDraws(draws);
            // Every call gets the bounds of the whole renderer. Calls from renderers that skip
            // culling get none here, as their bounds were never computed.
            for (size_t i = first; i < draws.size(); ++i)
            {
                draws[i].worldBounds = bounds;
                draws[i].hasWorldBounds = true;
            }
            continue;
        }
        EnsureUploaded(*mesh);
        renderer->AppendDraws(draws);
    }
    for (const QueuedDraw& queued : mQueuedDraws)
    {
        // The camera pointer is only compared, never followed; null means every camera.
        if ((queued.camera == nullptr || queued.camera == &camera) && InMask(mask, queued.call.layer))
        {
            EnsureUploaded(*queued.call.mesh);
            draws.push_back(queued.call);
        }
    }
    for (IDrawSource* source : mDrawSources)
    {
        const size_t first = draws.size();
        // Sources do their own culling: their calls are not checked against the mask here, but the
        // view carries both mask and planes. A call may lack a mesh, but it needs a material,
        // because the sort below reads its render queue.
        source->CollectDraws(view, draws);
        for (size_t i = first; i < draws.size(); ++i)
        {
            if (draws[i].mesh != nullptr)
            {
                EnsureUploaded(*draws[i].mesh);
            }
        }
    }
    // Lower render queues first; equal queues keep their collection order.
    std::stable_sort(draws.begin(), draws.end(),
                     [](const DrawCall& a, const DrawCall& b)
                     { return a.material->GetRenderQueue() < b.material->GetRenderQueue(); });
    // The upload record is kept here and not in the backend, so the meshes of instanced calls must
    // be sent before the hand-over.
    for (size_t i = 0; i < mInstancedUsed; ++i)
    {
        const InstancedDrawCall& call = mQueuedInstanced[i];
        if ((call.cameraId == 0 || call.cameraId == camera.GetInstanceId()) && InMask(mask, call.layer))
        {
            EnsureUploaded(*call.mesh);
        }
    }
    // Instanced draws are handed over as they are queued (the backend skips the ones for other
    // cameras and layers), so their placements are never copied.
}

RenderEnvironment RenderSystem::BuildEnvironment(const Camera& camera) const
{
    RenderEnvironment environment;
    // Points at the live settings instead of copying them, so the environment is only valid while
    // the system exists.
    environment.settings = &mRenderSettings;
    for (const auto& [id, light] : mLights)
    {
        (void)id;
        environment.lights.push_back(light->Describe());
    }
    for (const ParticleDrawCall& particles : mQueuedParticles)
    {
        if (InMask(camera.GetCullingMask(), particles.layer))
        {
            environment.particles.push_back(particles);
        }
    }
    const PostProcessLayer* layer = camera.GetComponent<PostProcessLayer>();
    // A layer that is off, or asks for no anti-aliasing, keeps the camera from the quality's multisampling.
    environment.postProcess.multisample = layer == nullptr || (layer->IsActiveAndEnabled() &&
                                                               layer->GetAntialiasingMode() != AntialiasingMode::None);
    if (layer != nullptr && layer->IsActiveAndEnabled())
    {
        environment.postProcess.enabled = true;
        environment.postProcess.antialiasing = layer->GetAntialiasingMode();
        const PostProcessVolume* best = nullptr;
        for (const auto& [id, volume] : mVolumes)
        {
            (void)id;
            // The strict comparison keeps the earlier volume on a tie: with priorities 1, 5 and 5
            // the second one wins.
            if (volume->IsGlobal() && volume->GetProfile() &&
                (best == nullptr || volume->GetPriority() > best->GetPriority()))
            {
                best = volume;
            }
        }
        if (best != nullptr)
        {
            // Without a matching volume the depth of field keeps its default, which is disabled.
            environment.postProcess.depthOfField = best->GetProfile()->depthOfField;
        }
    }
    return environment;
}

// Returns the next free slot and grows the list only when all are in use: with 2 of 5 slots used
// it returns index 2 and the count becomes 3. The reference is valid only until the next call,
// since growing may move the slots.
InstancedDrawCall& RenderSystem::NextInstancedSlot()
{
    if (mInstancedUsed == mQueuedInstanced.size())
    {
        mQueuedInstanced.emplace_back();
    }
    return mQueuedInstanced[mInstancedUsed++];
}

void RenderSystem::QueueInstanced(InstancedDrawCall call, const Camera* camera)
{
    call.cameraId = camera != nullptr ? camera->GetInstanceId() : 0;
    NextInstancedSlot() = std::move(call);
}

void RenderSystem::QueueInstanced(const Mesh* mesh, int subMesh, const Material* material,
                                  std::span<const Matrix4x4> matrices, ShadowCastingMode castShadows,
                                  bool receiveShadows, int layer, const Camera* camera)
{
    // The slot may hold an earlier frame's call, so any field not assigned here would keep its old
    // value. Assigning the matrices in place reuses their storage.
    InstancedDrawCall& slot = NextInstancedSlot();
    slot.mesh = mesh;
    slot.subMesh = subMesh;
    slot.material = material;
    slot.matrices.assign(matrices.begin(), matrices.end());
    slot.layer = layer;
    slot.shadowCasting = castShadows;
    slot.receiveShadows = receiveShadows;
    slot.cameraId = camera != nullptr ? camera->GetInstanceId() : 0;
}

void RenderSystem::AddDrawSource(IDrawSource& source)
{
    // A source listed twice would have its draws collected twice, so a repeated add does nothing.
    // Only the address is kept; a source must be removed before it is destroyed.
    if (std::find(mDrawSources.begin(), mDrawSources.end(), &source) == mDrawSources.end())
    {
        mDrawSources.push_back(&source);
    }
}

void RenderSystem::RemoveDrawSource(IDrawSource& source)
{
    std::erase(mDrawSources, &source);
}

void RenderSystem::QueueDraw(DrawCall call, const Camera* camera)
{
    mQueuedDraws.push_back({std::move(call), camera});
}

// Particle calls name no camera; BuildEnvironment filters them by layer alone.
void RenderSystem::QueueParticles(ParticleDrawCall call)
{
    mQueuedParticles.push_back(std::move(call));
}

void RenderSystem::ClearQueues()
{
    // The calls keep their placement storage for the next frame.
    mInstancedUsed = 0;
    mQueuedDraws.clear();
    mQueuedParticles.clear();
}

void RenderSystem::RegisterCamera(Camera& camera)
{
    mCameras[camera.GetInstanceId()] = &camera;
}

void RenderSystem::UnregisterCamera(Camera& camera)
{
    // Erasing an id that is not registered does nothing, so unregistering twice, on disable and
    // again on destruction, is harmless. The same holds for renderers, lights and volumes.
    mCameras.erase(camera.GetInstanceId());
}

void RenderSystem::RegisterRenderer(Renderer& renderer)
{
    mRenderers[renderer.GetInstanceId()] = &renderer;
}

void RenderSystem::UnregisterRenderer(Renderer& renderer)
{
    mRenderers.erase(renderer.GetInstanceId());
}

void RenderSystem::RegisterLight(Light& light)
{
    mLights[light.GetInstanceId()] = &light;
}

void RenderSystem::UnregisterLight(Light& light)
{
    mLights.erase(light.GetInstanceId());
}

void RenderSystem::RegisterVolume(PostProcessVolume& volume)
{
    mVolumes[volume.GetInstanceId()] = &volume;
}

void RenderSystem::UnregisterVolume(PostProcessVolume& volume)
{
    mVolumes.erase(volume.GetInstanceId());
}

std::vector<Camera*> RenderSystem::GetCameras() const
{
    std::vector<Camera*> cameras;
    cameras.reserve(mCameras.size());
    for (const auto& [id, camera] : mCameras)
    {
        (void)id;
        cameras.push_back(camera);
    }
    // mCameras is in creation order, so a stable sort by depth breaks ties by creation.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->GetDepth() < b->GetDepth(); });
    return cameras;
}

std::vector<Renderer*> RenderSystem::GetRenderers() const
{
    std::vector<Renderer*> out;
    out.reserve(mRenderers.size());
    for (const auto& [id, renderer] : mRenderers)
    {
        (void)id;
        out.push_back(renderer);
    }
    return out;
}

std::vector<Light*> RenderSystem::GetLights() const
{
    std::vector<Light*> out;
    out.reserve(mLights.size());
    for (const auto& [id, light] : mLights)
    {
        (void)id;
        out.push_back(light);
    }
    return out;
}

// Returns the first tagged camera in render order, so the lowest depth wins when several carry the
// tag, and null when none does. Each call builds and sorts the camera list anew.
Camera* RenderSystem::GetMainCamera() const
{
    for (Camera* camera : GetCameras())
    {
        if (camera->GetGameObject()->CompareTag("MainCamera"))
        {
            return camera;
        }
    }
    return nullptr;
}

void RenderSystem::EnsureUploaded(const Mesh& mesh)
{
    auto it = mUploadedMeshes.find(mesh.GetInstanceId());
    // A mesh uploaded at change count 3 and then edited to 4 is sent again once; later draws find
    // matching counts and skip the upload.
    if (it == mUploadedMeshes.end() || it->second != mesh.GetChangeCount())
    {
        mBackend->UploadMesh(mesh);
        mUploadedMeshes[mesh.GetInstanceId()] = mesh.GetChangeCount();
    }
}

void RenderSystem::NotifyMeshDestroyed(std::uint64_t meshId)
{
    // Only meshes recorded as uploaded are released, so a backend installed after the upload is
    // not asked to free a mesh it never received.
    if (gLiveSystem != nullptr && gLiveSystem->mUploadedMeshes.erase(meshId) != 0)
    {
        gLiveSystem->mBackend->ReleaseMesh(meshId);
    }
}

void RenderSystem::NotifyTextureDestroyed(std::uint64_t textureId)
{
    if (gLiveSystem != nullptr)
    {
        // No record of texture uploads is kept here, so the backend hears of every destroyed
        // texture, including ones it was never given.
        gLiveSystem->mBackend->ReleaseTexture(textureId);
    }
}

void RenderSystem::NotifyRenderTextureDestroyed(const RenderTexture& texture)
{
    if (gLiveSystem == nullptr)
    {
        return;
    }
    // The active target is a plain pointer and would otherwise go on pointing at the destroyed
    // texture.
    if (gLiveSystem->mActiveTarget == &texture)
    {
        gLiveSystem->mActiveTarget = nullptr;
    }
    // Goes through the same call as ordinary textures, so the ids of the two kinds must not
    // overlap.
    gLiveSystem->mBackend->ReleaseTexture(texture.GetInstanceId());
}

} // namespace korveld::engine
