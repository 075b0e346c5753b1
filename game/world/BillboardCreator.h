#pragma once

#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Mesh;
class Texture2D;
} // namespace korveld::engine

namespace korveld
{

/// Authoring tool of a tool scene: when its object starts it renders the listed 3D tree templates with the main
/// camera into the billboard atlas the tree renderers read (per tile the front view in the left half and the side
/// view in the right half), a normals atlas and optionally a top-view atlas, and writes them as PNG files into the
/// application's data folder ("billboard.png", "normals.png", "spritesTop.png"). The game never uses it.
class BillboardCreator : public engine::Component
{
public:
    KV_COMPONENT_CLONE(BillboardCreator)

    /// Object i goes to atlas tile i: column i mod TilingHorizontal, row i div TilingHorizontal (scene references).
    std::vector<engine::GameObject*> ObjectsToRender;
    /// Pixels of one view.
    std::int32_t BillboardImageWidth = 128;
    std::int32_t BillboardImageHeight = 128;
    std::int32_t TilingHorizontal = 1;
    std::int32_t TilingVertical = 1;
    /// Shader that renders surface normals as colours.
    std::string NormalsShader = "Hidden/Normals";
    /// Also writes the top-view atlas.
    bool RenderTopView = false;
    /// The front view shows the object unturned (else turned by 180° about the vertical).
    bool FlipObjectFront = false;
    /// The side view turns the object a further 90° (else -90°) about the vertical.
    bool FlipObjectSide = false;

    /// Where the atlases go; the application's data folder when empty (tests set their own).
    std::filesystem::path OutputFolder;

    /// Renders and writes the atlases (what Start does).
    void CreateAtlases();

protected:
    void Start() override;

    void RemapReferences(const engine::CloneContext& context) override;
};

/// Authoring tool of a tool scene: when its object starts it merges the sub-meshes of the input's mesh into one mesh
/// on the output object (with the input's last material) and writes it as a Wavefront OBJ text file
/// "Assets/<Filename>" under the output folder. The game never uses it.
class TreeCombiner : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TreeCombiner)

    /// The object with the mesh and materials, and the one that receives the merged mesh (scene references).
    engine::GameObject* Input = nullptr;
    engine::GameObject* Output = nullptr;
    /// Relative file name below "Assets/"; one that leaves that folder (absolute, "..") is refused.
    std::string Filename;

    /// Root of "Assets/"; the application's data folder when empty.
    std::filesystem::path OutputFolder;

    /// Merges and exports (what Start does); false (logged) when the export was refused or failed.
    bool Combine();
    /// The OBJ text of a mesh with its sub-meshes' material names.
    static std::string ObjText(const std::string& groupName, const engine::Mesh& mesh,
                               const std::vector<std::string>& materialNames);

protected:
    void Start() override;

    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld
