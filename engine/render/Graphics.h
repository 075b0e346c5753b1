#pragma once

#include <span>

#include "engine/math/Matrix4x4.h"
#include "engine/render/RenderTypes.h"

namespace korveld::engine
{

class Camera;
class Material;
class Mesh;
class Texture;
class RenderTexture;

/// Immediate drawing: draws queued for the current frame's camera renders, and image copies.
namespace Graphics
{
/// Largest instance count one backend draw carries; longer requests are split.
constexpr int MAX_INSTANCES_PER_DRAW = InstancedDrawCall::MAX_INSTANCES;

/// Whether the device draws instanced meshes (when not, instanced requests are still recorded but
/// callers are expected to use another path).
bool SupportsInstancing();

/// Queues count instances of sub-mesh subMesh of mesh with material at matrices[0..count-1], for
/// every camera rendering this frame (or only camera), on layer. count is limited to the number
/// of matrices; count ≤ 0 draws nothing. Requests above MAX_INSTANCES_PER_DRAW become several
/// draws of at most that many instances, in order. A missing mesh or material, or a sub-mesh out
/// of range, is logged and draws nothing.
void DrawMeshInstanced(const Mesh* mesh, int subMesh, const Material* material, std::span<const Matrix4x4> matrices,
                       int count, ShadowCastingMode castShadows = ShadowCastingMode::On, bool receiveShadows = true,
                       int layer = 0, const Camera* camera = nullptr);
/// Queues one draw of a sub-mesh at matrix for this frame's camera renders.
void DrawMesh(const Mesh* mesh, const Matrix4x4& matrix, const Material* material, int layer = 0,
              const Camera* camera = nullptr, int subMesh = 0);
/// Copies source into destination (none = the screen), through material's shader when given.
void Blit(const Texture* source, RenderTexture* destination, const Material* material = nullptr);
} // namespace Graphics

} // namespace korveld::engine
