/*
 * Checks that a handle follows its target's lifetime and turns empty once the target is destroyed,
 * whether at the end of the frame or at once. The frame tests drive the loop through Frame(),
 * which runs the updates first and the deferred destruction after them. Handles to components, to
 * a base class and to an interface have to behave alike.
 */
#include "engine/scene/Handle.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

using test::LoopFixture;
using test::Marker;
using test::Recorder;

struct IPole
{
    virtual ~IPole() = default;
    virtual int Number() const = 0;
};

// IPole is a second base beside Component, so a pointer to it may hold a different address from
// the Component pointer; the tests therefore cast to IPole before comparing.
class Pole : public Component, public IPole
{
public:
    int Number() const override { return 7; }
};

struct HandleTest : ::testing::Test, LoopFixture
{
};

TEST_F(HandleTest, DeferredDestroyKeepsTheObjectAliveAndRunningUntilTheEndOfTheFrame)
{
    GameObject* object = scene.CreateGameObject("pole");
    Recorder* r = AddRecorder(object, "p");
    GameObject* child = object->CreateChild("flag");
    Handle<GameObject> objectHandle(object);
    Handle<Recorder> recorderHandle(r);
    Handle<GameObject> childHandle(child);

    // Starts false, so the test also fails if LateUpdate is skipped after Update has marked the
    // object.
    bool aliveInLateUpdate = false;
    r->onUpdate = [](Recorder& self) { Destroy(self.GetGameObject()); };
    r->onLateUpdate = [&](Recorder&)
    { aliveInLateUpdate = objectHandle.IsAlive() && objectHandle->IsPendingDestroy(); };
    Frame();
    EXPECT_TRUE(aliveInLateUpdate);
    EXPECT_FALSE(objectHandle);
    EXPECT_FALSE(recorderHandle);
    EXPECT_FALSE(childHandle) << "children go with their parent";
    EXPECT_EQ(objectHandle.Get(), nullptr);
    EXPECT_TRUE(objectHandle == nullptr);
}

TEST_F(HandleTest, DestroyImmediateKillsHandlesAtOnce)
{
    GameObject* object = scene.CreateGameObject("pole");
    Recorder* r = AddRecorder(object, "p");
    Handle<GameObject> objectHandle(object);
    // A handle to a derived component converts to one of its base type and still tracks the same
    // component.
    Handle<Component> asComponent = Handle<Recorder>(r);
    trace.Take();

    DestroyImmediate(object);
    EXPECT_FALSE(objectHandle.IsAlive());
    EXPECT_FALSE(asComponent.IsAlive());
    EXPECT_EQ(trace.Take(), (std::vector<std::string>{"p:OnDisable", "p:OnDestroy"}));
    EXPECT_EQ(scene.RootCount(), 0u);
    // Destroying again through a stale pointer is not possible; through a dead handle it is a no-op.
    DestroyImmediate(objectHandle.Get());
}

TEST_F(HandleTest, DestroyingAComponentLeavesItsObject)
{
    GameObject* object = scene.CreateGameObject("pole");
    Handle<Marker> marker(object->AddComponent<Marker>());
    Destroy(marker.Get());
    EXPECT_TRUE(marker.IsAlive());
    Frame();
    EXPECT_FALSE(marker.IsAlive());
    EXPECT_EQ(object->GetComponent<Marker>(), nullptr);
    // The one component left is the Transform, which the object was created with.
    EXPECT_EQ(object->ComponentCount(), 1u);
}

TEST_F(HandleTest, InterfaceHandlesTrackTheImplementingComponent)
{
    GameObject* object = scene.CreateGameObject("pole");
    Pole* pole = object->AddComponent<Pole>();
    Handle<IPole> handle(static_cast<IPole*>(pole));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->Number(), 7);
    EXPECT_EQ(object->GetComponent<IPole>(), static_cast<IPole*>(pole));
    DestroyImmediate(object);
    EXPECT_FALSE(handle);
}

TEST(HandleBasicsTest, EmptyHandlesAndComparisons)
{
    Handle<GameObject> empty;
    Handle<GameObject> fromNull(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == fromNull);
    EXPECT_EQ(empty.Get(), nullptr);

    Scene templates("templates");
    GameObject* a = templates.CreateGameObject("a");
    GameObject* b = templates.CreateGameObject("b");
    Handle<GameObject> ha(a);
    Handle<GameObject> hb(b);
    EXPECT_FALSE(ha == hb);
    // Equality depends on the object referred to, so two separately made handles to a are equal.
    EXPECT_TRUE(ha == Handle<GameObject>(a));
    ha.Reset();
    EXPECT_FALSE(ha);
    // Reset emptied only the handle; a itself still exists, and ids grow in creation order.
    EXPECT_LT(a->GetInstanceId(), b->GetInstanceId());
}

} // namespace
} // namespace korveld::engine
