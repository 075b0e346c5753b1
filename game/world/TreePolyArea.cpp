/*
 * Holds a forest's trees in one interior list and one list per border edge, and covers their
 * storage, scattering and strip visibility. GenerateTreeInstanceData fills the lists from the
 * repository's layers with the help of ground raycasts, while EncodeTreeList and DecodeTreeList
 * carry a strip's list through serialization as bytes. Strip i belongs to border edge i, so there
 * must be as many strips as points; RecreatePolys restores this and discards the trees when it has
 * to rebuild. UpdateVisibility works on the strips alone and leaves the interior list untouched.
 */
#include "game/world/TreePolyArea.h"

#include "engine/core/BinaryReader.h"
#include "engine/core/BinaryWriter.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"
#include "game/world/TreeManager.h"
#include "game/world/TreeRepo.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace korveld
{

using engine::BinaryReader;
using engine::BinaryWriter;
using engine::Vector2;
using engine::Vector3;

namespace
{

/// Height of the scattering rays' origin, and their length, metres.
constexpr float SCATTER_RAY_HEIGHT = 5000.0f;
// From 5000 m up the ray ends at -5000 m, so ground anywhere between those heights can be found.
constexpr float SCATTER_RAY_LENGTH = 10000.0f;
/// Fade distance used when the forest belongs to no manager (the manager's default), metres.
constexpr float DEFAULT_FADE_FAR = 40.0f;
/// Margin of the strip visibility test around the fade distance, metres.
constexpr float VISIBILITY_MARGIN = 10.0f;
/// Importance of the single tree a forest gets when scattering placed none.
constexpr float FALLBACK_IMPORTANCE = 0.9f;

/// The ground below a ground point, by a ray from high above against the default raycast layers.
std::optional<engine::RaycastHit> GroundBelow(const Vector2& point)
{
    // The y of a ground point is the z of the world.
    return engine::Physics::Raycast(Vector3(point.x, SCATTER_RAY_HEIGHT, point.y), Vector3::Down(), SCATTER_RAY_LENGTH);
}

} // namespace

// ---- Stored tree lists ----

std::vector<std::uint8_t> TreePolyArea::EncodeTreeList(std::span<const TreeInstanceData> trees)
{
    // The count is followed, for each tree, by six floats, two 32-bit integers and a flag.
    // DecodeTreeList reads the same fields in the same order, so a new field means changing both
    // functions and TREE_RECORD_SIZE together.
    BinaryWriter writer;
    writer.WriteUInt32(static_cast<std::uint32_t>(trees.size()));
    for (const TreeInstanceData& tree : trees)
    {
        writer.WriteFloat(tree.Position.x);
        writer.WriteFloat(tree.Position.y);
        writer.WriteFloat(tree.Position.z);
        writer.WriteFloat(tree.Size);
        writer.WriteFloat(tree.Rotation);
        writer.WriteFloat(tree.Importance);
        writer.WriteInt32(tree.TemplateIdx);
        writer.WriteInt32(tree.LayerIdx);
        writer.WriteBool(tree.CreateHighTree);
    }
    return writer.TakeBytes();
}

TreePolyArea::TreeListRead TreePolyArea::DecodeTreeList(std::span<const std::uint8_t> blob)
{
    TreeListRead read;
    // A blob too short to hold the count, an empty one included, gives no trees and no error.
    if (blob.size() < TREE_LIST_HEADER_SIZE)
    {
        return read;
    }
    BinaryReader reader(blob);
    const std::uint32_t stored = reader.ReadUInt32().Value();
    // The count is a signed 32-bit number in the stored form: 2^31 and more are negative and read no trees.
    if (stored > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    {
        read.Error = "tree count " + std::to_string(stored) + " is negative";
        return read;
    }
    // The division drops an incomplete last record. With records of 33 bytes, a stored count of 5
    // and 100 bytes left give whole = 3: the error is set and three trees are still read. Capping
    // the count before the reserve also stops a damaged count from requesting a huge block of
    // memory.
    const std::size_t whole = reader.Remaining() / TREE_RECORD_SIZE;
    std::size_t count = stored;
    if (count > whole)
    {
        read.Error = "tree list of " + std::to_string(stored) + " trees ends after " + std::to_string(whole) +
                     " complete records";
        count = whole;
    }
    read.Trees.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
    {
        // Every read below fits: the count was capped by the whole records that remain.
        TreeInstanceData tree;
        tree.Position.x = reader.ReadFloat().Value();
        tree.Position.y = reader.ReadFloat().Value();
        tree.Position.z = reader.ReadFloat().Value();
        tree.Size = reader.ReadFloat().Value();
        tree.Rotation = reader.ReadFloat().Value();
        tree.Importance = reader.ReadFloat().Value();
        tree.TemplateIdx = reader.ReadInt32().Value();
        tree.LayerIdx = reader.ReadInt32().Value();
        // Read as a plain byte, so a value other than 0 or 1 still counts as true.
        tree.CreateHighTree = reader.ReadUInt8().Value() != 0;
        read.Trees.push_back(tree);
    }
    return read;
}

void TreePolyArea::PolySegment::OnBeforeSerialize()
{
    // The blob is rebuilt from the list each time, so a change made to InstanceData alone is lost
    // here.
    InstanceData = EncodeTreeList(TreeInstances);
}

void TreePolyArea::PolySegment::OnAfterDeserialize()
{
    TreeListRead read = DecodeTreeList(InstanceData);
    if (!read.Error.empty())
    {
        engine::Log::Error("tree list of forest part " + std::to_string(EdgeIndex) + ": " + read.Error);
    }
    // Taken over after an error as well, which keeps the complete records of a list that was cut
    // short.
    TreeInstances = std::move(read.Trees);
}

// ---- Border strips and level of detail ----

void TreePolyArea::RecreatePolys()
{
    // Only the number of points is compared, not their positions. Returning here is what preserves
    // trees that were loaded or scattered earlier.
    if (!PolySegments.empty() && PolySegments.size() == Points.size())
    {
        return;
    }
    if (PolySegments.empty())
    {
        engine::Log::Info("recreating polys, polysegments = null");
    }
    else
    {
        engine::Log::Info("recreating poly seg count = " + std::to_string(PolySegments.size()) +
                          ", points count = " + std::to_string(Points.size()));
    }
    // Replaces each strip with a fresh one, so trees and Disable flags are lost, and the interior
    // trees go the same way below.
    PolySegments.assign(Points.size(), PolySegment{});
    for (std::size_t i = 0; i < Points.size(); ++i)
    {
        PolySegment& strip = PolySegments[i];
        strip.EdgeIndex = static_cast<std::int32_t>(i);
        GetPolyCenterRadius(GetBorderPoly(static_cast<int>(i)), strip.Center, strip.Radius);
    }
    CenterSegment = PolySegment{};
    // -1 marks the interior, which belongs to no edge.
    CenterSegment.EdgeIndex = -1;
}

float TreePolyArea::FadeFarDistance() const
{
    return mManager != nullptr ? mManager->HighMeshFadeInFarDist : DEFAULT_FADE_FAR;
}

bool TreePolyArea::UpdateVisibility(const Vector2& camera)
{
    if (DisableBorder)
    {
        return false;
    }
    const float far = FadeFarDistance();
    bool changed = false;
    // "Exceeds": a camera exactly at the limit still runs the per-strip test.
    if ((camera - Center()).Magnitude() > Radius() + far + VISIBILITY_MARGIN)
    {
        for (PolySegment& strip : PolySegments)
        {
            // The old state has to be read before the next line clears it; the result is true if
            // at least one strip was visible.
            changed = changed || strip.Visible;
            strip.Visible = false;
        }
        return changed;
    }
    const float reach = far + VISIBILITY_MARGIN;
    for (std::size_t i = 0; i < PolySegments.size(); ++i)
    {
        PolySegment& strip = PolySegments[i];
        if (strip.Disable)
        {
            strip.Visible = false;
            continue;
        }
        // With far = 40 a strip needs its circle nearer than 30 m and its border within 50 m. A
        // strip of radius 12 whose centre is 41 m away passes the first test with 29, while at 45
        // m it fails with 33. The circle test comes first and spares the border test for distant
        // strips. The border distance is already squared, hence the squared reach.
        const bool visible = (camera - strip.Center).Magnitude() - strip.Radius < far - VISIBILITY_MARGIN &&
                             GetSqareDistanceFromBorder(static_cast<int>(i), camera) <= reach * reach;
        changed = changed || visible != strip.Visible;
        strip.Visible = visible;
    }
    return changed;
}

void TreePolyArea::ClearTreeInstanceData()
{
    CenterSegment.TreeInstances.clear();
    for (PolySegment& strip : PolySegments)
    {
        strip.TreeInstances.clear();
    }
    // Strips that still match the points in number keep their centres and Disable flags here,
    // having lost only their trees.
    RecreatePolys();
}

TreeRepo* TreePolyArea::ActiveRepo() const
{
    // The forest's own repository goes before the manager's. The result is null when neither is
    // there, so callers have to check it.
    if (Repo != nullptr)
    {
        return Repo;
    }
    return mManager != nullptr ? mManager->TreeRepo : nullptr;
}

std::size_t TreePolyArea::TreeCount() const
{
    std::size_t count = CenterSegment.TreeInstances.size();
    for (const PolySegment& strip : PolySegments)
    {
        count += strip.TreeInstances.size();
    }
    return count;
}

// ---- Scattering ----

void TreePolyArea::GenerateTreeInstanceData(engine::Random& random)
{
    // The winding is only reported and scattering goes on either way. The pass then draws
    // candidates cell by cell for each layer, sorts them into the interior or a strip, and falls
    // back to a single tree if none was placed.
    if (IsClockwise(Points))
    {
        engine::Log::Info("poly is clockwise");
    }
    if (PolySegments.size() != Points.size())
    {
        // The strips are indexed by edge number further down, so their count must be right before
        // the first tree is stored.
        RecreatePolys();
    }
    if (mManager == nullptr)
    {
        mManager = engine::FindFirst<TreeManager>();
    }
    // The bounds span the scatter grid below and so have to reflect the current points.
    CalculateBounds();
    // Emptied before the repository is checked, so a forest without one does not keep its old
    // trees.
    CenterSegment.TreeInstances.clear();
    for (PolySegment& strip : PolySegments)
    {
        strip.TreeInstances.clear();
    }
    const TreeRepo* repo = ActiveRepo();
    KV_GUARD_VOID(repo != nullptr, "TreePolyArea " + GetName() + ": no tree repository to scatter from");

    const std::vector<Vector2> inner = GetInnerPoly();
    // Worked out once for the pass, since they are tested for many candidates; the index is the
    // edge number.
    std::vector<std::vector<Vector2>> quads;
    quads.reserve(Points.size());
    for (std::size_t i = 0; i < Points.size(); ++i)
    {
        quads.push_back(GetBorderPoly(static_cast<int>(i)));
    }

    // A readable copy of the ground texture, made on the first hit that needs it and kept for the whole pass.
    std::shared_ptr<engine::Texture2D> groundTexture;
    // Gives nothing when the object hit has no terrain or the terrain's first layer has no
    // texture. Such a failure is not remembered, so the next hit tries again.
    auto brightnessAt = [&](const engine::RaycastHit& hit) -> std::optional<float>
    {
        if (groundTexture == nullptr)
        {
            const auto started = std::chrono::steady_clock::now();
            const engine::GameObject* object = hit.GetGameObject();
            const engine::Terrain* terrain = object != nullptr ? object->GetComponent<engine::Terrain>() : nullptr;
            const auto& data = terrain != nullptr ? terrain->GetTerrainData() : nullptr;
            if (data == nullptr || data->GetTerrainLayers().empty() ||
                data->GetTerrainLayers().front().diffuseTexture == nullptr)
            {
                return std::nullopt;
            }
            const engine::Texture2D& source = *data->GetTerrainLayers().front().diffuseTexture;
            groundTexture = std::make_shared<engine::Texture2D>(source.GetWidth(), source.GetHeight(),
                                                                engine::TextureFormat::RGBA32, false);
            (void)groundTexture->SetPixels(source.GetPixels());
            groundTexture->SetWrapModeU(source.GetWrapModeU());
            groundTexture->SetWrapModeV(source.GetWrapModeV());
            groundTexture->SetFilterMode(source.GetFilterMode());
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            engine::Log::Info("recreated readable ground texture in " + std::to_string(took.count()) + "msec");
        }
        const engine::Color c = groundTexture->GetPixelBilinear(hit.textureCoord.x, hit.textureCoord.y);
        // The mean of the three channels: 0.6, 0.5 and 0.4 give about 0.5.
        return (c.r + c.g + c.b) * 0.3333f;
    };

    bool placedAny = false;
    for (std::size_t layerIdx = 0; layerIdx < repo->TreeLayers.size(); ++layerIdx)
    {
        const TreeRepo::TreeLayer& layer = repo->TreeLayers[layerIdx];
        const int templates = static_cast<int>(layer.Templates.size());
        // Acts as the chance that a cell gets a candidate: a layer density of 0.5 in a forest of
        // density 0.6 gives 0.3, about three cells in ten.
        const float d = layer.Density * Density;
        const float g = layer.RasterSize;
        // Written as a negated comparison so that a raster size that is not a number is rejected
        // too.
        if (!(g > 0.0f) || templates == 0)
        {
            engine::Log::Error("TreePolyArea " + GetName() + ": layer " + std::to_string(layerIdx) +
                               " has no templates or a raster size that is not positive; skipped");
            continue;
        }
        // Only whole cells are scanned: 105 m at a raster of 10 m give 10 columns, and the last 5
        // m get no cell. The values stay floating point until the limit check has passed, so their
        // product cannot overflow an integer.
        const double columnsExact = std::floor((BoundMax().x - BoundMin().x) / g);
        const double rowsExact = std::floor((BoundMax().y - BoundMin().y) / g);
        if (!(columnsExact * rowsExact <= static_cast<double>(MAX_SCATTER_CELLS)))
        {
            engine::Log::Error("TreePolyArea " + GetName() + ": layer " + std::to_string(layerIdx) +
                               " would scan more than " + std::to_string(MAX_SCATTER_CELLS) + " cells; skipped");
            continue;
        }
        const int columns = static_cast<int>(columnsExact);
        const int rows = static_cast<int>(rowsExact);
        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                // The order of the draws is part of the result: a skipped cell uses only this one,
                // a kept candidate goes on to position, template, size, rotation and importance.
                // Adding or moving a draw changes the trees that follow for the same seed.
                if (d < random.Value())
                {
                    continue;
                }
                // Drawn in separate statements because C++ does not fix the order in which
                // constructor arguments are evaluated.
                const float r1 = random.Value();
                const float r2 = random.Value();
                // The point strays at most 0.4 of a cell from the cell's centre, so candidates in
                // neighbouring cells stay at least 0.2 of a cell apart. With g = 10, column 2 and
                // r1 = 0.75, x is 20 + 5 + 2 = 27 m from the lower bound.
                const Vector2 ground(BoundMin().x + g * static_cast<float>(column) + g / 2.0f + g * (0.8f * r1 - 0.4f),
                                     BoundMin().y + g * static_cast<float>(row) + g / 2.0f + g * (0.8f * r2 - 0.4f));
                const int templateIdx = random.Range(0, templates);

                // Stays 0 when the ray hits nothing; the candidate is kept all the same and skips
                // the brightness test.
                float height = 0.0f;
                const auto hit = GroundBelow(ground);
                if (hit)
                {
                    height = hit->point.y;
                }
                else
                {
                    engine::Log::Warning("TreePolyArea placement did not hit ground");
                }
                if (UseGroundTexDistribution && hit)
                {
                    // Ground brighter than the threshold gets no tree. If no brightness can be
                    // read, the candidate stays.
                    if (const auto brightness = brightnessAt(*hit); brightness && *brightness > DetectionThreshold)
                    {
                        continue;
                    }
                }
                const TreeRepo::TreeTemplate& source = layer.Templates[static_cast<std::size_t>(templateIdx)];
                TreeInstanceData tree;
                tree.Position = Vector3(ground.x, height, ground.y);
                // Limits of 0.8 and 1.2 with a draw of 0.25 give a size of 0.9.
                tree.Size = engine::Mathf::Lerp(source.HeightMultMin, source.HeightMultMax, random.Value());
                tree.Rotation = random.Value() * 360.0f;
                tree.Importance = random.Value();
                tree.TemplateIdx = templateIdx;
                tree.LayerIdx = static_cast<std::int32_t>(layerIdx);

                // Tested after the draws, so a point outside uses up as many random numbers as one
                // inside, and a changed outline does not shift the draws of later cells while grid
                // and ground stay the same.
                if (!IsPointInPolyConcave(Points, ground))
                {
                    continue;
                }
                // Without a border the whole outline counts as interior for ordinary layers.
                // Layers marked BorderOnly go on to the tests below.
                if (DisableBorder && !layer.BorderOnly)
                {
                    CenterSegment.TreeInstances.push_back(tree);
                    placedAny = true;
                    continue;
                }
                // A candidate of a BorderOnly layer that falls inside the inner outline is
                // dropped.
                if (IsPointInPolyConcave(inner, ground))
                {
                    if (!layer.BorderOnly)
                    {
                        CenterSegment.TreeInstances.push_back(tree);
                        placedAny = true;
                    }
                    continue;
                }
                // The first quad that holds the point takes the tree, and the break keeps it from
                // being stored twice where quads overlap. A point in none of them is dropped.
                for (std::size_t edge = 0; edge < quads.size(); ++edge)
                {
                    if (!IsPointInPolyConvex(quads[edge], ground))
                    {
                        continue;
                    }
                    // Trees of a disabled strip move to the interior list instead of vanishing.
                    // DisableBorder matters here only for BorderOnly layers, since the others were
                    // placed further up.
                    if (PolySegments[edge].Disable || DisableBorder)
                    {
                        CenterSegment.TreeInstances.push_back(tree);
                    }
                    else
                    {
                        PolySegments[edge].TreeInstances.push_back(tree);
                    }
                    placedAny = true;
                    break;
                }
            }
        }
    }

    // Takes the first layer that has templates and is not BorderOnly, and puts one of its trees at
    // the centre of the forest. If there is no such layer, the forest stays empty.
    if (!placedAny)
    {
        for (std::size_t layerIdx = 0; layerIdx < repo->TreeLayers.size(); ++layerIdx)
        {
            const TreeRepo::TreeLayer& layer = repo->TreeLayers[layerIdx];
            if (layer.BorderOnly || layer.Templates.empty())
            {
                continue;
            }
            const int templateIdx = random.Range(0, static_cast<int>(layer.Templates.size()));
            const auto hit = GroundBelow(Center());
            if (!hit)
            {
                engine::Log::Warning("TreePolyArea placement did not hit ground");
            }
            const TreeRepo::TreeTemplate& source = layer.Templates[static_cast<std::size_t>(templateIdx)];
            TreeInstanceData tree;
            // As in the scatter above, a missed ray puts the tree at height 0.
            tree.Position = Vector3(Center().x, hit ? hit->point.y : 0.0f, Center().y);
            tree.Size = engine::Mathf::Lerp(source.HeightMultMin, source.HeightMultMax, random.Value());
            tree.Rotation = random.Value() * 360.0f;
            tree.Importance = FALLBACK_IMPORTANCE;
            tree.TemplateIdx = templateIdx;
            tree.LayerIdx = static_cast<std::int32_t>(layerIdx);
            CenterSegment.TreeInstances.push_back(tree);
            break;
        }
    }
}

void TreePolyArea::RemapReferences(const engine::CloneContext& context)
{
    // The base class has references of its own to remap, so this call must stay.
    PolyBorderArea::RemapReferences(context);
    context.Remap(Repo);
    context.Remap(mManager);
}

} // namespace korveld
