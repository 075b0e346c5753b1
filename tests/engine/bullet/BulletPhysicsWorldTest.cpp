#include "engine/bullet/BulletPhysicsWorld.h"

#include <cmath>

#include "engine/core/Clock.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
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

} // namespace
} // namespace korveld::engine::test
