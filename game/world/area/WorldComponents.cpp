#include "game/world/area/WorldComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/terrain/Terrain.h"
#include "game/course/FinishArea.h"
#include "game/course/StartArea.h"
#include "game/world/CameraTower.h"
#include "game/world/LiftRopeAttachment.h"
#include "game/world/SingleObject.h"
#include "game/world/SkiLift.h"
#include "game/world/SlopeObjectGroup.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "game/world/area/SlopeSegment.h"
#include "game/world/area/SnowEdgePlacement.h"
#include "game/world/area/SplinePlacement.h"
#include "game/world/area/TerrainManager.h"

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

void PolygonFields(PolyArea& p, SceneArchive& a)
{
    a.Field("points", p.Points);
    if (a.IsReading())
    {
        p.CalculateBounds();
    }
}

void SlopeSegmentFields(SlopeSegment& s, SceneArchive& a)
{
    PolygonFields(s, a);
    a.Field("id", s.Id);
    a.Field("description", s.Description);
    a.Field("disabled", s.Disabled);
    const int count = ListCount(a, "link", s.AttachedSegments.size());
    if (a.IsReading())
    {
        s.AttachedSegments.assign(static_cast<std::size_t>(count), {});
    }
    for (int i = 0; i < count; ++i)
    {
        SlopeSegment::AttachedSegmentData& link = s.AttachedSegments[static_cast<std::size_t>(i)];
        const std::string key = "link" + std::to_string(i);
        a.Ref(key + "Segment", link.Segment);
        a.Field(key + "Level", link.Level);
        a.Field(key + "Edge", link.EdgeIdx);
    }
}

void GroupFields(SegmentObjectGroup& g, SceneArchive& a)
{
    a.Field("segmentId", g.SegmentId);
    a.Field("positionAnchor", g.PositionAnchor);
    a.Refs("usedWhenActive", g.UsedWhenActive);
    const int count = ListCount(a, "attached", g.AttachedSegments.size());
    if (a.IsReading())
    {
        g.AttachedSegments.assign(static_cast<std::size_t>(count), {});
    }
    for (int i = 0; i < count; ++i)
    {
        SegmentObjectGroup::AttachedSegmentData& entry = g.AttachedSegments[static_cast<std::size_t>(i)];
        const std::string key = "attached" + std::to_string(i);
        a.Field(key + "SegmentId", entry.SegmentId);
        a.Refs(key + "UsedWhenInactive", entry.UsedWhenInactive);
    }
}

void SingleObjectFields(SingleObject& o, SceneArchive& a)
{
    a.Field("intersectable", o.Intersectable);
    a.Field("radius", o.Radius);
    a.Field("alignToGround", o.AlignToGround);
    a.Field("xIsForward", o.XisForward);
    a.Field("heightOffset", o.HeightOffset);
}

void AttachmentFields(LiftRopeAttachment& l, SceneArchive& a)
{
    a.Ref("left", l.LeftRopeAttachment);
    a.Ref("right", l.RightRopeAttachment);
}

} // namespace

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
                                       SingleObjectFields(t, a);
                                       a.Field("zoomMin", t.ZoomMin);
                                       a.Field("zoomMax", t.ZoomMax);
                                       a.Ref("camPivot", t.CamPivotTransform);
                                   });
    // The members are interface references, which scene files cannot name yet: only the polygon is stored.
    registry.Register<SlopeObjectGroup>("SlopeObjectGroup",
                                        [](SlopeObjectGroup& g, SceneArchive& a) { PolygonFields(g, a); });
    registry.Register<TerrainManager>("TerrainManager",
                                      [](TerrainManager& m, SceneArchive& a) { a.Ref("terrain", m.Terrain); });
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
