/*
 * Checks local and world values, reparenting, sibling order and movement of transforms. Most of
 * the arithmetic rests on one shared parent that is moved, turned and scaled, so a missing or
 * misplaced step in the chain changes the result. Comparisons allow for float rounding, and
 * refused operations are recognised by their logged errors and unchanged state. The last test runs
 * a frame to see how a move between scenes affects updates.
 */
#include "engine/scene/Transform.h"

#include "SceneTestSupport.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

using test::LoopFixture;
using test::Recorder;

// Compares each axis on its own, because rotations leave small rounding errors that an exact
// comparison would reject.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Kept free of any GoogleTest base, so that the plain fixture and the parameterised one can both
// use it.
struct TransformWorld : LoopFixture
{
    // parent at (10, 0, 0), turned 90° about y (its +z faces world +x), scaled 2.
    Transform* parent = nullptr;
    Transform* child = nullptr;

    void Build()
    {
        parent = scene.CreateGameObject("parent")->GetTransform();
        parent->SetLocalPosition({10.0f, 0.0f, 0.0f});
        parent->SetLocalRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        parent->SetLocalScale({2.0f, 2.0f, 2.0f});
        child = parent->GetGameObject()->CreateChild("child")->GetTransform();
        child->SetLocalPosition({0.0f, 0.0f, 1.0f});
    }
};

struct TransformTest : ::testing::Test, TransformWorld
{
};

TEST_F(TransformTest, WorldValuesComposeTheChainOfParents)
{
    Build();
    // The child's local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and then moved by 10
    // along x.
    ExpectNear(child->GetPosition(), {12.0f, 0.0f, 0.0f});
    ExpectNear(child->Forward(), Vector3::Right());
    ExpectNear(child->Right(), Vector3::Back());
    ExpectNear(child->Up(), Vector3::Up());
    ExpectNear(child->GetLossyScale(), {2.0f, 2.0f, 2.0f});

    child->SetPosition({10.0f, 4.0f, -2.0f});
    // The offset from the parent is (0, 4, -2). Undoing the turn gives (2, 4, 0), and halving it
    // gives (1, 2, 0).
    ExpectNear(child->GetLocalPosition(), {1.0f, 2.0f, 0.0f});
    child->SetRotation(Quaternion::Identity());
    ExpectNear(child->Forward(), Vector3::Forward());
    // Cancelling the parent's 90° takes -90°, reported as 270°. Neighbouring floats near 270 are
    // about 3e-5 apart, so the default tolerance would be too tight.
    ExpectNear(child->GetLocalEulerAngles(), {0.0f, 270.0f, 0.0f}, 1e-3f);
}

TEST_F(TransformTest, PointDirectionAndVectorConversionsRoundTrip)
{
    Build();
    const Vector3 local{1.0f, 2.0f, 3.0f};
    const Vector3 world = child->TransformPoint(local);
    // Scale 2 and the turn: local x → world -z, local z → world +x.
    ExpectNear(world, {12.0f + 6.0f, 4.0f, -2.0f});
    ExpectNear(child->InverseTransformPoint(world), local);
    ExpectNear(child->TransformDirection(Vector3::Forward()), Vector3::Right());
    // A vector takes on the scale and gets length 2, while the direction above is only turned and
    // keeps length 1.
    ExpectNear(child->TransformVector(Vector3::Forward()), {2.0f, 0.0f, 0.0f});
    ExpectNear(child->InverseTransformDirection(Vector3::Right()), Vector3::Forward());
    ExpectNear(child->InverseTransformVector({2.0f, 0.0f, 0.0f}), Vector3::Forward());

    const Matrix4x4 roundTrip = child->WorldToLocalMatrix() * child->LocalToWorldMatrix();
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(roundTrip(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
}

struct ReparentCase
{
    // Becomes the suffix of the generated test name, so it has to be unique and limited to
    // characters GoogleTest accepts there.
    const char* name;
    bool worldPositionStays;
    Vector3 expectedLocal;
    Vector3 expectedWorld;
};

class SetParentTest : public ::testing::TestWithParam<ReparentCase>, public TransformWorld
{
};

TEST_P(SetParentTest, KeepsWorldOrLocalValues)
{
    const ReparentCase& c = GetParam();
    Build();
    Transform* loose = scene.CreateGameObject("loose")->GetTransform();
    loose->SetLocalPosition({12.0f, 0.0f, 0.0f});
    loose->SetParent(parent, c.worldPositionStays);
    EXPECT_EQ(loose->GetParent(), parent);
    ExpectNear(loose->GetLocalPosition(), c.expectedLocal);
    ExpectNear(loose->GetPosition(), c.expectedWorld);
    // Only this mode keeps world scale and facing. With local values kept, the object takes on the
    // parent's scale of 2 and its turn.
    if (c.worldPositionStays)
    {
        ExpectNear(loose->GetLossyScale(), Vector3::One());
        ExpectNear(loose->Forward(), Vector3::Forward());
    }
}

// In the first case world (12, 0, 0) is where the fixture's child sits, hence local (0, 0, 1). In
// the second, local x of 12 is doubled to 24 and turned onto -z, so the parent's x of 10 gives
// (10, 0, -24).
INSTANTIATE_TEST_SUITE_P(Modes, SetParentTest,
                         ::testing::Values(ReparentCase{"worldStays", true, {0.0f, 0.0f, 1.0f}, {12.0f, 0.0f, 0.0f}},
                                           ReparentCase{
                                               "localStays", false, {12.0f, 0.0f, 0.0f}, {10.0f, 0.0f, -24.0f}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(TransformTest, ParentingUnderItselfOrADescendantIsRefused)
{
    Build();
    LogCapture capture;
    // Would close a loop in the hierarchy, since child is already below parent.
    parent->SetParent(child);
    parent->SetParent(parent);
    EXPECT_EQ(parent->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_EQ(capture.Count(LogLevel::Error), 2u);
}

TEST_F(TransformTest, SiblingOrderFindAndRoot)
{
    GameObject* root = scene.CreateGameObject("root");
    GameObject* a = root->CreateChild("a");
    GameObject* b = root->CreateChild("b");
    GameObject* c = root->CreateChild("c");
    GameObject* deep = b->CreateChild("deep");
    Transform* t = root->GetTransform();

    EXPECT_EQ(t->ChildCount(), 3u);
    EXPECT_EQ(c->GetTransform()->GetSiblingIndex(), 2);
    c->GetTransform()->SetAsFirstSibling();
    EXPECT_EQ(t->GetChild(0), c->GetTransform());
    EXPECT_EQ(t->GetChild(1), a->GetTransform());
    // An index past the end is clamped to the last place: c, a, b becomes c, b, a.
    a->GetTransform()->SetSiblingIndex(99);
    EXPECT_EQ(t->GetChild(2), a->GetTransform());
    EXPECT_EQ(b->GetTransform()->GetSiblingIndex(), 1);

    EXPECT_EQ(t->Find("b/deep"), deep->GetTransform());
    EXPECT_EQ(t->Find("deep"), nullptr) << "paths start at the direct children";
    EXPECT_EQ(t->Find("b/missing"), nullptr);
    EXPECT_EQ(deep->GetTransform()->GetRoot(), t);
    EXPECT_TRUE(deep->GetTransform()->IsChildOf(t));
    EXPECT_FALSE(t->IsChildOf(deep->GetTransform()));

    LogCapture capture;
    // With three children, 3 is just past the end; the call returns null and logs one error.
    EXPECT_EQ(t->GetChild(3), nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);

    // Roots keep their order in the scene the same way.
    GameObject* second = scene.CreateGameObject("second");
    second->GetTransform()->SetAsFirstSibling();
    EXPECT_EQ(scene.GetRoot(0), second);
}

TEST_F(TransformTest, LookAtTranslateAndRotate)
{
    Transform* t = scene.CreateGameObject("camera")->GetTransform();
    t->SetPosition({0.0f, 0.0f, 0.0f});
    t->LookAt(Vector3{5.0f, 0.0f, 0.0f});
    ExpectNear(t->Forward(), Vector3::Right());
    t->LookAt(Vector3{0.0f, 0.0f, 0.0f}); // its own position: unchanged
    ExpectNear(t->Forward(), Vector3::Right());

    t->Translate({0.0f, 0.0f, 2.0f}); // own axes: forward is world +x
    ExpectNear(t->GetPosition(), {2.0f, 0.0f, 0.0f});
    t->Translate({0.0f, 0.0f, 2.0f}, Space::World);
    ExpectNear(t->GetPosition(), {2.0f, 0.0f, 2.0f});

    t->Rotate({0.0f, 90.0f, 0.0f});
    ExpectNear(t->Forward(), Vector3::Back());
    t->SetRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f)); // facing down
    // Facing down, its own up axis points to world +z, so the choice of space matters. Turning
    // about world y leaves forward pointing down and swings up from +z to +x; turning about its
    // own y would move forward instead.
    t->Rotate({0.0f, 90.0f, 0.0f}, Space::World);
    ExpectNear(t->Forward(), Vector3::Down());
    ExpectNear(t->Up(), Vector3::Right());
}

TEST_F(TransformTest, MovingUnderAnObjectOfAnotherSceneMovesTheSubtreeAndItsUpdateOrder)
{
    Scene& second = Scenes().CreateScene("second");
    GameObject* traveller = second.CreateGameObject("traveller");
    GameObject* rider = traveller->CreateChild("rider");
    AddRecorder(traveller, "t");
    AddRecorder(rider, "r");
    GameObject* home = scene.CreateGameObject("home");
    AddRecorder(home, "h"); // created last, but in the first scene
    trace.Take();

    traveller->GetTransform()->SetParent(home->GetTransform());
    EXPECT_EQ(traveller->GetScene(), &scene);
    EXPECT_EQ(rider->GetScene(), &scene);
    EXPECT_EQ(second.RootCount(), 0u);
    EXPECT_TRUE(trace.Take().empty()) << "still active: no OnDisable / OnEnable";

    Frame();
    std::vector<std::string> updates;
    for (const auto& line : trace.Take())
    {
        // The colon matters: without it, FixedUpdate and LateUpdate lines would match as well.
        if (line.find(":Update") != std::string::npos)
        {
            updates.push_back(line);
        }
    }
    // Within the scene the order follows creation and not the tree, so t and r run before h
    // although home is now their parent.
    EXPECT_EQ(updates, (std::vector<std::string>{"t:Update", "r:Update", "h:Update"}));

    // The moved objects no longer belong to this scene, so unloading it must leave them alone.
    Scenes().UnloadScene(second);
    EXPECT_TRUE(rider->IsAlive());
}

} // namespace
} // namespace korveld::engine
