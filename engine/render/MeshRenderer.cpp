/*
 * Looks the MeshFilter up on each call instead of caching its mesh; null without a filter or mesh.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"

namespace korveld::engine
{

const Mesh* MeshRenderer::GetDrawnMesh() const
{
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter != nullptr ? filter->GetSharedMesh().get() : nullptr;
}

} // namespace korveld::engine
