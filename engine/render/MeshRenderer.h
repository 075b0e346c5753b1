#pragma once

#include <string>

#include "engine/render/Renderer.h"

namespace korveld::engine
{

/// Draws the mesh of the MeshFilter on the same object.
class MeshRenderer final : public Renderer
{
public:
    MeshRenderer() = default;
    KV_COMPONENT_CLONE(MeshRenderer)
    std::string TypeName() const override { return "MeshRenderer"; }

    const Mesh* GetDrawnMesh() const override;
};

} // namespace korveld::engine
