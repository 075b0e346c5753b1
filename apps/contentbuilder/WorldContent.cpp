/*
 * Builds an area's playable world from JSON in two steps. WithWorld inlines the area's own source
 * file under "world", and AddWorldContent turns that entry into scene objects. Segments come
 * first, because links, equal pairs and object groups refer to them by id. Then come the links,
 * the groups with their objects, the terrain manager and finally the vegetation. One SourceJson is
 * passed through all the parsing and is checked where a value is about to be relied on and again
 * after the groups. Errors end the build at once and leave what was already added in the scene.
 */
#include "apps/contentbuilder/WorldContent.h"

#include "apps/contentbuilder/CrowdContent.h"
#include "apps/contentbuilder/GroundRayWorld.h"
#include "apps/contentbuilder/SourceJson.h"
#include "apps/contentbuilder/VegetationContent.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/Terrain.h"
#include "game/course/FinishArea.h"
#include "game/course/StartArea.h"
#include "game/world/CameraTower.h"
#include "game/world/CrowdArea.h"
#include "game/world/SingleObject.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SegmentObjectGroup.h"
#include "game/world/area/SlopeSegment.h"
#include "game/world/area/SnowEdgePlacement.h"
#include "game/world/area/TerrainManager.h"

#include <map>
#include <string>
#include <vector>

namespace korveld::content
{

using engine::GameObject;
using engine::Result;
using engine::Vector2;
using engine::Vector3;
using nlohmann::json;
namespace fs = std::filesystem;

namespace
{

// 4 << 20 is 4,194,304 bytes, passed to the file read as its size limit.
constexpr std::size_t MAX_WORLD_SOURCE = 4u << 20;

// Accepts exactly two numbers. `out` is written only after both have converted, so a failed read
// leaves the caller's value as it was.
bool ReadPoint(const json& node, Vector2& out)
{
    float x = 0.0f, y = 0.0f;
    if (!node.is_array() || node.size() != 2 || !engine::JsonFields::As(node[0], x) ||
        !engine::JsonFields::As(node[1], y))
        return false;
    out = Vector2(x, y);
    return true;
}

// The second coordinate of a source point is the world's z, and y comes from the height function:
// [10, 20] on ground of height 5 becomes (10, 5, 20).
Vector3 OnGround(const AreaTerrainSettings& settings, const Vector2& p, float above = 0.0f)
{
    return Vector3(p.x, AreaHeight(settings, p.x, p.y) + above, p.y);
}

/// The area's ground while its world is authored: vertical rays down onto the terrain height function (clamped
/// at 0 as the generated terrain is), so the authoring operations that project onto the ground (segment heights,
/// and with them the levels of the links) see the terrain the area will have. Current while it lives; the world
/// current before comes back afterwards.
class AuthoringGround final : public engine::PhysicsWorld
{
public:
    // The previous world must be fetched before MakeCurrent runs in the body; afterwards Current()
    // would give this object and the destructor would have nothing to go back to.
    explicit AuthoringGround(const AreaTerrainSettings& settings) : mSettings(settings), mPrevious(Current())
    {
        MakeCurrent();
    }
    ~AuthoringGround() override
    {
        if (mPrevious != nullptr)
        {
            mPrevious->MakeCurrent();
        }
    }

    void Simulate(float) override {}
    void SyncTransforms() override {}

protected:
    // Answers only exactly vertical downward rays; any sideways component gives no hit. The
    // distance is a plain height difference, which assumes a direction of length one: from y = 100
    // over ground at 40 the hit is at 60, reported if maxDistance is at least 60. An origin below
    // the ground gives a negative distance and no hit. The filter and the flag are ignored.
    void CollectRayHits(const Vector3& origin, const Vector3& dir, float maxDistance, const engine::QueryFilter&, bool,
                        std::vector<engine::RaycastHit>& out) override
    {
        if (!(dir.y < 0.0f) || dir.x != 0.0f || dir.z != 0.0f)
            return;
        const float h = std::max(0.0f, AreaHeight(mSettings, origin.x, origin.z));
        const float distance = origin.y - h;
        if (distance < 0.0f || distance > maxDistance)
            return;
        engine::RaycastHit hit;
        hit.point = Vector3(origin.x, h, origin.z);
        // Straight up whatever the slope, so this normal says nothing about the terrain's
        // inclination.
        hit.normal = Vector3::Up();
        hit.distance = distance;
        out.push_back(hit);
    }

private:
    // Held by reference, so the settings must outlive this object.
    const AreaTerrainSettings& mSettings;
    engine::PhysicsWorld* mPrevious;
};

// Returns a pointer into the link list of `from`, for changing the link in place; use it before
// that list changes. Null when the two are not linked in this direction.
SlopeSegment::AttachedSegmentData* LinkTo(SlopeSegment& from, const SlopeSegment* to)
{
    for (auto& link : from.AttachedSegments)
        if (link.Segment == to)
            return &link;
    return nullptr;
}

/// The scene's crowd repository, made with the first crowd area.
CrowdRepo& Crowds(engine::Scene& scene, CrowdRepo*& repo)
{
    // The pointer belongs to the caller and is passed by reference, so all groups of one build
    // share a repository and a world without crowds gets none.
    if (repo == nullptr)
        repo = AddCrowdRepo(scene);
    return *repo;
}

// Creates one child of the group for a source entry, sets it up by its "type" and files it in one
// of the group's two lists. Values of the wrong type are collected in `source` and mostly left for
// the caller to check after all groups.
Result<void> AddObject(const json& node, const AreaTerrainSettings& settings, SegmentObjectGroup& group,
                       CrowdRepo*& crowds, SourceJson& source)
{
    if (!source.IsObject(node, "objects[]"))
        return source.Check();
    const std::string type = source.Value(node, "type", std::string());
    const std::string name = source.Value(node, "name", type);
    GameObject* object = group.GetGameObject()->CreateChild(name);
    Vector2 at;
    if (node.contains("at") && !ReadPoint(node["at"], at))
        return Result<void>::Fail("object " + name + " has a bad position");
    object->GetTransform()->SetPosition(OnGround(settings, at));
    if (type == "single")
    {
        auto* single = object->AddComponent<SingleObject>();
        single->Radius = source.Value(node, "radius", 0.0f);
        // An object without a radius, or with one of 0, is not intersectable.
        single->Intersectable = single->Radius > 0.0f;
    }
    else if (type == "tower")
    {
        auto* tower = object->AddComponent<CameraTower>();
        GameObject* pivot = object->CreateChild("pivot");
        // The height is local to the tower object, which already stands on the terrain, so it
        // counts from the ground.
        pivot->GetTransform()->SetLocalPosition(Vector3(0.0f, source.Value(node, "height", 10.0f), 0.0f));
        tower->CamPivotTransform = pivot->GetTransform();
        // The zoom range lets a tower far from the slope frame the racer instead of showing it at the standard
        // field of view.
        tower->ZoomMin = source.Value(node, "zoomMin", tower->ZoomMin);
        tower->ZoomMax = source.Value(node, "zoomMax", tower->ZoomMax);
        // Omitted limits keep the component's defaults, so a "zoomMin" given alone fails too if it
        // exceeds the default maximum.
        if (tower->ZoomMin <= 0.0f || tower->ZoomMax < tower->ZoomMin)
            return Result<void>::Fail("tower " + name + " has a bad zoom range");
    }
    else if (type == "start")
    {
        object->AddComponent<StartArea>()->Id = source.Value(node, "id", 0);
    }
    else if (type == "finish")
    {
        object->AddComponent<FinishArea>()->Id = source.Value(node, "id", 0);
    }
    else if (type == "snowEdge")
    {
        auto* edge = object->AddComponent<SnowEdgePlacement>();
        for (const json& p : source.List(node, "points"))
        {
            Vector2 q;
            if (!ReadPoint(p, q))
                return Result<void>::Fail("snow edge " + name + " has a bad point");
            edge->Points.push_back(OnGround(settings, q));
        }
        // ReadPoint serves here just as a reader for a pair of numbers; without "scale" the
        // component keeps its own.
        if (node.contains("scale") && !ReadPoint(node["scale"], edge->Scale))
            return Result<void>::Fail("snow edge " + name + " has a bad scale");
    }
    else if (type == "crowd")
    {
        std::vector<Vector2> outline;
        for (const json& p : source.List(node, "outline"))
        {
            Vector2 q;
            if (!ReadPoint(p, q))
                return Result<void>::Fail("crowd " + name + " has a bad point");
            outline.push_back(q);
        }
        if (outline.size() < 3)
            return Result<void>::Fail("crowd " + name + " needs three points");
        // The outline is passed on in the coordinates listed, so the object goes back to the
        // origin and "at" has no lasting effect on a crowd.
        object->GetTransform()->SetPosition(Vector3::Zero());
        CrowdArea* crowd = AddCrowdArea(*object, Crowds(*object->GetScene(), crowds), std::move(outline),
                                        source.Value(node, "density", 0.5f), source.Value(node, "view", 0.0f));
        crowd->Intersectable = source.Value(node, "intersectable", true);
    }
    else
    {
        return Result<void>::Fail("object " + name + " has an unknown type '" + type + "'");
    }
    // An object with a "neighbour" goes into the inactive list kept for that segment id instead of
    // the active list. Two objects with neighbour 7 share one entry: the first creates it, the
    // second is appended.
    if (node.contains("neighbour"))
    {
        const std::int32_t neighbour = source.Value(node, "neighbour", -1);
        // Checked before the id is used, so a mistyped neighbour cannot create an entry under the
        // fallback -1.
        if (source.HasMistakes())
            return source.Check();
        for (auto& entry : group.AttachedSegments)
        {
            if (entry.SegmentId == neighbour)
            {
                entry.UsedWhenInactive.push_back(object);
                return Result<void>::Ok();
            }
        }
        group.AttachedSegments.push_back({neighbour, {object}});
        return Result<void>::Ok();
    }
    group.UsedWhenActive.push_back(object);
    return Result<void>::Ok();
}

} // namespace

json WithWorld(const json& area, const fs::path& worldSource)
{
    json out = area;
    std::int32_t id = -1;
    if (engine::JsonFields::Read(area, "id", id) == engine::JsonFields::ERead::WrongType)
        return out; // BuildArea names the mistake
    const fs::path file = worldSource / ("area" + std::to_string(id) + ".json");
    auto contents = engine::AtomicFile::Read(file, MAX_WORLD_SOURCE);
    if (!contents || !contents.Value().exists)
        return out;
    json world = json::parse(contents.Value().bytes, nullptr, false);
    // Parsing is set not to throw, so bad JSON arrives as a discarded value. The message is stored
    // as a string in place of the object, and AddWorldContent reports it as its error.
    out["world"] = world.is_discarded() ? json("invalid JSON in " + file.string()) : world;
    return out;
}

Result<void> AddWorldContent(const json& area, const AreaTerrainSettings& settings, engine::Scene& scene)
{
    if (!area.contains("world"))
        return Result<void>::Ok();
    const json& world = area["world"];
    if (!world.is_object())
        return Result<void>::Fail("area world: " + (world.is_string() ? world.get<std::string>() : "not an object"));

    SourceJson source("area world");
    GameObject* root = scene.CreateGameObject("Segments");
    auto* manager = root->AddComponent<SegmentManager>();
    std::map<std::int32_t, SlopeSegment*> byId;
    for (const json& node : source.List(world, "segments"))
    {
        const std::int32_t id = source.Value(node, "id", -1);
        const std::string description = source.Value(node, "description", std::string());
        const bool disabled = source.Value(node, "disabled", false);
        if (source.HasMistakes())
            return source.Check();
        // A missing id falls back to -1 and is refused here as well.
        if (id < 0 || byId.count(id) != 0)
            return Result<void>::Fail("area world: segment ids must be unique and 0 or more");
        auto* segment = root->CreateChild("Segment")->AddComponent<SlopeSegment>();
        segment->Id = id;
        segment->Description = description;
        segment->Disabled = disabled;
        for (const json& p : source.List(node, "outline"))
        {
            Vector2 q;
            if (!ReadPoint(p, q))
                return Result<void>::Fail("area world: segment " + std::to_string(id) + " has a bad point");
            segment->Points.push_back(q);
        }
        if (segment->Points.size() < 3)
            return Result<void>::Fail("area world: segment " + std::to_string(id) + " needs three points");
        // Needs the complete outline, so it comes after the last point.
        segment->CalculateBounds();
        manager->Segments.push_back(segment);
        byId[id] = segment;
    }
    // Links and names by the segment manager's authoring operations, over the area's ground.
    {
        // The block limits how long this ground is current: it is gone before the ray world for
        // the objects is made.
        AuthoringGround ground(settings);
        manager->FixSegmentConnections();
    }
    manager->UpdateNames();
    // Runs after the links are derived, since it only changes the level of existing ones. A link
    // is stored on both segments, so the pair [3, 5] sets 3 to 5 and 5 to 3.
    for (const json& pair : source.List(world, "equalLinks"))
    {
        std::int32_t first = -1, second = -1;
        if (!pair.is_array() || pair.size() != 2 || !engine::JsonFields::As(pair[0], first) ||
            !engine::JsonFields::As(pair[1], second) || byId.count(first) == 0 || byId.count(second) == 0)
            return Result<void>::Fail("area world: bad equal link");
        SlopeSegment* a = byId[first];
        SlopeSegment* b = byId[second];
        auto* ab = LinkTo(*a, b);
        auto* ba = LinkTo(*b, a);
        if (ab == nullptr || ba == nullptr)
            return Result<void>::Fail("area world: equal link between segments that share no edge");
        ab->Level = SlopeSegment::ELevel::Equal;
        ba->Level = SlopeSegment::ELevel::Equal;
    }

    // Objects are placed on the terrain of this scene (crowds cast their spectators onto it).
    GroundRayWorld ground(scene);
    CrowdRepo* crowds = nullptr;
    GameObject* groupsRoot = scene.CreateGameObject("SegmentObjectGroups");
    groupsRoot->AddComponent<SegmentGroupManager>();
    for (const json& node : source.List(world, "groups"))
    {
        const std::int32_t id = source.Value(node, "segment", -1);
        if (source.HasMistakes())
            return source.Check();
        // Also protects the lookup below: operator[] on an unknown id would insert a null segment.
        if (byId.count(id) == 0)
            return Result<void>::Fail("area world: group for unknown segment " + std::to_string(id));
        auto* group = groupsRoot->CreateChild("Group " + byId[id]->Description)->AddComponent<SegmentObjectGroup>();
        group->SegmentId = id;
        for (const json& object : source.List(node, "objects"))
        {
            // The prefix is added only where it is absent: "tower A has a bad zoom range" gets it,
            // while a message that already starts with "area world" passes unchanged.
            if (auto added = AddObject(object, settings, *group, crowds, source); !added)
                return Result<void>::Fail(added.Error().rfind("area world", 0) == 0 ? added.Error()
                                                                                    : "area world: " + added.Error());
        }
    }
    // Catches the mistakes AddObject left behind, such as a radius that is not a number.
    if (auto checked = source.Check(); !checked)
        return checked;

    auto* terrainManager = scene.CreateGameObject("TerrainManager")->AddComponent<TerrainManager>();
    // The terrain is looked up in the scene, so it has to be there before this function is called.
    terrainManager->Terrain = scene.FindFirst<engine::Terrain>(true);
    // Comes last because it lists forests in the scene's object groups, which must exist by then.
    if (auto vegetation = AddVegetation(world, scene); !vegetation)
        return Result<void>::Fail("area world: " + vegetation.Error());
    return Result<void>::Ok();
}

} // namespace korveld::content
