/*
 * Keeps a track as a ring of point slots in fixed-size arrays and uploads them to one mesh. Setup
 * must come first: it sizes the arrays, builds the triangle list and attaches the mesh. A track
 * then runs through StartRibbon, repeated ProlongRibbon calls and StopRibbon, which step to a new
 * slot with Advance or rewrite the current one with UpdatePoint. When the ring is full, new points
 * overwrite the oldest, so the tail vanishes and memory does not grow.
 */
#include "game/race/visuals/TrailRibbon.h"

#include "engine/physics/LayerMask.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

namespace korveld
{

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace
{
/// Where hidden vertices wait, far below the world.
constexpr float HIDDEN_HEIGHT = -50000.0f;
// Height given to the slot after the newest point each time that point is written.
constexpr float NEXT_POINT_HEIGHT = -10000.0f;
const Color CLEAR(0.0f, 0.0f, 0.0f, 0.0f);

int Wrap(int index, int count)
{
    // The remainder in C++ keeps the sign of the index, so count is added before the second one:
    // -1 with 500 gives 499.
    return ((index % count) + count) % count;
}
} // namespace

// Until its own Setup the copy has empty arrays and no mesh; sharing the original's mesh would let
// both write to it.
TrailRibbon::TrailRibbon(const TrailRibbon& other) : engine::Component(other), UvScale(other.UvScale)
{
    // A copy sets itself up afresh.
}

TrailRibbon::~TrailRibbon() = default;

void TrailRibbon::Setup(std::shared_ptr<engine::Material> material, int lightmapIndex,
                        const engine::Vector4& lightmapScaleOffset)
{
    mMaterial = std::move(material);
    mTriangles.assign(MAX_INDICES, 0);
    mVertices.assign(MAX_VERTICES, Vector3::Zero());
    mUVs.assign(MAX_VERTICES, Vector2::Zero());
    mLightmapUvs.assign(MAX_VERTICES, Vector2::Zero());
    mNormals.assign(MAX_VERTICES, Vector3::Up());
    mColors.assign(MAX_VERTICES, Color::White());
    mMesh = std::make_shared<engine::Mesh>("Ribbon");
    mRenderer = GetComponent<engine::MeshRenderer>();
    if (mRenderer == nullptr)
    {
        mRenderer = GetGameObject()->AddComponent<engine::MeshRenderer>();
    }
    mRenderer->SetSharedMaterial(mMaterial);
    auto* filter = GetComponent<engine::MeshFilter>();
    if (filter == nullptr)
    {
        filter = GetGameObject()->AddComponent<engine::MeshFilter>();
    }
    filter->SetSharedMesh(mMesh);
    mRenderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
    mRenderer->SetReceiveShadows(true);
    mRenderer->SetLightmapIndex(lightmapIndex);
    mRenderer->SetLightmapScaleOffset(lightmapScaleOffset);
    mMesh->MarkDynamic();
    // Quad i joins point i to point i + 1, the last one to the first.
    for (int i = 0; i < MAX_POINTS; ++i)
    {
        // Two triangles per quad over vertices 2i to 2i + 3. The last quad, 499, wraps to 998, 0,
        // 999 and 999, 0, 1. These indices stay fixed afterwards; a track grows by moving vertices
        // only.
        int* t = &mTriangles[static_cast<std::size_t>(i * INDICES_PER_QUAD)];
        t[0] = Wrap(2 * i, MAX_VERTICES);
        t[1] = Wrap(2 * i + 2, MAX_VERTICES);
        t[2] = Wrap(2 * i + 1, MAX_VERTICES);
        t[3] = Wrap(2 * i + 1, MAX_VERTICES);
        t[4] = Wrap(2 * i + 2, MAX_VERTICES);
        t[5] = Wrap(2 * i + 3, MAX_VERTICES);
    }
    mMesh->SetVertices(mVertices);
    (void)mMesh->SetNormals(mNormals);
    (void)mMesh->SetUVs(0, mUVs);
    (void)mMesh->SetUVs(1, mLightmapUvs);
    (void)mMesh->SetColors(mColors);
    (void)mMesh->SetTriangles(mTriangles);
    // This resets the arrays only. The mesh keeps the vertices just uploaded, all at one spot and
    // so without area, until UpdateMesh runs.
    Clear();
    mTerrainLayer = engine::LayerMask::NameToLayer("Terrain");
}

void TrailRibbon::Clear()
{
    mCurrentPointIdx = 0;
    std::fill(mVertices.begin(), mVertices.end(), Vector3(0.0f, HIDDEN_HEIGHT, 0.0f));
    std::fill(mUVs.begin(), mUVs.end(), Vector2::Zero());
    std::fill(mLightmapUvs.begin(), mLightmapUvs.end(), Vector2::Zero());
    std::fill(mNormals.begin(), mNormals.end(), Vector3::Up());
    std::fill(mColors.begin(), mColors.end(), Color::White());
}

void TrailRibbon::ClearNextPoint()
{
    if (mVertices.empty())
    {
        return;
    }
    // The slot after the hidden one loses its colour too, because it holds the oldest point still
    // shown. With both ends transparent, the long quad between them cannot be seen. For current
    // point 498 this clears vertices 998, 999, 0 and 1.
    const int n = Wrap(mCurrentPointIdx + 1, MAX_POINTS);
    for (int v : {2 * n, 2 * n + 1, Wrap(2 * n + 2, MAX_VERTICES), Wrap(2 * n + 3, MAX_VERTICES)})
    {
        mColors[static_cast<std::size_t>(v)] = CLEAR;
    }
    // Advance is followed by UpdatePoint throughout this code, which replaces this height with
    // NEXT_POINT_HEIGHT, so only x and z last.
    const Vector3 below = mVertices[static_cast<std::size_t>(2 * mCurrentPointIdx)] - Vector3(0.0f, 1000.0f, 0.0f);
    mVertices[static_cast<std::size_t>(2 * n)] = below;
    mVertices[static_cast<std::size_t>(2 * n + 1)] = below;
}

void TrailRibbon::UpdatePoint(const Vector3& posLeft, const Vector3& posRight, const Vector3& normal,
                              const Vector2& lightmapUv, float l, float alphaLeft, float alphaRight, float drift)
{
    if (mVertices.empty())
    {
        return;
    }
    // Rewrites the current slot without stepping on, so it can run every frame while the newest
    // point follows the ski. Point k owns vertices 2k (left) and 2k + 1 (right).
    const auto left = static_cast<std::size_t>(2 * mCurrentPointIdx);
    const std::size_t right = left + 1;
    mVertices[left] = posLeft;
    mVertices[right] = posRight;
    mUVs[left] = Vector2(0.0f, l);
    mUVs[right] = Vector2(1.0f, l);
    mLightmapUvs[left] = lightmapUv;
    mLightmapUvs[right] = lightmapUv;
    mNormals[left] = normal;
    mNormals[right] = normal;
    // The red channel carries the drift to the material and alpha the strength of each edge.
    mColors[left] = Color(drift, 1.0f, 1.0f, alphaLeft);
    mColors[right] = Color(drift, 1.0f, 1.0f, alphaRight);
    const auto next = static_cast<std::size_t>(2 * Wrap(mCurrentPointIdx + 1, MAX_POINTS));
    for (std::size_t v : {next, next + 1})
    {
        mVertices[v].y = NEXT_POINT_HEIGHT;
        mColors[v] = CLEAR;
    }
}

void TrailRibbon::AddPoint(const Vector3& posLeft, const Vector3& posRight, const Vector3& normal,
                           const Vector2& lightmapUv, float l, float alphaLeft, float alphaRight, float drift)
{
    Advance();
    UpdatePoint(posLeft, posRight, normal, lightmapUv, l, alphaLeft, alphaRight, drift);
}

void TrailRibbon::Advance()
{
    mCurrentPointIdx = Wrap(mCurrentPointIdx + 1, MAX_POINTS);
    ClearNextPoint();
}

void TrailRibbon::StartRibbon(const Vector3& posLeft, const Vector3& posRight, const Vector3& normal,
                              const Vector2& lightmapUv, bool /*blendin*/)
{
    // Two fully transparent points at the same place: the first quad fades in once the next point moves away.
    for (int i = 0; i < 2; ++i)
    {
        // The first point stays as the fixed reference and the second becomes the moving one.
        // Since StopRibbon also ends with alpha 0, the quad bridging the gap from an earlier track
        // stays invisible. Nothing is uploaded here; the next ProlongRibbon or StopRibbon does
        // that.
        Advance();
        UpdatePoint(posLeft, posRight, normal, lightmapUv, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    mIsStarted = true;
    mUVLength = 0.0f;
}

void TrailRibbon::ProlongRibbon(const Vector3& posLeft, const Vector3& posRight, const Vector3& normal,
                                const Vector2& lightmapUv, float alphaLeft, float alphaRight, float drift)
{
    if (!mIsStarted)
    {
        StartRibbon(posLeft, posRight, normal, lightmapUv, false);
        return;
    }
    // Measured from the slot before the newest, so the length of the quad being stretched, not the
    // way covered since the last frame.
    const float distance = GetPreviousPointDistance(posLeft, posRight);
    const float l = mUVLength + distance * UvScale;
    // The angle is measured only for points closer than a quad's length.
    if (distance >= MAX_QUAD_LENGTH || GetPreviousPointAngle(posLeft, posRight) >= MAX_ANGLE_CHANGE)
    {
        // The point written last time now stays put and becomes the reference. With the reference
        // at 0 m, the newest point at 0.8 and the ski at 1.1, the 0.8 point is frozen and 1.1 goes
        // into the next slot.
        Advance();
        UpdatePoint(posLeft, posRight, normal, lightmapUv, l, alphaLeft, alphaRight, drift);
        mUVLength = l;
    }
    else
    {
        // The newest point follows the ski until it is far enough from the last fixed one.
        UpdatePoint(posLeft, posRight, normal, lightmapUv, l, alphaLeft, alphaRight, drift);
    }
    UpdateMesh();
}

void TrailRibbon::StopRibbon(const Vector3& posLeft, const Vector3& posRight, const Vector3& normal,
                             const Vector2& lightmapUv, bool /*blendout*/)
{
    // Must be taken before Advance, which changes the slot that counts as previous.
    const float distance = GetPreviousPointDistance(posLeft, posRight);
    Advance();
    // Alpha 0 fades the track out over its last quad.
    UpdatePoint(posLeft, posRight, normal, lightmapUv, mUVLength + distance * UvScale, 0.0f, 0.0f, 0.0f);
    mIsStarted = false;
    mUVLength = 0.0f;
    UpdateMesh();
}

float TrailRibbon::GetPreviousPointDistance(const Vector3& posLeft, const Vector3& posRight) const
{
    if (mVertices.empty())
    {
        return 0.0f;
    }
    const auto previous = static_cast<std::size_t>(2 * Wrap(mCurrentPointIdx - 1, MAX_POINTS));
    // Edge midpoints are compared, so a ski turning on the spot adds no length.
    const Vector3 middle = (posLeft + posRight) * 0.5f;
    const Vector3 previousMiddle = (mVertices[previous] + mVertices[previous + 1]) * 0.5f;
    return Vector3::Distance(middle, previousMiddle);
}

float TrailRibbon::GetPreviousPointAngle(const Vector3& posLeft, const Vector3& posRight) const
{
    if (mVertices.empty())
    {
        return 0.0f;
    }
    const auto p1 = static_cast<std::size_t>(2 * Wrap(mCurrentPointIdx - 1, MAX_POINTS));
    const auto p2 = static_cast<std::size_t>(2 * Wrap(mCurrentPointIdx - 2, MAX_POINTS));
    // Exactly coinciding reference points (just after a start) force a new point.
    if (mVertices[p2].x == mVertices[p1].x && mVertices[p2].y == mVertices[p1].y && mVertices[p2].z == mVertices[p1].z)
    {
        // Coinciding points give no direction to measure. 3 lies above MAX_ANGLE_CHANGE, so
        // ProlongRibbon steps on.
        return 3.0f;
    }
    if (mVertices[p2 + 1].x == mVertices[p1 + 1].x && mVertices[p2 + 1].y == mVertices[p1 + 1].y &&
        mVertices[p2 + 1].z == mVertices[p1 + 1].z)
    {
        return 3.0f;
    }
    // Both vectors point back along the track, so a straight run gives 0. Each edge is measured
    // separately and the larger bend counts, as one edge can turn sharply while the other hardly
    // moves.
    const float left = Vector3::Angle(mVertices[p2] - mVertices[p1], mVertices[p1] - posLeft);
    const float right = Vector3::Angle(mVertices[p2 + 1] - mVertices[p1 + 1], mVertices[p1 + 1] - posRight);
    return std::max(left, right);
}

float TrailRibbon::GetCurrentPointDistance() const
{
    if (mVertices.empty())
    {
        return 0.0f;
    }
    // Length of the newest quad as stored, from the current slot back to the one before.
    const auto current = static_cast<std::size_t>(2 * mCurrentPointIdx);
    return GetPreviousPointDistance(mVertices[current], mVertices[current + 1]);
}

void TrailRibbon::UpdateMesh()
{
    if (mMesh == nullptr)
    {
        return;
    }
    // The full arrays go up each time, hidden slots included; the triangles are left out because
    // they never change after Setup.
    mMesh->SetVertices(mVertices);
    (void)mMesh->SetNormals(mNormals);
    (void)mMesh->SetUVs(0, mUVs);
    (void)mMesh->SetUVs(1, mLightmapUvs);
    (void)mMesh->SetColors(mColors);
    // Comes after the new positions, since the track's extent changes with them.
    mMesh->RecalculateBounds();
}

} // namespace korveld
