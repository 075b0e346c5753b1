/*
 * Maps points between world, view, viewport and screen space and registers the camera with the
 * render system, which does the drawing. World points go through the view matrix, then projection,
 * then the pixel rect; the reverse path undoes these steps in opposite order. Target size feeds
 * the pixel rect, which feeds the aspect unless one was set, so changing the target or the rect
 * can change projection and picking too. Depth travels in z as metres along the forward axis,
 * which makes the conversions reversible.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{

namespace
{
/// View space looks down -z while the camera object looks along +z: flip z between the two.
const Matrix4x4 FLIP_Z = Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f));
/// Smallest depth divided by, so points in the camera plane give large but finite results.
constexpr float MIN_DEPTH = 1e-7f;
} // namespace

// The copy shares the target texture but starts with no listeners and no replacement shader. It is
// not registered here; that happens in its own OnEnable.
Camera::Camera(const Camera& other)
    : Component(other), mOrthographic(other.mOrthographic), mFieldOfView(other.mFieldOfView),
      mOrthographicSize(other.mOrthographicSize), mNear(other.mNear), mFar(other.mFar), mAspect(other.mAspect),
      mAspectSet(other.mAspectSet), mTargetTexture(other.mTargetTexture), mRect(other.mRect),
      mClearFlags(other.mClearFlags), mBackgroundColor(other.mBackgroundColor), mCullingMask(other.mCullingMask),
      mDepth(other.mDepth), mCullOutside(other.mCullOutside)
{
}

Camera::~Camera()
{
    // TryGet may give null, in which case there is no camera list left to leave. Get is not used
    // here for that reason.
    if (RenderSystem* system = RenderSystem::TryGet())
    {
        system->UnregisterCamera(*this);
    }
}

Camera* Camera::GetMain()
{
    return RenderSystem::Get().GetMainCamera();
}

std::vector<Camera*> Camera::GetAllCameras()
{
    return RenderSystem::Get().GetCameras();
}

void Camera::OnEnable()
{
    RenderSystem::Get().RegisterCamera(*this);
}

void Camera::OnDisable()
{
    if (RenderSystem* system = RenderSystem::TryGet())
    {
        system->UnregisterCamera(*this);
    }
}

void Camera::SetFieldOfView(float degrees)
{
    // A zero angle would make the half-angle tangent zero, and the projection divides by it; near
    // 180 degrees the tangent grows without bound.
    mFieldOfView = std::clamp(degrees, 0.00001f, 179.0f);
}

float Camera::GetAspect() const
{
    if (mAspectSet)
    {
        return mAspect;
    }
    const Rect pixels = GetPixelRect();
    // An empty viewport answers 1, which avoids a division by zero.
    return pixels.height > 0.0f ? pixels.width / pixels.height : 1.0f;
}

void Camera::SetAspect(float aspect)
{
    mAspect = aspect;
    mAspectSet = true;
}

int Camera::GetTargetWidth() const
{
    return mTargetTexture ? mTargetTexture->GetWidth() : RenderSystem::Get().GetScreen().GetWidth();
}

int Camera::GetTargetHeight() const
{
    return mTargetTexture ? mTargetTexture->GetHeight() : RenderSystem::Get().GetScreen().GetHeight();
}

Rect Camera::GetPixelRect() const
{
    const float w = static_cast<float>(GetTargetWidth());
    const float h = static_cast<float>(GetTargetHeight());
    // The viewport is limited to the target.
    const float x0 = Mathf::Clamp01(mRect.x) * w;
    const float y0 = Mathf::Clamp01(mRect.y) * h;
    // The far edges are clamped after adding the size, so an overhanging rect is cut, not shifted:
    // x 0.5 with width 1 on 800 pixels gives 400 to 800.
    const float x1 = Mathf::Clamp01(mRect.x + mRect.width) * w;
    const float y1 = Mathf::Clamp01(mRect.y + mRect.height) * h;
    // The max turns a negative width or height into an empty rect.
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

void Camera::SetPixelRect(const Rect& pixels)
{
    const float w = static_cast<float>(GetTargetWidth());
    const float h = static_cast<float>(GetTargetHeight());
    // Stored as fractions, so the viewport scales if the target size changes later.
    mRect = Rect(pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h);
}

int Camera::GetPixelWidth() const
{
    // Fractions of a pixel are dropped: half of 801 pixels gives 400.
    return static_cast<int>(GetPixelRect().width);
}

int Camera::GetPixelHeight() const
{
    return static_cast<int>(GetPixelRect().height);
}

Matrix4x4 Camera::GetCameraToWorldMatrix() const
{
    const Transform* t = GetTransform();
    // Unit scale is passed in place of the object's own, so scaling the object does not distort
    // the view.
    return Matrix4x4::TRS(t->GetPosition(), t->GetRotation(), Vector3::One()) * FLIP_Z;
}

Matrix4x4 Camera::GetWorldToCameraMatrix() const
{
    const Transform* t = GetTransform();
    // FLIP_Z is its own inverse, so this product is the exact inverse of GetCameraToWorldMatrix;
    // change both together.
    return FLIP_Z * Matrix4x4::TRS(t->GetPosition(), t->GetRotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::GetProjectionMatrix() const
{
    const float aspect = GetAspect();
    if (mOrthographic)
    {
        const float halfHeight = mOrthographicSize;
        // Size 5 with aspect 2 gives a volume 20 metres wide and 10 high.
        const float halfWidth = halfHeight * aspect;
        return Matrix4x4::Ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, mNear, mFar);
    }
    return Matrix4x4::Perspective(mFieldOfView, aspect, mNear, mFar);
}

std::array<Plane, 6> Camera::CalculateFrustumPlanes() const
{
    // Projection times view takes world points to clip space, so the planes come out in world
    // space.
    return GeometryUtility::CalculateFrustumPlanes(GetProjectionMatrix() * GetWorldToCameraMatrix());
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const
{
    // Projects by hand instead of through the projection matrix, so that z stays a distance in
    // metres. With a 90 degree field of view and aspect 1, the view point (1, 0, -2) has depth 2,
    // ndcX 0.5 and viewport x 0.75.
    const Vector3 view = GetWorldToCameraMatrix().MultiplyPoint3x4(world);
    const float depth = -view.z;
    const float aspect = GetAspect();
    float ndcX = 0.0f;
    float ndcY = 0.0f;
    if (mOrthographic)
    {
        ndcX = view.x / (mOrthographicSize * aspect);
        ndcY = view.y / mOrthographicSize;
    }
    else
    {
        const float tanHalf = std::tan(mFieldOfView * Mathf::Deg2Rad * 0.5f);
        float d = depth;
        if (std::fabs(d) < MIN_DEPTH)
        {
            // Keeps the sign, so a point just behind the camera stays on the mirrored side.
            // Callers must check for a negative z, since points behind can still land within 0..1.
            d = d < 0.0f ? -MIN_DEPTH : MIN_DEPTH;
        }
        ndcX = view.x / (d * tanHalf * aspect);
        ndcY = view.y / (d * tanHalf);
    }
    return {(ndcX + 1.0f) * 0.5f, (ndcY + 1.0f) * 0.5f, depth};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const
{
    const Rect pixels = GetPixelRect();
    return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const
{
    const Rect pixels = GetPixelRect();
    // An empty viewport divides by 1 to keep the result finite.
    const float w = pixels.width > 0.0f ? pixels.width : 1.0f;
    const float h = pixels.height > 0.0f ? pixels.height : 1.0f;
    return {(screen.x - pixels.x) / w, (screen.y - pixels.y) / h, screen.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const
{
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

// Inverse of the projection half of WorldToViewportPoint; viewport.z is the depth in metres. In
// perspective, x and y grow with depth, so depth 0 puts every viewport point at the camera
// position.
Vector3 Camera::ViewportToView(const Vector3& viewport) const
{
    const float ndcX = viewport.x * 2.0f - 1.0f;
    const float ndcY = viewport.y * 2.0f - 1.0f;
    const float depth = viewport.z;
    const float aspect = GetAspect();
    if (mOrthographic)
    {
        return {ndcX * mOrthographicSize * aspect, ndcY * mOrthographicSize, -depth};
    }
    const float tanHalf = std::tan(mFieldOfView * Mathf::Deg2Rad * 0.5f);
    return {ndcX * depth * tanHalf * aspect, ndcY * depth * tanHalf, -depth};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const
{
    return GetCameraToWorldMatrix().MultiplyPoint3x4(ViewportToView(viewport));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const
{
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const
{
    const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, mNear});
    if (mOrthographic)
    {
        // Orthographic rays are parallel, so the origin alone depends on the viewport point.
        return Ray(nearPoint, GetTransform()->Forward());
    }
    // A second point one metre deeper on the same line of sight gives the direction.
    const Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, mNear + 1.0f});
    return Ray(nearPoint, (farPoint - nearPoint).Normalized());
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const
{
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::Render()
{
    RenderSystem::Get().RenderCamera(*this);
}

void Camera::RenderWithShader(const std::string& shaderName)
{
    // The name is held in the camera while RenderCamera runs, to be read through
    // GetReplacementShader, and cleared afterwards so that later renders use the materials' own
    // shaders.
    mReplacementShader = shaderName;
    RenderSystem::Get().RenderCamera(*this);
    mReplacementShader.clear();
}

void Camera::AddListener(ICameraListener& listener)
{
    if (std::find(mListeners.begin(), mListeners.end(), &listener) == mListeners.end())
    {
        // Stores a bare pointer without ownership, so a listener must be removed before it is
        // destroyed.
        mListeners.push_back(&listener);
    }
}

void Camera::RemoveListener(ICameraListener& listener)
{
    std::erase(mListeners, &listener);
}

} // namespace korveld::engine
