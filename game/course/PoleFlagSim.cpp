/*
 * Runs a bending pole from its first state to its mesh. Start builds the joint arrays and the
 * mesh; after that Update integrates the chains while they swing, and each step requests a vertex
 * rebuild that the same Update carries out. The swing flag is only cleared here, so a subclass's
 * hit has to set it, after calling EnsureState so that there are angles to bend. Once the pole has
 * stopped and been redrawn straight, Update has no more work until the next hit.
 */
#include "game/course/PoleFlagSim.h"

#include "engine/core/Time.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/course/PoleChain.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

PoleFlagSim::PoleFlagSim(int segmentCount, float springConstant, float dampenConstant, float angleLimit,
                         std::size_t chainCount, std::size_t ringSize, const Vector3& initialNormal)
    : SegmentCount(segmentCount), SpringConstant(springConstant), DampenConstant(dampenConstant),
      AngleLimit(angleLimit), mChains(chainCount), mRingSize(ringSize), mInitialNormal(initialNormal)
{
}

// Only the number of chains is taken, not their joints. The copy's mSegments stays 0, which makes
// EnsureState allocate arrays for it.
PoleFlagSim::PoleFlagSim(const PoleFlagSim& other)
    : FlagSimulation(other), SegmentCount(other.SegmentCount), SpringConstant(other.SpringConstant),
      DampenConstant(other.DampenConstant), AngleLimit(other.AngleLimit), Material(other.Material),
      mChains(other.mChains.size()), mRingSize(other.mRingSize), mInitialNormal(other.mInitialNormal)
{
}

void PoleFlagSim::EnsureState()
{
    // A non-zero segment count marks the state as made, so a hit before Start and Start itself can
    // both call this without wiping the bend.
    if (mSegments > 0)
    {
        return;
    }
    mSegments = PoleChain::CheckedSegmentCount(SegmentCount, TypeName().c_str());
    const std::size_t joints = static_cast<std::size_t>(mSegments) + 1;
    for (Chain& chain : mChains)
    {
        chain.positions.assign(joints, Vector3::Zero());
        chain.angles.assign(joints, 0.0f);
        chain.prevAngles.assign(joints, 0.0f);
    }
    // With 8 segments and a ring of 6 there are 9 joints and 54 vertices.
    mVertices.assign(joints * mRingSize, Vector3::Zero());
    mNormals.assign(joints * mRingSize, mInitialNormal);
}

void PoleFlagSim::Start()
{
    BuildMesh();
}

void PoleFlagSim::BuildMesh()
{
    // The state must come before BuildSurface, which may write into the normals array sized here.
    EnsureState();
    const PoleChain::PoleMesh attached = PoleChain::AttachMesh(*this, Material);
    mMeshRenderer = engine::Handle<engine::MeshRenderer>(attached.renderer);
    mMesh = attached.mesh;
    mTransform = GetTransform();

    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    BuildSurface(uvs, triangles);

    mRefreshMesh = true;
    // Vertices go to the mesh first, so that the normals, uvs and triangle indices set below refer
    // to vertices it already has.
    UpdateVertices();
    if (mMesh != nullptr)
    {
        (void)mMesh->SetNormals(mNormals);
        (void)mMesh->SetUVs(0, std::move(uvs));
        (void)mMesh->SetTriangles(std::move(triangles));
    }
    // A fresh pole is at rest; one hit before its first frame keeps swinging rather than staying bent.
}

void PoleFlagSim::UpdateVertices()
{
    mRefreshMesh = false;
    if (mSegments == 0)
    {
        return;
    }
    PlaceVertices();
    if (mMesh != nullptr)
    {
        mMesh->SetVertices(mVertices);
    }
}

void PoleFlagSim::Simulate(float dt)
{
    // The negated test also rejects NaN. Integrate divides by dt, so a frame of zero length leaves
    // the pole bent and still simulating.
    if (!(dt > 0.0f) || !std::isfinite(dt) || mSegments == 0)
    {
        return;
    }
    // One maximum over all chains: the pole stops as a whole.
    float maxAcceleration = 0.0f;
    for (Chain& chain : mChains)
    {
        PoleChain::Integrate(chain.angles, chain.prevAngles, dt, SpringConstant, DampenConstant, AngleLimit,
                             maxAcceleration);
    }
    // With maxima of 0.1 in one chain and 0.5 in another, both keep moving, as 0.5 is above the
    // threshold.
    if (maxAcceleration < STOP_ACCELERATION)
    {
        for (Chain& chain : mChains)
        {
            std::fill(chain.angles.begin(), chain.angles.end(), 0.0f);
            // Clearing the previous angles as well leaves no velocity behind for the next swing.
            std::fill(chain.prevAngles.begin(), chain.prevAngles.end(), 0.0f);
        }
        mIsSimulating = false;
    }
    // Set after a stop too, so that the straightened pole is drawn once more.
    mRefreshMesh = true;
}

void PoleFlagSim::Update()
{
    // The transform is set only by BuildMesh and cleared in OnDestroy, so a pole hit before Start
    // keeps its bend until its mesh exists.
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

void PoleFlagSim::OnDestroy()
{
    // The mesh belongs to the simulation: take it off the filter when the filter still draws it.
    if (mMesh != nullptr)
    {
        // A filter that has since been given another mesh is left alone.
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
