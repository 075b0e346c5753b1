#include "game/course/DoublePoleFlagSim.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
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

DoublePoleFlagSim::DoublePoleFlagSim(const DoublePoleFlagSim& other)
    : FlagSimulation(other), Width(other.Width), Height(other.Height), SegmentCount(other.SegmentCount),
      SpringConstant(other.SpringConstant), DampenConstant(other.DampenConstant), AngleLimit(other.AngleLimit),
      Material(other.Material)
{
}

void DoublePoleFlagSim::EnsureState()
{
    if (mSegments > 0)
    {
        return;
    }
    mSegments = PoleChain::CheckedSegmentCount(SegmentCount, "DoublePoleFlagSim");
    const std::size_t joints = static_cast<std::size_t>(mSegments) + 1;
    mLeftPositions.assign(joints, Vector3::Zero());
    mRightPositions.assign(joints, Vector3::Zero());
    mLeftAngles.assign(joints, 0.0f);
    mRightAngles.assign(joints, 0.0f);
    mLeftPrevAngle.assign(joints, 0.0f);
    mRightPrevAngle.assign(joints, 0.0f);
    mVertices.assign(joints * 2, Vector3::Zero());
    mNormals.assign(joints * 2, Vector3(0.0f, 0.0f, 1.0f));
}

void DoublePoleFlagSim::Start()
{
    BuildMesh();
}

void DoublePoleFlagSim::BuildMesh()
{
    EnsureState();
    const PoleChain::PoleMesh attached = PoleChain::AttachMesh(*this, Material);
    mMeshRenderer = engine::Handle<engine::MeshRenderer>(attached.renderer);
    mMesh = attached.mesh;
    mTransform = GetTransform();

    const std::size_t joints = mLeftAngles.size();
    const float n = static_cast<float>(mSegments);
    std::vector<Vector2> uvs(joints * 2);
    for (std::size_t k = 0; k < joints; ++k)
    {
        const float v = static_cast<float>(k) / n;
        uvs[2 * k] = Vector2(0.0f, v);
        uvs[2 * k + 1] = Vector2(1.0f, v);
    }
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>(mSegments) * 6);
    for (int j = 0; j < mSegments; ++j)
    {
        const int a = 2 * j;
        for (int t : {a, a + 2, a + 1, a + 1, a + 2, a + 3})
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

void DoublePoleFlagSim::UpdateVertices()
{
    mRefreshMesh = false;
    if (mSegments == 0)
    {
        return;
    }
    const float halfWidth = Width / 2.0f;
    PoleChain::BuildJoints(mLeftAngles, Vector3(-halfWidth, 0.0f, 0.0f), Height, mLeftPositions);
    PoleChain::BuildJoints(mRightAngles, Vector3(halfWidth, 0.0f, 0.0f), Height, mRightPositions);
    for (std::size_t k = 0; k < mLeftPositions.size(); ++k)
    {
        mVertices[2 * k] = mLeftPositions[k];
        mVertices[2 * k + 1] = mRightPositions[k];
    }
    if (mMesh != nullptr)
    {
        mMesh->SetVertices(mVertices);
    }
}

void DoublePoleFlagSim::ApplyHit(float leftRight, float intensity)
{
    EnsureState();
    const float leftWeight = engine::Mathf::Clamp(1.0f - leftRight, 0.0f, 1.0f);
    const float rightWeight = engine::Mathf::Clamp(1.0f + leftRight, 0.0f, 1.0f);
    // The edges bend towards negative angles: s = min(s - weight * intensity * taper, AngleLimit).
    PoleChain::ApplyHit(mLeftAngles, -(leftWeight * intensity), AngleLimit);
    PoleChain::ApplyHit(mRightAngles, -(rightWeight * intensity), AngleLimit);
    mIsSimulating = true;
}

void DoublePoleFlagSim::Simulate(float dt)
{
    if (!(dt > 0.0f) || !std::isfinite(dt) || mSegments == 0)
    {
        return;
    }
    // One maximum over both edges: the banner stops as a whole.
    float maxAcceleration = 0.0f;
    PoleChain::Integrate(mLeftAngles, mLeftPrevAngle, dt, SpringConstant, DampenConstant, AngleLimit, maxAcceleration);
    PoleChain::Integrate(mRightAngles, mRightPrevAngle, dt, SpringConstant, DampenConstant, AngleLimit,
                         maxAcceleration);
    if (maxAcceleration < STOP_ACCELERATION)
    {
        for (std::vector<float>* angles : {&mLeftAngles, &mRightAngles, &mLeftPrevAngle, &mRightPrevAngle})
        {
            std::fill(angles->begin(), angles->end(), 0.0f);
        }
        mIsSimulating = false;
    }
    mRefreshMesh = true;
}

void DoublePoleFlagSim::Update()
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

void DoublePoleFlagSim::OnDestroy()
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
