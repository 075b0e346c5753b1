/*
 * Checks how a camera maps points between world, screen and viewport space, which pixel rectangle
 * and aspect it works with, and what its frustum planes contain. A fixture helper turns a pose
 * into a game object carrying a camera. The tests then send points there and back, or compare
 * results with numbers worked out by hand.
 */
#include "engine/render/Camera.h"

#include "RenderTestSupport.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

struct CameraSetup
{
    const char* what;
    bool orthographic;
    Vector3 position;
    Vector3 euler;
};

class CameraTest : public ::testing::Test, public test::RenderFixture
{
protected:
    Camera* MakeCamera(const CameraSetup& setup)
    {
        GameObject* object = MakeObject(setup.what);
        object->GetTransform()->SetPosition(setup.position);
        object->GetTransform()->SetRotation(Quaternion::Euler(setup.euler));
        Camera* camera = object->AddComponent<Camera>();
        camera->SetOrthographic(setup.orthographic);
        camera->SetOrthographicSize(20.0f);
        return camera;
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, WorldToScreenAndBackRoundTripsForBothProjections)
{
    const CameraSetup setups[] = {
        {"perspective", false, {10, 5, -3}, {15, 40, 0}},
        {"perspective rolled", false, {0, 100, 0}, {60, -120, 10}},
        {"orthographic top view", true, {50, 200, 50}, {90, 0, 0}},
        {"orthographic tilted", true, {-5, 3, 8}, {20, 75, 0}},
    };
    for (const CameraSetup& setup : setups)
    {
        SCOPED_TRACE(setup.what);
        Camera* camera = MakeCamera(setup);
        const Transform* t = camera->GetTransform();
        for (const Vector3& offset : {Vector3(0, 0, 10), Vector3(3, -2, 25), Vector3(-7, 4, 120)})
        {
            // The offset is in the camera's own space, so its z is the depth that screen.z must
            // return, whatever the pose.
            const Vector3 world = t->TransformPoint(offset);
            const Vector3 screen = camera->WorldToScreenPoint(world);
            EXPECT_NEAR(screen.z, offset.z, 1e-3f);
            // The tolerance grows with depth: 0.02 at z = 10, 0.24 at z = 120.
            ExpectNear(camera->ScreenToWorldPoint(screen), world, 2e-3f * offset.z);

            const Ray ray = camera->ScreenPointToRay(screen);
            // Measured from the ray's own origin, so the check does not depend on where along the
            // line the ray starts.
            const Vector3 toPoint = world - ray.origin;
            EXPECT_NEAR(Vector3::Angle(ray.direction, toPoint), 0.0f, 0.05f);
        }
    }
}

TEST_F(CameraTest, KnownPointsLandWhereTheProjectionSays)
{
    // Fixes the numbers below: the centre is (400, 300) and the aspect is 4 / 3.
    Screen::Get().SetSize(800, 600);
    Camera* perspective = MakeCamera({"perspective", false, {0, 0, 0}, {0, 0, 0}});
    perspective->SetFieldOfView(90.0f);
    // Straight ahead is the centre of the screen.
    ExpectNear(perspective->WorldToScreenPoint({0, 0, 10}), {400, 300, 10}, 1e-3f);
    // With a 90 degree vertical view, y = distance is the top edge.
    ExpectNear(perspective->WorldToScreenPoint({0, 10, 10}), {400, 600, 10}, 1e-2f);

    Camera* ortho = MakeCamera({"ortho", true, {0, 0, 0}, {0, 0, 0}});
    ortho->SetOrthographicSize(10.0f);
    // The half width is size * aspect = 10 * 4 / 3.
    ExpectNear(ortho->WorldToScreenPoint({40.0f / 3.0f, -10.0f, 5.0f}), {800, 0, 5}, 1e-2f);
    // Viewport y = 1 is the top edge, one orthographic size (10) above the centre; z stays the
    // distance.
    ExpectNear(ortho->ViewportToWorldPoint({0.5f, 1.0f, 7.0f}), {0, 10, 7}, 1e-4f);
}

TEST_F(CameraTest, PixelRectAndAspectFollowTheTarget)
{
    Camera* camera = MakeCamera({"target", true, {0, 0, 0}, {0, 0, 0}});
    camera->SetTargetTexture(std::make_shared<RenderTexture>(256, 128, 24));
    EXPECT_EQ(camera->GetPixelRect(), Rect(0, 0, 256, 128));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);

    camera->SetPixelRect(Rect(0, 0, 64, 64));
    EXPECT_EQ(camera->GetPixelWidth(), 64);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f);
    // A set aspect wins over the one derived from the rect, which is still square.
    camera->SetAspect(1.5f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.5f);
}

TEST_F(CameraTest, FrustumPlanesHoldWhatTheCameraSees)
{
    // A yaw of 90 degrees turns the view from +z to +x.
    Camera* camera = MakeCamera({"view", false, {0, 0, 0}, {0, 90, 0}});
    const auto planes = camera->CalculateFrustumPlanes();
    EXPECT_TRUE(GeometryUtility::TestPlanesPoint(planes, {50, 0, 0}));
    EXPECT_FALSE(GeometryUtility::TestPlanesPoint(planes, {-50, 0, 0}));
    // In front of the camera but closer than the near plane; the next point lies beyond the far
    // plane.
    EXPECT_FALSE(GeometryUtility::TestPlanesPoint(planes, {0.1f, 0, 0}));
    EXPECT_FALSE(GeometryUtility::TestPlanesPoint(planes, {2000, 0, 0}));
    // The box lies partly behind the camera and still passes, because overlapping the view is
    // enough.
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, Bounds({-1, 0, 0}, {4, 4, 4})));
}

} // namespace
} // namespace korveld::engine
