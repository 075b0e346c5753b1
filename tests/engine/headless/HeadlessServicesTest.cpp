/*
 * Runs the headless host with its services attached to the loop and checks that one run drives
 * physics, scripted input and camera rendering together. The services hook into the host's loop at
 * construction, so stepping the host is enough to advance them.
 */
#include "engine/headless/HeadlessServices.h"

#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/null/HeadlessHost.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

// A headless game run sees physics stepping in the fixed steps, input polled per frame and cameras rendered.
TEST(HeadlessServices, PhysicsInputAndRenderingRunInTheLoop)
{
    // The registry is shared state, so it is emptied before this scene registers its colliders and
    // body.
    PhysicsRegistry::ResetAll();
    HeadlessHost host;
    HeadlessServices services(host.GetLoop());
    Scene& scene = host.GetScenes().CreateScene("test");

    GameObject* ground = scene.CreateGameObject("Ground");
    ground->AddComponent<BoxCollider>()->SetSize(Vector3(20, 1, 20));
    GameObject* box = scene.CreateGameObject("Box");
    box->GetTransform()->SetPosition(Vector3(0, 5, 0));
    box->AddComponent<BoxCollider>();
    box->AddComponent<Rigidbody>();
    GameObject* eye = scene.CreateGameObject("Camera");
    eye->AddComponent<Camera>();

    // The frame must be scripted before the step that polls it, and the key-down edge is read
    // before further steps make it disappear.
    services.InputScript().AddFrame().Hold(KeyCode::Space);
    host.Step(0.02);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    // 150 steps of 0.02 s are 3 s, ample for a 4 m drop. The ground's top is at y = 0.5 and the
    // box reaches 0.5 below its centre, so it rests at y = 1.
    host.StepFrames(150, 0.02);
    EXPECT_NEAR(box->GetTransform()->GetPosition().y, 1.0f, 0.05f) << "the box fell and came to rest";
    ASSERT_NE(RenderSystem::Get().GetNullBackend(), nullptr);
    EXPECT_GT(RenderSystem::Get().GetNullBackend()->GetCameraRenders().size(), 0u);
}
