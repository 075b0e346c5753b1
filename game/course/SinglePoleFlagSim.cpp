#include "game/course/SinglePoleFlagSim.h"

#include "engine/core/Time.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/course/PoleChain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{

/// The three sides of the tube: offsets of a ring's vertices from its joint and their fixed normals.
const Vector3 SIDE_0 = Vector3(-1.0f, 0.0f, -1.0f).Normalized();
const Vector3 SIDE_1 = Vector3(1.0f, 0.0f, -1.0f).Normalized();
const Vector3 SIDE_2 = Vector3(0.0f, 0.0f, 1.0f);

} // namespace

SinglePoleFlagSim::SinglePoleFlagSim(const SinglePoleFlagSim& other)
    : FlagSimulation(other), Height(other.Height), Radius(other.Radius), SegmentCount(other.SegmentCount),
      SpringConstant(other.SpringConstant), DampenConstant(other.DampenConstant), AngleLimit(other.AngleLimit),
      Material(other.Material)
{
}

void SinglePoleFlagSim::EnsureState()
{
    if (mSegments > 0)
    {
        return;
    }
    mSegments = PoleChain::CheckedSegmentCount(SegmentCount, "SinglePoleFlagSim");
    const std::size_t joints = static_cast<std::size_t>(mSegments) + 1;
    mPositions.assign(joints, Vector3::Zero());
    mAngles.assign(joints, 0.0f);
    mPrevAngle.assign(joints, 0.0f);
    mVertices.assign(joints * 3, Vector3::Zero());
    mNormals.assign(joints * 3, Vector3::Zero());
}

void SinglePoleFlagSim::Start()
{
    BuildMesh();
}

void SinglePoleFlagSim::BuildMesh()
{
    EnsureState();
    const PoleChain::PoleMesh attached = PoleChain::AttachMesh(*this, Material);
    mMeshRenderer = engine::Handle<engine::MeshRenderer>(attached.renderer);
    mMesh = attached.mesh;
    mTransform = GetTransform();

    const std::size_t joints = mAngles.size();
    const float n = static_cast<float>(mSegments);
    std::vector<Vector2> uvs(joints * 3);
    for (std::size_t k = 0; k < joints; ++k)
    {
        const float v = static_cast<float>(k) / n;
        uvs[3 * k] = Vector2(0.0f, v);
        uvs[3 * k + 1] = Vector2(0.5f, v);
        uvs[3 * k + 2] = Vector2(1.0f, v);
        mNormals[3 * k] = SIDE_0;
        mNormals[3 * k + 1] = SIDE_1;
        mNormals[3 * k + 2] = SIDE_2;
    }
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(mSegments) * 18);
    for (int j = 0; j < mSegments; ++j)
    {
        const int a = 3 * j;
        // Ring j is a, a + 1, a + 2; ring j + 1 is a + 3, a + 4, a + 5: two triangles per side.
        for (int t : {a, a + 3, a + 1, a + 1, a + 3, a + 4, a + 1, a + 4, a + 2, a + 2, a + 4, a + 5, a + 2, a + 5, a,
                      a, a + 5, a + 3})
        {
            triangles.push_back(t);
        }
    }

    mRefreshMesh = true;
    UpdateVertices();
    if (mMesh != nullptr)
    {
        (void)mMesh->SetNormals(mNormals);
        (void)mMesh->SetUVs(0, std::move(uvs));
        (void)mMesh->SetTriangles(std::move(triangles));
    }
    // A fresh pole is at rest; one hit before its first frame keeps swinging rather than staying bent.
}

void SinglePoleFlagSim::UpdateVertices()
{
    mRefreshMesh = false;
    if (mSegments == 0)
    {
        return;
    }
    PoleChain::BuildJoints(mAngles, Vector3::Zero(), Height, mPositions);
    for (std::size_t k = 0; k < mPositions.size(); ++k)
    {
        // The rings stay horizontal: the offsets do not follow the bend.
        mVertices[3 * k] = mPositions[k] + SIDE_0 * Radius;
        mVertices[3 * k + 1] = mPositions[k] + SIDE_1 * Radius;
        mVertices[3 * k + 2] = mPositions[k] + SIDE_2 * Radius;
    }
    if (mMesh != nullptr)
    {
        mMesh->SetVertices(mVertices);
    }
}

void SinglePoleFlagSim::ApplyHit(float /*leftRight*/, float intensity)
{
    EnsureState();
    PoleChain::ApplyHit(mAngles, intensity, AngleLimit);
    mIsSimulating = true;
}

void SinglePoleFlagSim::Simulate(float dt)
{
    if (!(dt > 0.0f) || !std::isfinite(dt) || mSegments == 0)
    {
        return;
    }
    float maxAcceleration = 0.0f;
    PoleChain::Integrate(mAngles, mPrevAngle, dt, SpringConstant, DampenConstant, AngleLimit, maxAcceleration);
    if (maxAcceleration < STOP_ACCELERATION)
    {
        std::fill(mAngles.begin(), mAngles.end(), 0.0f);
        std::fill(mPrevAngle.begin(), mPrevAngle.end(), 0.0f);
        mIsSimulating = false;
    }
    mRefreshMesh = true;
}

void SinglePoleFlagSim::Update()
{
    if (mTransform == nullptr)
    {
        return;
    }
    if (mIsSimulating)
    {
        Simulate(engine::Time::Current().DeltaTime());
    }
    if (mRefreshMesh)
    {
        UpdateVertices();
    }
}

void SinglePoleFlagSim::OnDestroy()
{
    // The mesh belongs to the simulation: take it off the filter when the filter still draws it.
    if (mMesh != nullptr)
    {
        if (engine::MeshFilter* filter = GetComponent<engine::MeshFilter>();
            filter != nullptr && filter->GetSharedMesh() == mMesh)
        {
            filter->SetSharedMesh(nullptr);
        }
        mMesh.reset();
    }
    mTransform = nullptr;
}

} // namespace korveld
