#include "engine/bullet/BulletPhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/math/Random.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/scene/FrameLoop.h"
#include "engine/terrain/HeightfieldBuilder.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace korveld::engine::test
{
namespace
{

constexpr float DT = 0.02f;

class ContactCounter final : public Component, public ICollisionListener
{
public:
    int enters = 0;
    int stays = 0;
    int exits = 0;
    Collision lastEnter;
    void OnCollisionEnter(const Collision& c) override
    {
        ++enters;
        lastEnter = c;
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision&) override { ++exits; }
};

class BulletPhysicsWorldTest : public PhysicsTestScene
{
protected:
    Rigidbody* MakeDynamicBox(const std::string& name, const Vector3& position, const Vector3& size, int layer = 0)
    {
        BoxCollider* box = MakeBox(name, position, size, layer);
        return box->GetGameObject()->AddComponent<Rigidbody>();
    }

    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            mWorld->Step(DT);
        }
    }
};

TEST_F(BulletPhysicsWorldTest, DroppedBoxComesToRestOnAPlane)
{
    MakeBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    Rigidbody* body = MakeDynamicBox("crate", Vector3(0, 3, 0), Vector3::One());
    Run(20);
    EXPECT_LT(body->GetVelocity().y, -1.0f); // falling under gravity
    Run(230);
    const Vector3 p = body->GetTransform()->GetPosition();
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_NEAR(p.z, 0.0f, 0.01f);
    EXPECT_LT(body->GetVelocity().Magnitude(), 0.01f);
    EXPECT_LT(Vector3::Angle(body->GetTransform()->Up(), Vector3::Up()), 1.0f);
    Run(200);
    EXPECT_TRUE(body->IsSleeping());
    body->AddForce(Vector3(0, 100, 0), ForceMode::Impulse);
    mWorld->Step(DT);
    EXPECT_FALSE(body->IsSleeping());
    EXPECT_GT(body->GetVelocity().y, 50.0f);
}

TEST_F(BulletPhysicsWorldTest, KinematicBodyTouchingAStaticBoxRaisesExactlyOneEnter)
{
    BoxCollider* wall = MakeBox("pole", Vector3(0, 0, 0), Vector3(1, 1, 1));
    ContactCounter* wallCounter = wall->GetGameObject()->AddComponent<ContactCounter>();
    BoxCollider* skier = MakeBox("skier", Vector3(-3, 0, 0), Vector3(1, 1, 1));
    Rigidbody* body = skier->GetGameObject()->AddComponent<Rigidbody>();
    body->SetKinematic(true);
    ContactCounter* skierCounter = skier->GetGameObject()->AddComponent<ContactCounter>();

    // Move at 5 m/s into the pole and stay inside it for a while, then leave.
    Vector3 p(-3, 0, 0);
    for (int i = 0; i < 40; ++i)
    {
        p.x = std::min(-0.6f, p.x + 5.0f * DT);
        body->MovePosition(p);
        mWorld->Step(DT);
    }
    EXPECT_EQ(skierCounter->enters, 1);
    EXPECT_EQ(wallCounter->enters, 1);
    EXPECT_GT(skierCounter->stays, 5);
    EXPECT_EQ(skierCounter->exits, 0);
    EXPECT_EQ(skierCounter->lastEnter.gameObject, wall->GetGameObject());
    ASSERT_FALSE(skierCounter->lastEnter.contacts.empty());
    // The normal points from the pole towards the skier; the impact speed is the kinematic body's speed.
    EXPECT_LT(skierCounter->lastEnter.contacts.front().normal.x, -0.9f);
    EXPECT_NEAR(skierCounter->lastEnter.relativeVelocity.Magnitude(), 5.0f, 0.01f);
    EXPECT_EQ(skierCounter->lastEnter.contacts.front().otherCollider, wall);
    // The kinematic body is not pushed back: it went where it was told.
    EXPECT_NEAR(skier->GetTransform()->GetPosition().x, -0.6f, 1e-5f);

    body->MovePosition(Vector3(-5, 0, 0));
    Run(2);
    EXPECT_EQ(skierCounter->exits, 1);
    EXPECT_EQ(wallCounter->exits, 1);
    EXPECT_EQ(skierCounter->enters, 1);
}

TEST_F(BulletPhysicsWorldTest, KinematicBodyPushesSimulatedBodies)
{
    MakeBox("ground", Vector3(0, -0.5f, 0), Vector3(40, 1, 40));
    Rigidbody* crate = MakeDynamicBox("crate", Vector3(0, 0.5f, 0), Vector3::One());
    BoxCollider* plough = MakeBox("plough", Vector3(-2, 0.5f, 0), Vector3(1, 1, 3));
    Rigidbody* ploughBody = plough->GetGameObject()->AddComponent<Rigidbody>();
    ploughBody->SetKinematic(true);
    Run(10);
    for (int i = 0; i < 100; ++i)
    {
        ploughBody->MovePosition(Vector3(-2.0f + 2.0f * DT * static_cast<float>(i + 1), 0.5f, 0));
        mWorld->Step(DT);
    }
    // The plough moved 4 m; the crate was pushed ahead of it.
    EXPECT_NEAR(plough->GetTransform()->GetPosition().x, 2.0f, 1e-4f);
    EXPECT_GT(crate->GetTransform()->GetPosition().x, 2.4f);
    EXPECT_NEAR(ploughBody->GetVelocity().x, 2.0f, 1e-3f);
}

TEST_F(BulletPhysicsWorldTest, MaterialsSetTheBounceByTheirCombineMode)
{
    struct Case
    {
        PhysicMaterialCombine mode;
        float minRebound, maxRebound; // height reached after the first bounce, from a 5 m drop
    };
    const Case cases[] = {
        {PhysicMaterialCombine::Minimum, 0.0f, 0.05f}, // min(0.9, 0) = 0: no bounce
        {PhysicMaterialCombine::Average, 0.5f, 2.5f},  // 0.45
        {PhysicMaterialCombine::Maximum, 2.5f, 5.0f},  // 0.9
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        BoxCollider* ground = MakeBox("ground", Vector3(x, -0.5f, 0), Vector3(4, 1, 4));
        ground->SetSharedMaterial(std::make_shared<PhysicMaterial>("snow"));
        auto rubber = std::make_shared<PhysicMaterial>("rubber");
        rubber->bounciness = 0.9f;
        rubber->bounceCombine = c.mode;
        SphereCollider* ball = Make("ball", Vector3(x, 5.5f, 0))->AddComponent<SphereCollider>();
        ball->SetSharedMaterial(rubber);
        Rigidbody* body = ball->GetGameObject()->AddComponent<Rigidbody>();
        x += 20.0f;
        bool bounced = false;
        float peak = 0.0f;
        for (int i = 0; i < 150; ++i)
        {
            mWorld->Step(DT);
            bounced = bounced || body->GetVelocity().y > 0.5f;
            if (bounced)
            {
                peak = std::max(peak, body->GetTransform()->GetPosition().y - 0.5f);
            }
        }
        EXPECT_GE(peak, c.minRebound) << static_cast<int>(c.mode);
        EXPECT_LE(peak, c.maxRebound) << static_cast<int>(c.mode);
    }
}

TEST_F(BulletPhysicsWorldTest, IgnoredLayerPairsDoNotCollide)
{
    constexpr int SKIER = 10;
    mWorld->IgnoreLayerCollision(SKIER, SKIER, true);
    MakeBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20), 0);
    Rigidbody* lower = MakeDynamicBox("skier a", Vector3(0, 0.5f, 0), Vector3::One(), SKIER);
    Rigidbody* upper = MakeDynamicBox("skier b", Vector3(0, 2.0f, 0), Vector3::One(), SKIER);
    Run(100);
    // b fell through a and rests on the ground inside it.
    EXPECT_NEAR(lower->GetTransform()->GetPosition().y, 0.5f, 0.03f);
    EXPECT_NEAR(upper->GetTransform()->GetPosition().y, 0.5f, 0.03f);
    EXPECT_TRUE(mWorld->GetIgnoreLayerCollision(SKIER, SKIER));
    EXPECT_FALSE(mWorld->GetIgnoreLayerCollision(SKIER, 0));

    // Moving an overlapping collider to a layer that collides makes the pair count from then on.
    ContactCounter* counter = upper->GetGameObject()->AddComponent<ContactCounter>();
    Run(2);
    EXPECT_EQ(counter->enters, 0);
    lower->GetGameObject()->SetLayer(0);
    Run(2);
    EXPECT_EQ(counter->enters, 1);
}

TEST_F(BulletPhysicsWorldTest, ForceModesChangeVelocityAsDocumented)
{
    struct Case
    {
        ForceMode mode;
        float expectedDeltaV; // for a force of 10 along x on a 2 kg body over one step
    };
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * DT},
        {ForceMode::Acceleration, 10.0f * DT},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        Rigidbody* body = MakeDynamicBox("body", Vector3(100.0f * static_cast<float>(i++), 50, 0), Vector3::One());
        body->SetMass(2.0f);
        body->SetUseGravity(false);
        mWorld->Step(DT);
        body->AddForce(Vector3(10, 0, 0), c.mode);
        mWorld->Step(DT);
        EXPECT_NEAR(body->GetVelocity().x, c.expectedDeltaV, 1e-4f) << static_cast<int>(c.mode);
        EXPECT_NEAR(body->GetVelocity().y, 0.0f, 1e-6f);
        // Forces do not carry over to the next step.
        mWorld->Step(DT);
        EXPECT_NEAR(body->GetVelocity().x, c.expectedDeltaV, 1e-4f);
    }
}

TEST_F(BulletPhysicsWorldTest, AngularVelocityIsCappedAndRelativeForcesUseTheBodyAxes)
{
    Rigidbody* body = MakeDynamicBox("spinner", Vector3(0, 50, 0), Vector3::One());
    body->SetUseGravity(false);
    body->SetMaxAngularVelocity(3.0f);
    body->AddTorque(Vector3(0, 100, 0), ForceMode::VelocityChange);
    mWorld->Step(DT);
    EXPECT_NEAR(body->GetAngularVelocity().Magnitude(), 3.0f, 1e-4f);

    Rigidbody* turned = MakeDynamicBox("turned", Vector3(10, 50, 0), Vector3::One());
    turned->SetUseGravity(false);
    turned->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
    turned->AddRelativeForce(Vector3(0, 0, 1), ForceMode::VelocityChange); // local forward = world +x
    mWorld->Step(DT);
    EXPECT_NEAR(turned->GetVelocity().x, 1.0f, 1e-4f);
    EXPECT_NEAR(turned->GetVelocity().z, 0.0f, 1e-4f);
}

TEST_F(BulletPhysicsWorldTest, MovingASimulatedBodysTransformTeleportsIt)
{
    Rigidbody* body = MakeDynamicBox("crate", Vector3(0, 10, 0), Vector3::One());
    Run(5);
    body->GetTransform()->SetPosition(Vector3(5, 20, 5));
    mWorld->Step(DT);
    const Vector3 p = body->GetTransform()->GetPosition();
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.y, 20.0f, 0.1f);
    // Queries see a simulated body where the step left it.
    const auto hit = Physics::Raycast(Vector3(5, 40, 5), Vector3::Down(), 100.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, p.y + 0.5f, 1e-3f);
}

TEST_F(BulletPhysicsWorldTest, HingeJointHoldsAPendulumAtItsAnchor)
{
    Rigidbody* bob = MakeDynamicBox("bob", Vector3(2, 10, 0), Vector3(0.2f, 0.2f, 0.2f));
    HingeJoint* hinge = bob->GetGameObject()->AddComponent<HingeJoint>();
    hinge->SetAnchor(Vector3(-2, 0, 0)); // the world point (0, 10, 0)
    hinge->SetAxis(Vector3(0, 0, 1));
    float lowest = 10.0f;
    for (int i = 0; i < 100; ++i)
    {
        mWorld->Step(DT);
        const Vector3 p = bob->GetTransform()->GetPosition();
        EXPECT_NEAR(Vector3::Distance(p, Vector3(0, 10, 0)), 2.0f, 0.05f);
        EXPECT_NEAR(p.z, 0.0f, 0.01f);
        lowest = std::min(lowest, p.y);
    }
    EXPECT_LT(lowest, 8.2f); // it swung down
}

// Ragdoll limbs: a body hung from the world by a fixed or a character joint stays at its anchor.
TEST_F(BulletPhysicsWorldTest, FixedAndCharacterJointsHoldTheirAnchor)
{
    struct Case
    {
        bool fixed;
        float maxTravel; // how far the body centre may move
    };
    for (const Case& c : {Case{true, 0.05f}, Case{false, 2.1f}})
    {
        Rigidbody* limb = MakeDynamicBox("limb", Vector3(c.fixed ? 50.0f : 60.0f, 10, 0), Vector3(0.2f, 1.0f, 0.2f));
        Joint* joint = c.fixed ? static_cast<Joint*>(limb->GetGameObject()->AddComponent<FixedJoint>())
                               : static_cast<Joint*>(limb->GetGameObject()->AddComponent<CharacterJoint>());
        joint->SetAnchor(Vector3(0, 0.5f, 0)); // the top end
        const Vector3 start = limb->GetTransform()->GetPosition();
        const Vector3 anchor = start + Vector3(0, 0.5f, 0);
        limb->AddForce(Vector3(3, 0, 1), ForceMode::VelocityChange);
        for (int i = 0; i < 100; ++i)
        {
            mWorld->Step(DT);
            const Vector3 top = limb->GetTransform()->TransformPoint(Vector3(0, 0.5f, 0));
            EXPECT_LT(Vector3::Distance(top, anchor), 0.05f) << c.fixed;
            EXPECT_LT(Vector3::Distance(limb->GetTransform()->GetPosition(), start), c.maxTravel);
        }
    }
}

class TriggerCounter final : public Component, public ICollisionListener
{
public:
    std::vector<std::string> events;
    void OnTriggerEnter(Collider& other) override { events.push_back("enter " + other.GetName()); }
    void OnTriggerExit(Collider& other) override { events.push_back("exit " + other.GetName()); }
    void OnCollisionEnter(const Collision&) override { events.push_back("collision"); }
};

TEST_F(BulletPhysicsWorldTest, TriggersReportOverlapsAndDoNotStopBodies)
{
    BoxCollider* gate = MakeBox("gate", Vector3(0, 5, 0), Vector3(4, 1, 4));
    gate->SetTrigger(true);
    TriggerCounter* counter = gate->GetGameObject()->AddComponent<TriggerCounter>();
    Rigidbody* body = MakeDynamicBox("crate", Vector3(0, 8, 0), Vector3(0.5f, 0.5f, 0.5f));
    Run(80);
    EXPECT_LT(body->GetTransform()->GetPosition().y, 0.0f); // fell through
    EXPECT_EQ(counter->events, (std::vector<std::string>{"enter crate", "exit crate"}));
}

// The world plugs into the frame loop: each fixed step is followed by a physics step.
TEST_F(BulletPhysicsWorldTest, FrameLoopRunsOnePhysicsStepPerFixedStep)
{
    ManualClock clock;
    FrameLoop loop(clock);
    mWorld->Attach(loop);
    Scene& scene = loop.GetScenes().CreateScene("loop scene");
    GameObject* go = scene.CreateGameObject("crate");
    go->GetTransform()->SetPosition(Vector3(0, 100, 0));
    go->AddComponent<BoxCollider>();
    Rigidbody* body = go->AddComponent<Rigidbody>();
    loop.RunFrame(); // start-up frame
    for (int i = 0; i < 10; ++i)
    {
        clock.Advance(0.02);
        loop.RunFrame();
    }
    // About ten steps of free fall (the exact count depends on the loop's first frame).
    EXPECT_NEAR(body->GetVelocity().y, -9.81f * 0.2f, 9.81f * 0.021f);
    mWorld->Detach();
    clock.Advance(0.02);
    const float before = body->GetVelocity().y;
    loop.RunFrame();
    EXPECT_EQ(body->GetVelocity().y, before);
}

// Bullet's grid and our terrain ray queries must describe the same surface (same diagonal per cell): a ball at
// rest on the terrain sits on the surface the rays report.
TEST_F(BulletPhysicsWorldTest, BallRestsOnTheTerrainSurfaceThatRaysReport)
{
    // Cells of 10 m with very different corner heights, so the two possible diagonals differ by metres.
    auto data = HeightfieldBuilder::FromFunction(
        3, Vector3(20, 20, 20), [](float x, float z) { return (static_cast<int>(x + z) % 20 == 0) ? 2.0f : 8.0f; });
    GameObject* tile = Make("terrain", Vector3(-10, 0, -10), 5);
    tile->AddComponent<TerrainCollider>()->SetTerrainData(data);
    SphereCollider* ball = Make("ball", Vector3(-6, 15, -1))->AddComponent<SphereCollider>();
    ball->SetRadius(0.25f);
    Rigidbody* body = ball->GetGameObject()->AddComponent<Rigidbody>();
    body->SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                         RigidbodyConstraints::FreezeRotation);
    Run(200);
    const Vector3 p = body->GetTransform()->GetPosition();
    const auto ground = Physics::Raycast(Vector3(p.x, 30, p.z), Vector3::Down(), 100.0f, LayerMask::Bit(5));
    ASSERT_TRUE(ground.has_value());
    EXPECT_EQ(ground->colliderKind, ColliderKind::Terrain);
    // The sphere touches the slanted surface, so its centre is a little more than r above it.
    const float gap = p.y - ground->point.y;
    EXPECT_GT(gap, 0.24f);
    EXPECT_LT(gap, 0.5f);
}

// The query index (a box tree over static colliders, a list of the ones on bodies) must see exactly what a walk
// over every collider sees: checked against an analytic slab test on 80 axis-aligned boxes on six layers.
TEST_F(BulletPhysicsWorldTest, IndexedRaysAnswerLikeTestingEveryCollider)
{
    struct Placed
    {
        std::uint64_t id;
        int layer;
        Vector3 min;
        Vector3 max;
    };
    Random random(5);
    std::vector<Placed> boxes;
    for (int i = 0; i < 80; ++i)
    {
        const float x = random.Range(-50.0f, 50.0f);
        const float y = random.Range(-50.0f, 50.0f);
        const float z = random.Range(-50.0f, 50.0f);
        const float sx = random.Range(1.0f, 10.0f);
        const float sy = random.Range(1.0f, 10.0f);
        const float sz = random.Range(1.0f, 10.0f);
        const int layer = random.Range(0, 6);
        BoxCollider* box = MakeBox("box", Vector3(x, y, z), Vector3(sx, sy, sz), layer);
        if (i % 10 == 0)
        {
            // A few on kinematic bodies: they are tested from the list, not the tree.
            box->GetGameObject()->AddComponent<Rigidbody>()->SetKinematic(true);
        }
        const Vector3 half(sx * 0.5f, sy * 0.5f, sz * 0.5f);
        boxes.push_back(Placed{box->GetInstanceId(), layer, Vector3(x, y, z) - half, Vector3(x, y, z) + half});
    }
    int hitCount = 0;
    for (int r = 0; r < 300; ++r)
    {
        const float ox = random.Range(-70.0f, 70.0f);
        const float oy = random.Range(-70.0f, 70.0f);
        const float oz = random.Range(-70.0f, 70.0f);
        // Aimed near a random box, so most rays cross several.
        const Placed& target = boxes[static_cast<std::size_t>(random.Range(0, static_cast<int>(boxes.size())))];
        const float jx = random.Range(-3.0f, 3.0f);
        const float jy = random.Range(-3.0f, 3.0f);
        const float jz = random.Range(-3.0f, 3.0f);
        const float maxDistance = random.Range(20.0f, 200.0f);
        const auto mask = static_cast<std::uint32_t>(random.Range(1, 64));
        const Vector3 origin(ox, oy, oz);
        const Vector3 dir = ((target.min + target.max) * 0.5f + Vector3(jx, jy, jz) - origin).Normalized();
        std::vector<std::pair<double, std::uint64_t>> expected;
        for (const Placed& b : boxes)
        {
            if ((mask & (1u << static_cast<unsigned>(b.layer))) == 0u)
            {
                continue;
            }
            const std::optional<RaySpan> span = ClipRayToBox(origin, dir, b.min, b.max, maxDistance);
            if (span && span->enter > 0.0)
            {
                expected.emplace_back(span->enter, b.id);
            }
        }
        std::sort(expected.begin(), expected.end());
        const std::vector<RaycastHit> all = Physics::RaycastAll(origin, dir, maxDistance, mask);
        ASSERT_EQ(all.size(), expected.size()) << "ray " << r;
        for (std::size_t k = 0; k < all.size(); ++k)
        {
            EXPECT_EQ(all[k].colliderId, expected[k].second) << "ray " << r;
            EXPECT_NEAR(all[k].distance, expected[k].first, 1e-3) << "ray " << r;
        }
        const auto nearest = Physics::Raycast(origin, dir, maxDistance, mask);
        ASSERT_EQ(nearest.has_value(), !all.empty()) << "ray " << r;
        if (nearest)
        {
            ++hitCount;
            EXPECT_EQ(nearest->colliderId, all.front().colliderId) << "ray " << r;
            EXPECT_EQ(nearest->distance, all.front().distance) << "ray " << r;
        }
    }
    EXPECT_GT(hitCount, 100);
}

// Every change the index caches is seen by the next ray: a layer switch at once, a mesh edit at once, a move and
// a new rigid body at the next sync, disabling at once. Many colliders around, so the tree has several levels.
TEST_F(BulletPhysicsWorldTest, NextRaySeesLayerMeshTransformAndEnabledChanges)
{
    for (int i = 0; i < 40; ++i)
    {
        MakeBox("filler",
                Vector3(static_cast<float>(i % 8) * 20.0f - 70.0f, -30.0f, static_cast<float>(i / 8) * 20.0f - 40.0f),
                Vector3(2, 2, 2), 7);
    }
    BoxCollider* box = MakeBox("box", Vector3(0, 0, 0), Vector3(2, 2, 2), 3);
    MeshCollider* ground = MakeMeshObject("ground", Vector3(20, 0, 20), MakeQuadMesh(4.0f), 2);
    const Vector3 down = Vector3::Down();
    const Vector3 aboveBox(0, 10, 0);
    const Vector3 aboveGround(22, 10, 22);
    auto hitId = [&](const Vector3& from, std::uint32_t mask) -> std::uint64_t
    {
        const auto hit = Physics::Raycast(from, down, 50.0f, mask);
        return hit ? hit->colliderId : 0u;
    };
    ASSERT_EQ(hitId(aboveBox, LayerMask::Bit(3)), box->GetInstanceId());

    // Layer: taken over without a sync; the hit reports the new layer.
    box->GetGameObject()->SetLayer(4);
    EXPECT_EQ(hitId(aboveBox, LayerMask::Bit(3)), 0u);
    const auto onFour = Physics::Raycast(aboveBox, down, 50.0f, LayerMask::Bit(4));
    ASSERT_TRUE(onFour.has_value());
    EXPECT_EQ(onFour->colliderId, box->GetInstanceId());
    EXPECT_EQ(onFour->layer, 4);

    // Mesh edit: the raised quad answers the next ray.
    const auto before = Physics::Raycast(aboveGround, down, 50.0f, LayerMask::Bit(2));
    ASSERT_TRUE(before.has_value());
    EXPECT_FLOAT_EQ(before->distance, 10.0f);
    ground->GetSharedMesh()->SetVertices({Vector3(0, 3, 0), Vector3(0, 3, 4), Vector3(4, 3, 0), Vector3(4, 3, 4)});
    const auto raised = Physics::Raycast(aboveGround, down, 50.0f, LayerMask::Bit(2));
    ASSERT_TRUE(raised.has_value());
    EXPECT_FLOAT_EQ(raised->distance, 7.0f);

    // Transform of a static collider: read at the next sync (as documented), then found only where it is.
    box->GetTransform()->SetPosition(Vector3(-40, 0, 30));
    mWorld->SyncTransforms();
    EXPECT_EQ(hitId(aboveBox, LayerMask::Bit(4)), 0u);
    EXPECT_EQ(hitId(Vector3(-40, 10, 30), LayerMask::Bit(4)), box->GetInstanceId());

    // A body added to it moves it from the tree to the list of moving colliders; it falls and rays follow it.
    Rigidbody* body = box->GetGameObject()->AddComponent<Rigidbody>();
    Run(10);
    const float y = body->GetTransform()->GetPosition().y;
    ASSERT_LT(y, -0.1f);
    const auto falling = Physics::Raycast(Vector3(-40, 10, 30), down, 50.0f, LayerMask::Bit(4));
    ASSERT_TRUE(falling.has_value());
    EXPECT_EQ(falling->colliderId, box->GetInstanceId());
    EXPECT_NEAR(falling->point.y, y + 1.0f, 1e-3f);

    // Disabled: gone for the next ray; enabled again: back.
    ground->SetEnabled(false);
    EXPECT_EQ(hitId(aboveGround, LayerMask::Bit(2)), 0u);
    ground->SetEnabled(true);
    EXPECT_EQ(hitId(aboveGround, LayerMask::Bit(2)), ground->GetInstanceId());
}

} // namespace
} // namespace korveld::engine::test
