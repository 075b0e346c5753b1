/*
 * Checks drawing requests and hands them to the render system. Mesh draws are queued there for
 * camera renders, with large instanced requests cut into batches first, while image copies go
 * straight to the backend without passing through the queue.
 */
#include "engine/render/Graphics.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"

namespace korveld::engine
{

namespace Graphics
{

bool SupportsInstancing()
{
    return RenderSystem::Get().SupportsInstancing();
}

void DrawMeshInstanced(const Mesh* mesh, int subMesh, const Material* material, std::span<const Matrix4x4> matrices,
                       int count, ShadowCastingMode castShadows, bool receiveShadows, int layer, const Camera* camera)
{
    // The null check must come first, because the sub-mesh check reads the mesh.
    KV_GUARD_VOID(mesh != nullptr && material != nullptr, "Graphics.DrawMeshInstanced: mesh or material missing");
    KV_GUARD_VOID(subMesh >= 0 && subMesh < mesh->GetSubMeshCount(),
                  "Graphics.DrawMeshInstanced: sub-mesh " + std::to_string(subMesh) + " out of range");
    if (count > static_cast<int>(matrices.size()))
    {
        Log::Warning("Graphics.DrawMeshInstanced: count " + std::to_string(count) + " above the " +
                     std::to_string(matrices.size()) + " matrices given");
        // Without this limit the subspan below would reach past the end of the matrices, which is
        // undefined behaviour.
        count = static_cast<int>(matrices.size());
    }
    RenderSystem& system = RenderSystem::Get();
    // A zero or negative count never enters the loop. With a limit of 100, a count of 250 would
    // give batches of 100, 100 and 50, starting at 0, 100 and 200.
    for (int start = 0; start < count; start += MAX_INSTANCES_PER_DRAW)
    {
        const int batch = std::min(MAX_INSTANCES_PER_DRAW, count - start);
        system.QueueInstanced(mesh, subMesh, material,
                              matrices.subspan(static_cast<size_t>(start), static_cast<size_t>(batch)), castShadows,
                              receiveShadows, layer, camera);
    }
}

void DrawMesh(const Mesh* mesh, const Matrix4x4& matrix, const Material* material, int layer, const Camera* camera,
              int subMesh)
{
    KV_GUARD_VOID(mesh != nullptr && material != nullptr, "Graphics.DrawMesh: mesh or material missing");
    KV_GUARD_VOID(subMesh >= 0 && subMesh < mesh->GetSubMeshCount(),
                  "Graphics.DrawMesh: sub-mesh " + std::to_string(subMesh) + " out of range");
    DrawCall call;
    call.mesh = mesh;
    call.subMesh = subMesh;
    call.material = material;
    call.localToWorld = matrix;
    call.layer = layer;
    // The camera is passed beside the call, not stored in it here; fields not set above keep the
    // defaults of DrawCall.
    RenderSystem::Get().QueueDraw(std::move(call), camera);
}

void Blit(const Texture* source, RenderTexture* destination, const Material* material)
{
    RenderSystem::Get().GetBackend().Blit(source, destination, material);
}

} // namespace Graphics

} // namespace korveld::engine
