/*
 * Describes how the world's components are stored in scene files and registers those descriptions
 * by type name. One field function per type serves both directions: the archive either reads into
 * the component or writes from it, and code branches on IsReading only where the two differ. Field
 * carries plain values, Ref and Refs carry scene objects, and Asset carries assets. Shared helpers
 * handle polygons and counted lists, and RegisterWorldComponents ties everything together. Keys
 * are part of the stored format, so renaming one cuts off the data in existing scenes.
 */
#include "game/world/area/WorldComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/terrain/Terrain.h"
#include "game/core/CoreComponents.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/RaceSceneSetup.h"
#include "game/course/FinishArea.h"
#include "game/course/StartArea.h"
#include "game/model/TextureRenderer.h"
#include "game/model/util/Base64.h"
#include "game/world/AdSceneManager.h"
#include "game/world/BillboardCreator.h"
#include "game/world/CameraManager.h"
#include "game/world/CameraTower.h"
#include "game/world/CrowdArea.h"
#include "game/world/CrowdAreaRenderer.h"
#include "game/world/CrowdRepo.h"
#include "game/world/Instanced3dTreeRenderer.h"
#include "game/world/Instanced3dTreeRenderer2.h"
#include "game/world/LiftRopeAttachment.h"
#include "game/world/LocalAdController.h"
#include "game/world/MovingParticleSystem.h"
#include "game/world/RtCompositeTemplate.h"
#include "game/world/Sequence.h"
#include "game/world/SingleObject.h"
#include "game/world/SkiLift.h"
#include "game/world/SlopeObjectGroup.h"
#include "game/world/SpectatorPose.h"
#include "game/world/SpriteTreeRenderer.h"
#include "game/world/TreeManager.h"
#include "game/world/TreePolyArea.h"
#include "game/world/TreeRepo.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "game/world/area/SlopeSegment.h"
#include "game/world/area/SnowEdgePlacement.h"
#include "game/world/area/TerrainNeighbors.h"
#include "game/world/area/TiledTextureInfo.h"
#include "game/world/area/SplinePlacement.h"
#include "game/world/area/TerrainManager.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace korveld
{

using engine::SceneArchive;

namespace
{

/// Most links or border lists a stored segment or group may declare; more is corrupt data.
constexpr int MAX_LIST_ENTRIES = 256;

/// Lists of records holding references are stored flat ("<name>Count", "<name><i>..."), so every reference is read
/// straight into its final place in the component (references resolve after all objects of the file exist).
int ListCount(SceneArchive& a, const std::string& name, std::size_t current)
{
    // The current size is the value to write; when reading, the stored number takes its place. The
    // limits are applied after the Field call so that they cover what was just read: a stored -3
    // becomes 0 and a stored 1000 becomes 256.
    int count = static_cast<int>(current);
    a.Field(name + "Count", count);
    if (count < 0)
    {
        count = 0;
    }
    if (count > MAX_LIST_ENTRIES)
    {
        count = MAX_LIST_ENTRIES;
    }
    return count;
}

/// The count of a flat list, read or written; a reading archive also sizes the list (default records).
template <class T> int FlatList(SceneArchive& a, const std::string& name, std::vector<T>& list)
{
    const int count = ListCount(a, name, list.size());
    if (a.IsReading())
    {
        // The list gets its full size before any record is read, because references are bound to
        // the address of their field and resolved later. Growing the list in between would move
        // the records and leave those bindings pointing at old storage. Earlier contents are
        // dropped.
        list.assign(static_cast<std::size_t>(count), T{});
    }
    return count;
}

// Stores the outline shared by segments, slope object groups, crowd areas and forests. The bounds
// are not stored but derived from the points, so they must be recalculated as soon as the points
// are read.
void PolygonFields(PolyArea& p, SceneArchive& a)
{
    a.Field("points", p.Points);
    if (a.IsReading())
    {
        p.CalculateBounds();
    }
}

// Links are written flat under numbered keys: two links give "linkCount" = 2, then "link0Segment",
// "link0Level", "link0Edge" and the same three for "link1". The linked segment is a scene
// reference, while the level and edge are plain values.
void SlopeSegmentFields(SlopeSegment& s, SceneArchive& a)
{
    PolygonFields(s, a);
    a.Field("id", s.Id);
    a.Field("description", s.Description);
    a.Field("disabled", s.Disabled);
    const int count = FlatList(a, "link", s.AttachedSegments);
    for (int i = 0; i < count; ++i)
    {
        SlopeSegment::AttachedSegmentData& link = s.AttachedSegments[static_cast<std::size_t>(i)];
        const std::string key = "link" + std::to_string(i);
        a.Ref(key + "Segment", link.Segment);
        a.Field(key + "Level", link.Level);
        a.Field(key + "Edge", link.EdgeIdx);
    }
}

// Segments are named by id here, not by reference as in SlopeSegmentFields, so they have to be
// matched up by number elsewhere. The objects to switch are references: one list for the group
// itself, and one more per attached segment under keys such as "attached0UsedWhenInactive".
void GroupFields(SegmentObjectGroup& g, SceneArchive& a)
{
    a.Field("segmentId", g.SegmentId);
    a.Field("positionAnchor", g.PositionAnchor);
    a.Refs("usedWhenActive", g.UsedWhenActive);
    const int count = FlatList(a, "attached", g.AttachedSegments);
    for (int i = 0; i < count; ++i)
    {
        SegmentObjectGroup::AttachedSegmentData& entry = g.AttachedSegments[static_cast<std::size_t>(i)];
        const std::string key = "attached" + std::to_string(i);
        a.Field(key + "SegmentId", entry.SegmentId);
        a.Refs(key + "UsedWhenInactive", entry.UsedWhenInactive);
    }
    a.Refs("nearbyTreeAreas", g.NearbyTreeAreas);
}

/// Most border strips a stored forest may declare (one per polygon corner).
constexpr int MAX_FOREST_STRIPS = 4096;

// Two flat lists are nested by extending the key: the second layer's first template has its prefab
// under "layer1Template0Prefab", and that layer's template count is "layer1TemplateCount". The
// layer list is sized before the inner lists, so each template list is already inside its final
// layer when its references are read. The limit of 256 applies to each list separately.
void TreeRepoFields(TreeRepo& r, SceneArchive& a)
{
    const int layers = FlatList(a, "layer", r.TreeLayers);
    for (int i = 0; i < layers; ++i)
    {
        TreeRepo::TreeLayer& layer = r.TreeLayers[static_cast<std::size_t>(i)];
        const std::string key = "layer" + std::to_string(i);
        a.Field(key + "Density", layer.Density);
        a.Field(key + "BorderOnly", layer.BorderOnly);
        a.Field(key + "RasterSize", layer.RasterSize);
        a.Field(key + "ShowOnMap", layer.ShowOnMap);
        const int templates = FlatList(a, key + "Template", layer.Templates);
        for (int j = 0; j < templates; ++j)
        {
            TreeRepo::TreeTemplate& entry = layer.Templates[static_cast<std::size_t>(j)];
            const std::string t = key + "Template" + std::to_string(j);
            // The prefab is an object in the scene while the billboard prefab is an asset, so the
            // two need different archive calls.
            a.Ref(t + "Prefab", entry.Prefab);
            a.Asset(t + "BillboardPrefab", entry.BillboardPrefab);
            a.Field(t + "BillboardOffset", entry.BillboardOffset);
            a.Field(t + "Size", entry.Size);
            a.Field(t + "HeightMultMin", entry.HeightMultMin);
            a.Field(t + "HeightMultMax", entry.HeightMultMax);
        }
    }
    a.Field("billboardsTilingX", r.BillboardsTilingX);
    a.Field("billboardsTilingY", r.BillboardsTilingY);
    a.Asset("billboardMaterial", r.BillboardMaterial);
    a.Asset("billboardFadeMaterial", r.BillboardFadeMaterial);
    a.Asset("spritesMaterial", r.SpritesMaterial);
}

/// A forest part: its flags and geometry, and its trees as the Base64 text of the stored tree list.
void ForestPartFields(TreePolyArea::PolySegment& part, SceneArchive& a, const std::string& key)
{
    a.Field(key + "Edge", part.EdgeIndex);
    a.Field(key + "Disable", part.Disable);
    a.Field(key + "Center", part.Center);
    a.Field(key + "Radius", part.Radius);
    std::string trees;
    if (!a.IsReading())
    {
        // OnBeforeSerialize has to come before the encoding, because the text is made from
        // InstanceData.
        part.OnBeforeSerialize();
        trees = Base64::Encode(part.InstanceData);
    }
    a.Field(key + "Trees", trees);
    if (a.IsReading())
    {
        auto bytes = Base64::Decode(trees);
        if (!bytes)
        {
            engine::Log::Error("tree list of forest part " + key + " is not Base64: " + bytes.Error());
        }
        // Text that cannot be decoded costs only this part its trees: the error is logged, the
        // byte list becomes empty and loading goes on with the next part. InstanceData must be
        // replaced before OnAfterDeserialize runs, since that call follows up on the bytes just
        // read.
        part.InstanceData = bytes ? std::move(bytes).Value() : std::vector<std::uint8_t>{};
        part.OnAfterDeserialize();
    }
}

/// Most spectators one stored crowd area may hold.
constexpr std::size_t MAX_CROWD_INSTANCES = 100000;

// Stores the polygon, the settings and the spectators. The spectators are split into two lists for
// the archive and joined again by index when reading, so position i and template index i must
// belong to the same spectator.
void CrowdAreaFields(CrowdArea& c, SceneArchive& a)
{
    PolygonFields(c, a);
    a.Field("density", c.Density);
    a.Field("viewDirectionAngle", c.ViewDirectionAngle);
    a.Field("intersectable", c.Intersectable);
    a.Ref("crowdRepo", c.CrowdRepo);
    // The spectators as two parallel lists: ground positions and template indices.
    std::vector<engine::Vector3> positions;
    std::vector<int> prefabs;
    if (!a.IsReading())
    {
        for (const auto& spectator : c.Instances)
        {
            positions.push_back(spectator.Position);
            prefabs.push_back(spectator.PrefabIndex);
        }
    }
    a.Field("instancePositions", positions);
    a.Field("instancePrefabs", prefabs);
    // Without stored positions the existing spectators are left as they are; an empty stored list,
    // by contrast, clears them.
    if (a.IsReading() && a.Has("instancePositions"))
    {
        // The shortest length wins, so neither list is read past its end: 5 positions with 3
        // template indices give 3 spectators, and the two unmatched positions are dropped. The
        // limit also caps oversized lists at 100000.
        const std::size_t count = std::min({positions.size(), prefabs.size(), MAX_CROWD_INSTANCES});
        c.Instances.clear();
        for (std::size_t i = 0; i < count; ++i)
        {
            c.Instances.push_back({positions[i], prefabs[i]});
        }
    }
}

// Each composite is a numbered record with a plain name, its target materials as assets and its
// template as a scene reference, for example "composite0Template". The renderer, the item template
// and the resolution are stored once for the whole manager.
void AdSceneManagerFields(AdSceneManager& m, SceneArchive& a)
{
    const int count = FlatList(a, "composite", m.AdCompositeTextures);
    for (int i = 0; i < count; ++i)
    {
        AdSceneManager::AdCompositeTexture& composite = m.AdCompositeTextures[static_cast<std::size_t>(i)];
        const std::string key = "composite" + std::to_string(i);
        a.Field(key + "Name", composite.Name);
        a.Asset(key + "TargetMaterials", composite.TargetMaterials);
        a.Ref(key + "Template", composite.CompositeTemplate);
    }
    a.Ref("textureRenderer", m.TextureRenderer);
    a.Ref("imageItemTemplate", m.ImageItemTemplate);
    a.Field("resolutionX", m.ResolutionX);
    a.Field("resolutionY", m.ResolutionY);
}

// The slot ids travel as a single field, but the images are assets and get a key each:
// "imageCount" first, then "image0", "image1" and so on.
void LocalAdImagesFields(LocalAdImages& images, SceneArchive& a)
{
    a.Field("slotIds", images.SlotIds);
    const int count = FlatList(a, "image", images.Images);
    for (int i = 0; i < count; ++i)
    {
        a.Asset("image" + std::to_string(i), images.Images[static_cast<std::size_t>(i)]);
    }
}

// Stores a forest as its outline and settings, one part per border strip, and one interior part.
// The strips do not go through FlatList because its limit of 256 is too low here: an outline with
// 300 corners may have 300 strips, and the last 44 would be lost.
void TreePolyAreaFields(TreePolyArea& f, SceneArchive& a)
{
    PolygonFields(f, a);
    a.Field("border", f.Border);
    a.Ref("repo", f.Repo);
    a.Field("density", f.Density);
    a.Field("disableBorder", f.DisableBorder);
    a.Field("detectionThreshold", f.DetectionThreshold);
    a.Field("useGroundTexDistribution", f.UseGroundTexDistribution);
    int strips = static_cast<int>(f.PolySegments.size());
    a.Field("stripCount", strips);
    // Clamping comes before the conversion to an unsigned size; a negative count would otherwise
    // turn into a huge one in the assign below.
    strips = std::clamp(strips, 0, MAX_FOREST_STRIPS);
    if (a.IsReading())
    {
        // Starting from default parts keeps trees of an earlier state out of the strips that are
        // about to be read.
        f.PolySegments.assign(static_cast<std::size_t>(strips), {});
    }
    for (int i = 0; i < strips; ++i)
    {
        ForestPartFields(f.PolySegments[static_cast<std::size_t>(i)], a, "strip" + std::to_string(i));
    }
    // There is exactly one interior part, so it needs no count or number, and it is stored even
    // when the forest has no strips.
    ForestPartFields(f.CenterSegment, a, "interior");
}

// Kept as a function of its own because CameraTower stores the same fields ahead of its own.
void SingleObjectFields(SingleObject& o, SceneArchive& a)
{
    a.Field("intersectable", o.Intersectable);
    a.Field("radius", o.Radius);
    a.Field("alignToGround", o.AlignToGround);
    a.Field("xIsForward", o.XisForward);
    a.Field("heightOffset", o.HeightOffset);
}

// The two sides are separate references, and GondolaAttachment in turn refers to its attachment by
// one reference.
void AttachmentFields(LiftRopeAttachment& l, SceneArchive& a)
{
    a.Ref("left", l.LeftRopeAttachment);
    a.Ref("right", l.RightRopeAttachment);
}

} // namespace

// Registers each type under the name that FindByName looks up, together with its field function.
// Three types may already be registered by other code and are checked for first; that check only
// sees registrations made before this function runs, so the order of the registration calls at
// startup matters. The core and race scene setups are not registered here: only the functions for
// their world references are handed over.
void RegisterWorldComponents()
{
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Get();
    registry.Register<SlopeSegment>("SlopeSegment", SlopeSegmentFields);
    registry.Register<SegmentManager>("SegmentManager",
                                      [](SegmentManager& m, SceneArchive& a) { a.Refs("segments", m.Segments); });
    registry.Register<SegmentGroupManager>("SegmentGroupManager", [](SegmentGroupManager& m, SceneArchive& a)
                                           { a.Refs("groups", m.SegmentObjectGroups); });
    registry.Register<SegmentObjectGroup>("SegmentObjectGroup", GroupFields);
    registry.Register<SingleObject>("SingleObject", SingleObjectFields);
    registry.Register<CameraTower>("CameraTower",
                                   [](CameraTower& t, SceneArchive& a)
                                   {
                                       // A tower is also a SingleObject, so the base fields are
                                       // stored under the same keys as for a plain one. A field
                                       // added to SingleObjectFields therefore reaches towers as
                                       // well.
                                       SingleObjectFields(t, a);
                                       a.Field("zoomMin", t.ZoomMin);
                                       a.Field("zoomMax", t.ZoomMax);
                                       a.Ref("camPivot", t.CamPivotTransform);
                                   });
    // The members are interface references, which scene files cannot name yet: only the polygon is stored.
    registry.Register<SlopeObjectGroup>("SlopeObjectGroup",
                                        [](SlopeObjectGroup& g, SceneArchive& a) { PolygonFields(g, a); });
    // The terrain reference is the only stored part. Bounds, light-map corners and anchor lists
    // are worked out by TerrainManager::Init once the scenes are loaded, so they cannot go stale
    // in a file.
    registry.Register<TerrainManager>("TerrainManager",
                                      [](TerrainManager& m, SceneArchive& a) { a.Ref("terrain", m.Terrain); });
    // These are the references TerrainNeighbors::Start passes to its tile, so they must be
    // resolved before the component starts.
    registry.Register<TerrainNeighbors>("TerrainNeighbors",
                                        [](TerrainNeighbors& n, SceneArchive& a)
                                        {
                                            a.Ref("left", n.left);
                                            a.Ref("top", n.top);
                                            a.Ref("right", n.right);
                                            a.Ref("bottom", n.bottom);
                                        });
    // The marker has no state, so it is registered by name alone, without a field function.
    registry.Register<TiledTextureInfo>("TiledTextureInfo");
    registry.Register<SnowEdgePlacement>("SnowEdgePlacement",
                                         [](SnowEdgePlacement& s, SceneArchive& a)
                                         {
                                             a.Field("points", s.Points);
                                             a.Asset("material", s.Material);
                                             a.Field("createCollider", s.CreateCollider);
                                             a.Field("scale", s.Scale);
                                             a.Ref("highRoot", s.HighRoot);
                                             a.Ref("lowRoot", s.LowRoot);
                                         });
    // Shares the keys for points, scale, collider and both roots with SnowEdgePlacement, but takes
    // its look from template objects in the scene instead of a material asset. The two enums are
    // stored with the component, so changing an enumerator's number would change the meaning of
    // existing scenes: meshDirection 1 is ZAxis, slopeAdaption 1 is Shear.
    registry.Register<SplinePlacement>("SplinePlacement",
                                       [](SplinePlacement& s, SceneArchive& a)
                                       {
                                           a.Field("points", s.Points);
                                           a.Ref("meshPrefab", s.MeshPrefab);
                                           a.Field("meshDirection", s.MeshDirection);
                                           a.Ref("meshPrefabLow", s.MeshPrefabLow);
                                           a.Field("createCollider", s.CreateCollider);
                                           a.Field("slopeAdaption", s.SlopeAdaption);
                                           a.Field("scale", s.Scale);
                                           a.Ref("highRoot", s.HighRoot);
                                           a.Ref("lowRoot", s.LowRoot);
                                       });
    registry.Register<TreeRepo>("TreeRepo", TreeRepoFields);
    registry.Register<TreePolyArea>("TreePolyArea", TreePolyAreaFields);
    registry.Register<TreeManager>("TreeManager",
                                   [](TreeManager& m, SceneArchive& a)
                                   {
                                       a.Ref("treeRepo", m.TreeRepo);
                                       a.Field("highMeshFadeInNearDist", m.HighMeshFadeInNearDist);
                                       a.Field("highMeshFadeInFarDist", m.HighMeshFadeInFarDist);
                                   });
    registry.Register<Instanced3dTreeRenderer2>("Instanced3dTreeRenderer2",
                                                [](Instanced3dTreeRenderer2& r, SceneArchive& a)
                                                {
                                                    a.Ref("staticMeshRoot", r.StaticMeshRoot);
                                                    a.Field("tintBillboard", r.TintBillboard);
                                                    a.Field("tint3d", r.Tint3d);
                                                    a.Field("fadeColor", r.FadeColor);
                                                });
    // Registered without a field function, unlike Instanced3dTreeRenderer2, so this registration
    // stores no settings for it.
    registry.Register<Instanced3dTreeRenderer>("Instanced3dTreeRenderer");
    // Only the link to the forest is stored, here and for SpriteTreeRenderer below. The trees
    // themselves are saved once, with the TreePolyArea.
    registry.Register<LightmapTreeRenderer>("LightmapTreeRenderer", [](LightmapTreeRenderer& r, SceneArchive& a)
                                            { a.Ref("treePolyArea", r.TreePolyArea); });
    registry.Register<SpriteTreeRenderer>("SpriteTreeRenderer", [](SpriteTreeRenderer& r, SceneArchive& a)
                                          { a.Ref("treePolyArea", r.TreePolyArea); });
    // These keys begin with a capital letter, unlike those of the registrations around them. Keep
    // the spelling, since stored scenes carry it.
    registry.Register<CameraManager>("CameraManager",
                                     [](CameraManager& c, SceneArchive& a)
                                     {
                                         a.Field("PreviewTextureSize", c.PreviewTextureSize);
                                         a.Field("CameraEditorRotation", c.CameraEditorRotation);
                                         a.Field("CameraEditor3dRotation", c.CameraEditor3dRotation);
                                         a.Field("GroundLayerMask", c.GroundLayerMask);
                                     });
    registry.Register<BillboardCreator>("BillboardCreator",
                                        [](BillboardCreator& c, SceneArchive& a)
                                        {
                                            a.Refs("objectsToRender", c.ObjectsToRender);
                                            a.Field("billboardImageWidth", c.BillboardImageWidth);
                                            a.Field("billboardImageHeight", c.BillboardImageHeight);
                                            a.Field("tilingHorizontal", c.TilingHorizontal);
                                            a.Field("tilingVertical", c.TilingVertical);
                                            a.Field("normalsShader", c.NormalsShader);
                                            a.Field("renderTopView", c.RenderTopView);
                                            a.Field("flipObjectFront", c.FlipObjectFront);
                                            a.Field("flipObjectSide", c.FlipObjectSide);
                                        });
    registry.Register<TreeCombiner>("TreeCombiner",
                                    [](TreeCombiner& c, SceneArchive& a)
                                    {
                                        a.Ref("input", c.Input);
                                        a.Ref("output", c.Output);
                                        a.Field("filename", c.Filename);
                                    });
    registry.Register<AdSceneManager>("AdSceneManager", AdSceneManagerFields);
    registry.Register<LocalAdImages>("LocalAdImages", LocalAdImagesFields);
    registry.Register<RtCompositeTemplate>("RtCompositeTemplate",
                                           [](RtCompositeTemplate& t, SceneArchive& a)
                                           {
                                               a.Refs("roots", t.Roots);
                                               a.Field("ids", t.Ids);
                                           });
    registry.Register<RtItemTemplate>("RtItemTemplate",
                                      [](RtItemTemplate& t, SceneArchive& a)
                                      {
                                          a.Ref("image", t.Image);
                                          a.Ref("text", t.Text);
                                      });
    // Uses the same two keys as RtItemTemplate, but each holds a list of references here instead
    // of a single one, so the field functions of the two types cannot be swapped or merged.
    registry.Register<RtQuadTemplate>("RtQuadTemplate",
                                      [](RtQuadTemplate& t, SceneArchive& a)
                                      {
                                          a.Refs("text", t.Text);
                                          a.Refs("image", t.Image);
                                      });
    // An earlier registration under this name is kept along with its field function; this one only
    // fills the gap.
    if (registry.FindByName("TextureRenderer") == nullptr)
    {
        registry.Register<TextureRenderer>("TextureRenderer",
                                           [](TextureRenderer& r, SceneArchive& a)
                                           {
                                               a.Ref("rtCamera", r.RtCamera);
                                               a.Ref("renderCanvasRoot", r.RenderCanvasRoot);
                                           });
    }
    registry.Register<CrowdRepo>("CrowdRepo",
                                 [](CrowdRepo& r, SceneArchive& a)
                                 {
                                     a.Refs("crowdPrefabs", r.CrowdPrefabs);
                                     a.Asset("billboardMaterial", r.BillboardMaterial);
                                     a.Field("tiling", r.Tiling);
                                     a.Field("billboardSize", r.BillboardSize);
                                     a.Field("billboardYOffset", r.BillboardYOffset);
                                 });
    registry.Register<CrowdArea>("CrowdArea", CrowdAreaFields);
    // Stores just the two roots; the spectators belong to the CrowdArea entry above.
    registry.Register<CrowdAreaRenderer>("CrowdAreaRenderer",
                                         [](CrowdAreaRenderer& r, SceneArchive& a)
                                         {
                                             a.Ref("root3d", r.Root3d);
                                             a.Ref("rootBillboards", r.RootBillboards);
                                         });
    registry.Register<SpectatorPose>("SpectatorPose",
                                     [](SpectatorPose& p, SceneArchive& a)
                                     {
                                         a.Ref("figure", p.Figure);
                                         a.Ref("armsDown", p.ArmsDown);
                                         a.Ref("armsUp", p.ArmsUp);
                                         a.Ref("clapping", p.Clapping);
                                         a.Ref("waving", p.Waving);
                                     });
    registry.Register<MovingParticleSystem>("MovingParticleSystem",
                                            [](MovingParticleSystem& m, SceneArchive& a) { a.Field("size", m.Size); });
    // Supplies the setup's references to the three world managers as a separate function, so this
    // code names the world types and the setup's other fields are left out of it.
    SetCoreSceneWorldFields(
        [](CoreSceneSetup& s, SceneArchive& a)
        {
            a.Ref("CameraManager", s.CameraManager);
            a.Ref("SegmentManager", s.SegmentManager);
            a.Ref("TerrainManager", s.TerrainManager);
        });
    SetRaceSceneWorldFields(
        [](RaceSceneSetup& s, SceneArchive& a)
        {
            a.Ref("TreeManager", s.TreeManager);
            a.Ref("SegmentGroupManager", s.SegmentGroupManager);
            a.Ref("PreviewSequence", s.PreviewSequence);
            a.Ref("AdSceneManager", s.AdSceneManager);
            // The looks are read by now: their particle templates bind to the looks' final places.
            for (std::size_t i = 0; i < s.WeatherSettings.size(); ++i)
            {
                // No count is stored for these references; the loop relies on the weather settings
                // already being in the list. The number in the key is the index, so
                // "WeatherParticles2" belongs to the third setting, and reordering the settings
                // without renaming the keys would give them each other's particles.
                a.Ref("WeatherParticles" + std::to_string(i), s.WeatherSettings[i].ParticlePrefab);
            }
        });
    registry.Register<LiftRopeAttachment>("LiftRopeAttachment", AttachmentFields);
    registry.Register<GondolaAttachment>("GondolaAttachment", [](GondolaAttachment& g, SceneArchive& a)
                                         { a.Ref("attachment", g.Attachment); });
    // The start and finish areas are slope objects of the groups; their ids are all the world needs stored. The
    // course code's own registration, when it has one, is kept.
    if (registry.FindByName("StartArea") == nullptr)
    {
        registry.Register<StartArea>("StartArea", [](StartArea& s, SceneArchive& a) { a.Field("id", s.Id); });
    }
    if (registry.FindByName("FinishArea") == nullptr)
    {
        registry.Register<FinishArea>("FinishArea", [](FinishArea& f, SceneArchive& a) { a.Field("id", f.Id); });
    }
    // Stations, masts, gondolas, the gondola prefab and both roots are scene references, and the
    // rope material is the one asset. The masts and gondolas go through Refs as whole lists, so
    // they need no numbered keys or FlatList call.
    registry.Register<SkiLift>("SkiLift",
                               [](SkiLift& l, SceneArchive& a)
                               {
                                   a.Ref("valleyStation", l.ValleyStation);
                                   a.Ref("mountainStation", l.MountainStation);
                                   a.Refs("masts", l.Masts);
                                   a.Ref("gondolaPrefab", l.GondolaPrefab);
                                   a.Refs("gondolas", l.Gondolas);
                                   a.Ref("ropesRoot", l.RopesRoot);
                                   a.Ref("gondolasRoot", l.GondolasRoot);
                                   a.Asset("ropeMaterial", l.RopeMaterial);
                                   a.Field("gondolaDistance", l.GondolaDistance);
                                   a.Field("ropeLength", l.RopeLength);
                               });
}

} // namespace korveld
