/*
 * Pins the results of physics queries and the sequence of contact callbacks. The query tests build
 * objects through the fixture and cast rays with the static Physics calls, which go to the
 * fixture's current world, so that world and the scene must be set up first. The callback tests
 * create a ScriptedWorld instead, place touching pairs in nextPairs and call Step. The base world
 * then works out from one step to the next whether a pair began, went on or ended, and components
 * on the two objects receive the result.
 */
#include "engine/physics/PhysicsWorld.h"

#include <array>
#include <limits>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace korveld::engine::test
{
namespace
{

class PhysicsWorldTest : public PhysicsTestScene
{
};

// Hits come sorted by distance; colliders at the same distance come in collider-id (creation) order, whatever
// order they sit in the scene.
TEST_F(PhysicsWorldTest, RaycastAllIsSortedByDistanceThenColliderId)
{
    // The ray starts at y = 30. The box tops lie at y = 21 for near, 11 for both ties and 1 for
    // far, giving distances 9, 19, 19 and 29.
    BoxCollider* far = MakeBox("far", Vector3(0, 0, 0), Vector3(2, 2, 2));
    BoxCollider* tieLater = MakeBox("tie later", Vector3(0, 10, 0), Vector3(2, 2, 2));
    BoxCollider* near = MakeBox("near", Vector3(0, 20, 0), Vector3(2, 2, 2));
    BoxCollider* tieFirst = MakeBox("tie first", Vector3(0, 10, 0), Vector3(4, 2, 4));
    // tieFirst was made after tieLater, so the tie at y = 11 orders tieLater first by id.
    const std::vector<RaycastHit> hits = Physics::RaycastAll(Vector3(0, 30, 0), Vector3::Down(), 100.0f);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].GetCollider(), near);
    EXPECT_EQ(hits[1].GetCollider(), tieLater);
    EXPECT_EQ(hits[2].GetCollider(), tieFirst);
    EXPECT_EQ(hits[3].GetCollider(), far);
    EXPECT_LT(hits[1].colliderId, hits[2].colliderId);
    EXPECT_FLOAT_EQ(hits[1].distance, hits[2].distance);
    EXPECT_NEAR(hits[0].distance, 9.0f, 1e-5f);
    EXPECT_NEAR(hits[3].distance, 29.0f, 1e-5f);

    // The single nearest hit and the two-hit buffer agree with that order.
    const auto nearest = Physics::Raycast(Vector3(0, 30, 0), Vector3::Down(), 100.0f);
    ASSERT_TRUE(nearest.has_value());
    EXPECT_EQ(nearest->GetCollider(), near);
    // Four colliders lie on the ray but the buffer holds two, so the call returns the number
    // written and keeps the nearest ones.
    std::array<RaycastHit, 2> buffer;
    ASSERT_EQ(Physics::RaycastNonAlloc(Vector3(0, 30, 0), Vector3::Down(), buffer, 100.0f), 2);
    EXPECT_EQ(buffer[0].GetCollider(), near);
    EXPECT_EQ(buffer[1].GetCollider(), tieLater);
    // Equal-distance tie for the nearest hit also goes to the lower id.
    const auto tie = Physics::Raycast(Vector3(0, 30, 0), Vector3::Down(), 100.0f, ~0u);
    ASSERT_TRUE(tie.has_value());
    // Without near, the two boxes with tops at y = 11 are the closest, both at distance 19, so
    // this query is the one that the tie rule decides.
    near->SetEnabled(false);
    EXPECT_EQ(Physics::Raycast(Vector3(0, 30, 0), Vector3::Down(), 100.0f)->GetCollider(), tieLater);
}

TEST_F(PhysicsWorldTest, LayerMasksSelectWhatQueriesSee)
{
    constexpr int TERRAIN = 8;
    constexpr int TRACK = 9;
    MakeBox("ground", Vector3(0, 0, 0), Vector3(10, 1, 10), TERRAIN);
    MakeBox("course", Vector3(0, 2, 0), Vector3(10, 1, 10), TRACK);
    MakeBox("ignored", Vector3(0, 4, 0), Vector3(10, 1, 10), LayerMask::IGNORE_RAYCAST_LAYER);

    struct Case
    {
        std::uint32_t mask;
        const char* expected; // nearest hit's object, or nullptr
        std::size_t all;
    };
    // The box tops are at y = 0.5, 2.5 and 4.5, so "ignored" is nearest whenever its layer is in
    // the mask. The default mask leaves that layer out, hence "course" with two hits, while
    // EVERYTHING gives "ignored" with three. No object is on layer 3, so that mask finds nothing.
    const Case cases[] = {
        {LayerMask::Bit(TERRAIN), "ground", 1},
        {LayerMask::Bit(TRACK), "course", 1},
        {LayerMask::Bit(TERRAIN) | LayerMask::Bit(TRACK), "course", 2},
        {Physics::DEFAULT_RAYCAST_LAYERS, "course", 2},
        {LayerMask::EVERYTHING, "ignored", 3},
        {LayerMask::Bit(3), nullptr, 0},
    };
    for (const Case& c : cases)
    {
        const auto hit = Physics::Raycast(Vector3(1, 10, 1), Vector3::Down(), 100.0f, c.mask);
        if (c.expected == nullptr)
        {
            EXPECT_FALSE(hit.has_value());
        }
        else
        {
            ASSERT_TRUE(hit.has_value()) << c.mask;
            EXPECT_EQ(hit->GetGameObject()->GetName(), c.expected);
            EXPECT_EQ(hit->layer, hit->GetGameObject()->GetLayer());
        }
        EXPECT_EQ(Physics::RaycastAll(Vector3(1, 10, 1), Vector3::Down(), 100.0f, c.mask).size(), c.all);
    }
}

TEST_F(PhysicsWorldTest, DistanceLimitsDirectionAndStartInsideShapes)
{
    // The top face is at y = 1, so a ray going down from y = 5 meets it after exactly 4 units: a
    // limit of 4 reaches it and 3.99 falls short.
    MakeBox("box", Vector3(0, 0, 0), Vector3(2, 2, 2));
    // Unnormalised direction is normalised; the limit is inclusive of the surface.
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -7, 0), 4.0f).has_value());
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::Down(), 3.99f).has_value());
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::Zero(), 100.0f).has_value());
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::Up(), 100.0f).has_value());
    // A ray that starts inside a shape does not report it.
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 0), Vector3::Down(), 100.0f).has_value());
    // Unlimited length.
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 5000, 0), Vector3::Down()).has_value());
    // Bad input answers no hit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Physics::Raycast(Vector3(0, nan, 0), Vector3::Down(), 100.0f).has_value());
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, nan, 0), 100.0f).has_value());
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::Down(), nan).has_value());
    EXPECT_TRUE(Physics::RaycastAll(Vector3(0, 5, 0), Vector3(nan, -1, 0), 100.0f).empty());
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::Down(), -1.0f).has_value());
}

TEST_F(PhysicsWorldTest, PrimitiveShapesReportPointAndNormal)
{
    SphereCollider* sphere = Make("sphere", Vector3(10, 0, 0))->AddComponent<SphereCollider>();
    sphere->SetRadius(2.0f);
    CapsuleCollider* capsule = Make("capsule", Vector3(20, 0, 0))->AddComponent<CapsuleCollider>();
    // The height of 4 includes the round caps, so the top is at y = 2. The straight part ends 0.5
    // lower, at y = 1.5, which is why the ray at y = 1 meets the side at x = 19.5 with a level
    // normal.
    capsule->SetRadius(0.5f);
    capsule->SetHeight(4.0f);
    MakeBox("box", Vector3(30, 0, 0), Vector3(2, 2, 2))->GetTransform()->SetRotation(Quaternion::Euler(0, 0, 45));
    // The box was turned through its Transform after it was made, so the transforms are brought
    // into the world before the rays are cast.
    Physics::SyncTransforms();

    struct Case
    {
        Vector3 origin, direction;
        Vector3 point, normal;
    };
    // The half sides are 1, so the half diagonal is the root of 1 + 1. The turned box has its left
    // corner at x = 30 - d, and its upper left face recedes one unit in x per unit of height, so
    // the ray at y = 0.2 lands at x = 30 - d + 0.2.
    const float d = 1.41421356f; // half diagonal of the turned box
    const Case cases[] = {
        {{10, 10, 0}, {0, -1, 0}, {10, 2, 0}, {0, 1, 0}},
        {{5, 0, 0}, {1, 0, 0}, {8, 0, 0}, {-1, 0, 0}},
        {{20, 10, 0}, {0, -1, 0}, {20, 2, 0}, {0, 1, 0}},   // cap
        {{15, 1, 0}, {1, 0, 0}, {19.5f, 1, 0}, {-1, 0, 0}}, // side
        {{30, 10, 0}, {0, -1, 0}, {30, d, 0}, {0, 0, 0}},   // edge of the turned box (normal checked apart)
        {{25, 0.2f, 0}, {1, 0, 0}, {30 - d + 0.2f, 0.2f, 0}, {-0.70710678f, 0.70710678f, 0}},
    };
    for (const Case& c : cases)
    {
        const auto hit = Physics::Raycast(c.origin, c.direction, 100.0f);
        ASSERT_TRUE(hit.has_value()) << c.origin.x << "," << c.origin.y;
        EXPECT_NEAR(hit->point.x, c.point.x, 1e-4f);
        EXPECT_NEAR(hit->point.y, c.point.y, 1e-4f);
        EXPECT_NEAR(hit->point.z, c.point.z, 1e-4f);
        // A zero normal in the table marks the ray that lands on an edge, where two faces meet and
        // either face's normal could be reported.
        if (c.normal != Vector3::Zero())
        {
            EXPECT_NEAR(hit->normal.x, c.normal.x, 1e-4f);
            EXPECT_NEAR(hit->normal.y, c.normal.y, 1e-4f);
        }
        // Primitive shapes have no triangles, so the index stays at -1, which no mesh hit can be
        // confused with.
        EXPECT_EQ(hit->triangleIndex, -1);
    }
}

TEST_F(PhysicsWorldTest, DisabledCollidersAndInactiveObjectsAreNotHit)
{
    BoxCollider* box = MakeBox("box", Vector3::Zero(), Vector3(2, 2, 2));
    const Vector3 origin(0, 5, 0);
    ASSERT_TRUE(Physics::Raycast(origin, Vector3::Down(), 10.0f).has_value());
    // Each switch is put back before the next one is tried, so every miss has a single cause.
    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(origin, Vector3::Down(), 10.0f).has_value());
    box->SetEnabled(true);
    box->GetGameObject()->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(origin, Vector3::Down(), 10.0f).has_value());
    box->GetGameObject()->SetActive(true);
    EXPECT_TRUE(Physics::Raycast(origin, Vector3::Down(), 10.0f).has_value());
    // Triggers are hit as long as the world's setting allows it. The same box disappears from
    // queries only after that setting is turned off.
    box->SetTrigger(true);
    EXPECT_TRUE(Physics::Raycast(origin, Vector3::Down(), 10.0f).has_value());
    mWorld->SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics::Raycast(origin, Vector3::Down(), 10.0f).has_value());
}

TEST_F(PhysicsWorldTest, HitHandleReadsAbsentOnceTheColliderIsDestroyed)
{
    BoxCollider* box = MakeBox("box", Vector3::Zero(), Vector3(2, 2, 2));
    const auto hit = Physics::Raycast(Vector3(0, 5, 0), Vector3::Down(), 10.0f);
    ASSERT_TRUE(hit.has_value());
    // The hit is kept past the life of its collider. Destruction takes effect at once, so the
    // handle must already answer null on the next line, with no step or frame in between.
    SceneManager::DestroyImmediate(box->GetGameObject());
    EXPECT_EQ(hit->GetCollider(), nullptr);
    EXPECT_EQ(hit->GetGameObject(), nullptr);
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), Vector3::Down(), 10.0f).has_value());
}

TEST_F(PhysicsWorldTest, CopiedJointsConnectTheCopiedBodies)
{
    // The tree holds one joint to a body inside it, from thigh to pelvis, and one joint from the
    // root to a body outside it. A copy must redirect the first and leave the second alone.
    GameObject* root = Make("ragdoll", Vector3::Zero());
    Rigidbody* pelvis = root->AddComponent<Rigidbody>();
    GameObject* thigh = root->CreateChild("thigh");
    thigh->AddComponent<Rigidbody>();
    HingeJoint* knee = thigh->AddComponent<HingeJoint>();
    knee->SetConnectedBody(pelvis);
    Rigidbody* outside = Make("outside", Vector3::Zero())->AddComponent<Rigidbody>();
    HingeJoint* toOutside = root->AddComponent<HingeJoint>();
    toOutside->SetConnectedBody(outside);

    GameObject* copy = mScenes.Instantiate(*root);
    ASSERT_NE(copy, nullptr);
    const HingeJoint* copiedKnee = copy->GetTransform()->Find("thigh")->GetGameObject()->GetComponent<HingeJoint>();
    ASSERT_NE(copiedKnee, nullptr);
    // The pelvis body sits on the root, so its counterpart is the body on the root of the copy.
    EXPECT_EQ(copiedKnee->GetConnectedBody(), copy->GetComponent<Rigidbody>());
    EXPECT_NE(copiedKnee->GetConnectedBody(), pelvis);
    // A body outside the copied tree stays connected as it was.
    EXPECT_EQ(copy->GetComponent<HingeJoint>()->GetConnectedBody(), outside);
}

/// A world whose "backend" hands out scripted touching pairs, to pin the enter / stay / exit bookkeeping.
class ScriptedWorld final : public PhysicsWorld
{
public:
    // The list stays as it is until the test changes it, so two steps in a row without an edit
    // report the same pair twice, which is how a stay is produced.
    std::vector<ContactPairRecord> nextPairs;
    // Overwrites the pairs of the step before and ignores the time step. An empty nextPairs
    // therefore means that nothing touches any more.
    void Simulate(float) override { mContactPairs = nextPairs; }
    void SyncTransforms() override {}

protected:
    // Adds no hits, so this world serves the callback tests alone and its rays find nothing.
    void CollectRayHits(const Vector3&, const Vector3&, float, const QueryFilter&, bool,
                        std::vector<RaycastHit>&) override
    {
    }
};

// Writes each callback as one line of text, in the order of arrival, so that a test can compare a
// whole sequence at once. The text names the other object, not the one that owns the recorder.
class Recorder final : public Component, public ICollisionListener
{
public:
    std::vector<std::string> events;
    void OnCollisionEnter(const Collision& c) override { Record("enter", c); }
    void OnCollisionStay(const Collision& c) override { Record("stay", c); }
    void OnCollisionExit(const Collision& c) override { Record("exit", c); }
    void OnTriggerEnter(Collider& other) override { events.push_back("trigger enter " + other.GetName()); }
    void OnTriggerExit(Collider& other) override { events.push_back("trigger exit " + other.GetName()); }

private:
    // Appends one word per contact point, so an event without contacts ends after the name, as in
    // "exit upper". A normal whose y is zero counts as "down".
    void Record(const char* what, const Collision& c)
    {
        std::string text = std::string(what) + " " + (c.gameObject != nullptr ? c.gameObject->GetName() : "?");
        for (const ContactPoint& p : c.contacts)
        {
            text += p.normal.y > 0.0f ? " up" : " down";
        }
        events.push_back(text);
    }
};

TEST_F(PhysicsWorldTest, CallbacksFollowEnterStayExitOnBothSides)
{
    ScriptedWorld world;
    BoxCollider* lower = MakeBox("lower", Vector3::Zero(), Vector3::One());
    BoxCollider* upper = MakeBox("upper", Vector3(0, 1, 0), Vector3::One());
    Recorder* lowerRec = lower->GetGameObject()->AddComponent<Recorder>();
    Recorder* upperRec = upper->GetGameObject()->AddComponent<Recorder>();

    ContactPairRecord touch;
    touch.a = lower; // lower id first; the normal points from b (upper) to a (lower): down
    touch.b = upper;
    touch.points.push_back(ContactPoint{Vector3(0, 0.5f, 0), Vector3(0, -1, 0), -0.01f, nullptr, nullptr});

    // Two steps with the pair give enter and then stay. The first step without it gives exit, and
    // the last one must add nothing, which shows that an exit is reported once.
    world.nextPairs = {touch};
    world.Step(0.02f);
    world.Step(0.02f);
    world.nextPairs.clear();
    world.Step(0.02f);
    world.Step(0.02f);

    // Both sides get the same contact, but with the normal turned toward the receiver: lower sees
    // (0, -1, 0) as "down" and upper sees (0, 1, 0) as "up".
    EXPECT_EQ(lowerRec->events, (std::vector<std::string>{"enter upper down", "stay upper down", "exit upper"}));
    EXPECT_EQ(upperRec->events, (std::vector<std::string>{"enter lower up", "stay lower up", "exit lower"}));

    // As a trigger, the same pair goes to the trigger callbacks, which carry no contact points.
    // The second step leaves no text in the recorder, so enter and exit are the last two events.
    touch.trigger = true;
    world.nextPairs = {touch};
    world.Step(0.02f);
    world.Step(0.02f);
    world.nextPairs.clear();
    world.Step(0.02f);
    EXPECT_EQ(lowerRec->events.back(), "trigger exit upper");
    EXPECT_EQ(lowerRec->events[lowerRec->events.size() - 2], "trigger enter upper");
}

// Destroys the other object from inside its own callback, while the world is still in the middle
// of Step.
class Destroyer final : public Component, public ICollisionListener
{
public:
    void OnCollisionEnter(const Collision& c) override { SceneManager::DestroyImmediate(c.gameObject); }
};

// A callback that destroys the other object at once: its own callbacks are skipped, nothing dangles.
TEST_F(PhysicsWorldTest, CallbacksSurviveDestroyingTheOtherSide)
{
    ScriptedWorld world;
    BoxCollider* lower = MakeBox("lower", Vector3::Zero(), Vector3::One());
    BoxCollider* upper = MakeBox("upper", Vector3(0, 1, 0), Vector3::One());
    lower->GetGameObject()->AddComponent<Destroyer>();
    upper->GetGameObject()->AddComponent<Recorder>();
    ContactPairRecord touch;
    touch.a = lower;
    touch.b = upper;
    touch.points.push_back(ContactPoint{});
    world.nextPairs = {touch};
    world.Step(0.02f);
    // The scripted pair still names the destroyed box, so it is cleared before the next step. That
    // step then has to end a pair of which one side no longer exists.
    world.nextPairs.clear();
    world.Step(0.02f);
    EXPECT_EQ(mScene->FindRoot("upper"), nullptr);
    EXPECT_NE(mScene->FindRoot("lower"), nullptr);
}

} // namespace
} // namespace korveld::engine::test
