#pragma once

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/render/IDrawSource.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Handle.h"
#include "game/core/ConfigData.h"
#include "game/world/TreeMeshTools.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRendererBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
class RenderSystem;
class Transform;
} // namespace korveld::engine

namespace korveld
{

/// The tree renderer that draws every forest of an area. Far trees are baked into static billboard meshes, one or
/// two per forest, built once; near trees along the border strips of forests close to the course are drawn as 3D
/// meshes by instancing, one instanced draw per template and sub-mesh each frame. Which trees exist depends on
/// their importance and the detail levels of the graphics quality; which strips show 3D trees follows the camera.
///
/// The billboards are drawn per camera in ground cells of CELL_SIZE metres (the trees of a mesh are baked cell by
/// cell): cells outside the view are skipped, cells beyond the facing distance draw one upright quad per tree turned
/// to the camera instead of two crossed ones, and the cells of a strip whose trees all stand in 3D are left out.
class Instanced3dTreeRenderer2 : public TreeRendererBase, public engine::IDrawSource
{
public:
    KV_COMPONENT_CLONE(Instanced3dTreeRenderer2)
    Instanced3dTreeRenderer2() = default;
    ~Instanced3dTreeRenderer2() override;

    /// 3D trees one template draws at most; further visible trees of that template are left out.
    static constexpr int MAX_INSTANCES = 400;

    struct TreeInstanceData
    {
        engine::Vector3 Position;
        float Rotation = 0.0f;
        float Scale = 1.0f;
        float DetailLevel = 0.0f;
        /// Position × rotation about the vertical × uniform scale, computed once.
        engine::Matrix4x4 Matrix;
    };
    /// The trees of one border strip that use the buffer's template.
    struct SegmentData
    {
        std::vector<TreeInstanceData> InstanceData;
    };
    /// One per forest: a SegmentData per border strip in edge order; none for forests away from the course.
    struct PolyData
    {
        std::vector<SegmentData> Segments;
    };
    /// One per distinct 3D template.
    struct InstancingBuffer
    {
        /// The template the buffer draws (scene reference).
        engine::GameObject* Template = nullptr;
        /// One per sub-mesh of the template.
        std::vector<std::shared_ptr<engine::Material>> Materials;
        std::vector<std::shared_ptr<engine::Mesh>> Meshes;
        /// Exactly MAX_INSTANCES, allocated once; the first InstanceCount are drawn.
        std::vector<engine::Matrix4x4> Matrices;
        std::int32_t InstanceCount = 0;
        std::vector<PolyData> PolyDatas;
    };
    /// Ground cells the billboards are drawn in, metres square.
    static constexpr float CELL_SIZE = 150.0f;
    /// Nearest distance at which billboards are single quads turned to the camera; further out with the 3D trees'
    /// fade distance (FACING_SHARE times it).
    static constexpr float MIN_FACING_DISTANCE = 150.0f;
    static constexpr float FACING_SHARE = 1.5f;

    /// The trees of one ground cell (and one strip) within a billboard mesh: index ranges in both forms.
    struct BillboardCell
    {
        engine::Bounds Bounds;
        int IndexStart = 0;
        int IndexCount = 0;
        int FacingIndexStart = 0;
        int FacingIndexCount = 0;
        /// The border strip the trees belong to; null for the interior and switched-off strips.
        const TreePolyArea::PolySegment* Strip = nullptr;
    };
    /// One billboard mesh object under StaticMeshRoot.
    struct StaticMesh
    {
        engine::Handle<engine::GameObject> Object;
        std::shared_ptr<engine::Mesh> Mesh;
        std::shared_ptr<engine::Material> Material;
        /// Trees baked into it (index count / 12).
        int InstanceCount = 0;
        /// The same trees as one upright quad each (4 vertices: foot, uv1 the corner's offset across and up), drawn
        /// with FacingMaterial (Material's copy with the facing shader).
        std::shared_ptr<engine::Mesh> FacingMesh;
        std::shared_ptr<engine::Material> FacingMaterial;
        std::vector<BillboardCell> Cells;
    };

    /// Parent of the billboard mesh objects (scene reference); this object when unset.
    engine::Transform* StaticMeshRoot = nullptr;
    /// "_Tint" of the billboard materials, "_Color" of the 3D materials, "_FadeColor" of the billboards.
    engine::Color TintBillboard = engine::Color::White();
    engine::Color Tint3d = engine::Color::White();
    engine::Color FadeColor = engine::Color::White();

    void Init(TreeManager* treeManager, TreeRepo* treeRepo, const ConfigData* configData,
              ISegmentManager* segmentManager, CameraManager* cameraManager) override;
    /// Rebuilds (true) or removes (false) the billboards.
    void ShowSpriteTrees(bool enable) override;
    /// Frees every buffer and every billboard mesh.
    void Release() override;
    /// Remembers the quality; makes or drops the 3D buffers as 3D trees came or went; rebuilds the billboards.
    void HandleQualityChange() override;

    /// Releases the billboards, then bakes them anew when `enable`; answers the number of billboard trees.
    int UpdateBillboardMesh(bool enable);
    /// Recopies the matrices of the trees of visible strips into the buffers (at most MAX_INSTANCES each).
    void UpdateHighInstances();

    const std::optional<std::vector<InstancingBuffer>>& InstancingBuffers() const { return mInstancingBuffers; }
    const std::vector<StaticMesh>& StaticMeshes() const { return mStaticMeshes; }
    const std::vector<TreePolyArea*>& TreePolyAreas() const { return mTreePolyAreas; }
    /// Whether 3D trees are in use: allowed by the settings and drawn instanced by the device.
    bool Uses3dTrees() const;
    /// Distance from which billboards are drawn as single quads facing the camera.
    float FacingDistance() const;
    /// Whether every billboard tree of the strip is drawn in 3D now (its billboards are then left out).
    bool StripIn3d(const TreePolyArea::PolySegment* strip) const { return mStripsIn3d.count(strip) != 0; }

    /// The billboard cells in view of the camera and not hidden by the terrain.
    void CollectDraws(const engine::CameraView& view, std::vector<engine::DrawCall>& draws) override;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    Instanced3dTreeRenderer2(const Instanced3dTreeRenderer2& other);

    const ConfigData& Settings() const;
    bool IsNear(const TreePolyArea& area) const;
    TreeRepo* RepoOf(const TreePolyArea& area) const;
    void PrepareInstancingBuffers();
    void DropInstancingBuffers();
    void DrawHighTrees() const;
    void Register();
    void Unregister();
    int CreateMultiBillboardMesh(TreePolyArea& area);
    int CreateSingleBillboardMesh(TreePolyArea& area);
    int StaticMeshFromPolyData(const std::vector<const TreePolyArea::PolySegment*>& segments,
                               const TreeMeshTools::BillboardCache& cache,
                               const std::shared_ptr<engine::Material>& material, float limit, const std::string& name);

    std::optional<std::vector<InstancingBuffer>> mInstancingBuffers;
    std::vector<TreePolyArea*> mTreePolyAreas;
    engine::Transform* mCameraTransform = nullptr;
    TreeRepo* mTreeRepo = nullptr;
    const ConfigData* mConfigData = nullptr;
    ConfigData::EQualityLevel mQualityLevel = ConfigData::EQualityLevel::High;
    ISegmentManager* mSegmentManager = nullptr;
    std::vector<StaticMesh> mStaticMeshes;
    /// Billboard trees per border strip, and the strips whose billboard trees are all drawn in 3D.
    std::unordered_map<const TreePolyArea::PolySegment*, int> mStripBillboards;
    std::unordered_set<const TreePolyArea::PolySegment*> mStripsIn3d;
    engine::RenderSystem* mSystem = nullptr;
};

} // namespace korveld
