#pragma once

#include "engine/math/Random.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "game/world/PolyBorderArea.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korveld::engine
{
class Texture2D;
}

namespace korveld
{

class TreeManager;
class TreeRepo;

/// A forest: a bordered polygon whose trees are stored with the scene, split into one list per polygon edge (the
/// border strip along it) and one for the interior. Border lists are the unit of level of detail: a strip near the
/// camera shows its trees in 3D, everything else is drawn as billboards. The trees are scattered at authoring
/// time (GenerateTreeInstanceData) and kept as one little-endian blob per list.
///
/// The polygon's corners run clockwise seen from above (x right, z up), so the border strips lie inside.
class TreePolyArea : public PolyBorderArea
{
public:
    KV_COMPONENT_CLONE(TreePolyArea)

    /// Bytes of one stored tree: seven 32-bit fields and one flag byte, packed.
    static constexpr std::size_t TREE_RECORD_SIZE = 33;
    /// Bytes of the count in front of the records.
    static constexpr std::size_t TREE_LIST_HEADER_SIZE = 4;
    /// Largest number of raster cells one layer may scan while scattering (a raster finer than this over the
    /// polygon is scene data gone wrong and is refused).
    static constexpr std::int64_t MAX_SCATTER_CELLS = 20'000'000;

    /// One placed tree.
    struct TreeInstanceData
    {
        /// World position of the tree's foot, metres.
        engine::Vector3 Position;
        /// Uniform scale of the template.
        float Size = 1.0f;
        /// Degrees about the vertical axis.
        float Rotation = 0.0f;
        /// Detail rank 0..1: the tree is drawn when Importance >= 1 - the detail level in force.
        float Importance = 0.0f;
        /// The template within the layer, and the layer within the repository.
        std::int32_t TemplateIdx = 0;
        std::int32_t LayerIdx = 0;
        /// Kept in the stored form; scattering leaves it false and no renderer reads it.
        bool CreateHighTree = false;
    };

    /// What a stored tree list gave back.
    struct TreeListRead
    {
        std::vector<TreeInstanceData> Trees;
        /// Empty when the blob was whole; otherwise why reading stopped (the complete records before stay).
        std::string Error;
    };

    /// The trees of one border strip (EdgeIndex >= 0) or of the interior (EdgeIndex -1).
    struct PolySegment
    {
        std::int32_t EdgeIndex = -1;
        /// Close enough to the camera for 3D trees (kept by UpdateVisibility).
        bool Visible = false;
        /// Scene data: the strip never shows 3D trees.
        bool Disable = false;
        /// Centre and radius of the strip's border quad (mean of its corners, largest corner distance); zero for
        /// the interior.
        engine::Vector2 Center;
        float Radius = 0.0f;
        std::vector<TreeInstanceData> TreeInstances;
        /// The stored form of TreeInstances.
        std::vector<std::uint8_t> InstanceData;

        /// Before the scene data is written: InstanceData from TreeInstances.
        void OnBeforeSerialize();
        /// After the scene data was read: a new TreeInstances from InstanceData; a damaged blob keeps its
        /// complete records and is logged.
        void OnAfterDeserialize();
    };

    /// Own tree library; null: the manager's applies (scene reference).
    TreeRepo* Repo = nullptr;
    /// Multiplies each layer's density while scattering.
    float Density = 1.0f;
    /// One per polygon edge, in edge order (edge i runs from point i to point i + 1, the last back to point 0).
    std::vector<PolySegment> PolySegments;
    PolySegment CenterSegment;
    /// The forest never shows 3D trees; scattering puts every tree into the interior.
    bool DisableBorder = false;
    /// Scattering skips ground brighter than this ((r + g + b) / 3 of the ground texture).
    float DetectionThreshold = 0.8f;
    bool UseGroundTexDistribution = false;

    /// Writes `trees` in the stored form: a little-endian uint32 count, then 33 bytes per tree in list order.
    static std::vector<std::uint8_t> EncodeTreeList(std::span<const TreeInstanceData> trees);
    /// Reads the stored form. A blob of fewer than 4 bytes holds no trees; a count of 2^31 or more reads none;
    /// the count is capped by the bytes that remain, so a blob ending inside a record keeps the records before it
    /// and reports the error. Never allocates more than the blob can hold.
    static TreeListRead DecodeTreeList(std::span<const std::uint8_t> blob);

    /// Makes sure there is one border strip per polygon edge and an interior list; when the count differs, every
    /// strip is made anew (stored trees are lost; logged).
    void RecreatePolys();
    /// Level of detail of the border strips for a camera at the ground point `camera`: a strip is visible when the
    /// camera is nearer than the fade distance minus 10 m beyond its radius and within the fade distance plus
    /// 10 m of its edge. Answers whether some strip changed; switched-off strips turn invisible without counting.
    bool UpdateVisibility(const engine::Vector2& camera);
    /// Empties every list, then RecreatePolys.
    void ClearTreeInstanceData();
    /// Authoring: scatters the repository's layers over the polygon on each layer's raster with `random`, sets
    /// the heights by rays straight down, and sorts the trees into the border strips and the interior.
    void GenerateTreeInstanceData(engine::Random& random);

    /// The repository in force: Repo, else the manager's; null when neither is known.
    TreeRepo* ActiveRepo() const;
    /// The tree manager this forest belongs to (set by TreeManager::Init).
    TreeManager* GetManager() const { return mManager; }
    void SetManager(TreeManager* manager) { mManager = manager; }
    /// Every tree of the area: interior and border strips.
    std::size_t TreeCount() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    float FadeFarDistance() const;

    TreeManager* mManager = nullptr;
};

} // namespace korveld
