#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Handle.h"
#include "game/course/FlagSimulation.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace korveld::engine
{
class Material;
class Mesh;
class MeshRenderer;
class Transform;
} // namespace korveld::engine

namespace korveld
{

/// What both pole simulations share: the chain settings of the pole template, one or more hinged chains (see
/// PoleChain) integrated together every frame while they move and straightened and stopped together once the
/// largest joint acceleration of a frame over all chains falls below STOP_ACCELERATION, and the changing mesh they
/// draw with (one ring of vertices per joint). A subclass gives the ring's vertices, uvs and triangles and how a
/// hit bends its chains.
///
/// The segment count is read once, when the simulation first needs its state (start or first hit).
class PoleFlagSim : public FlagSimulation
{
public:
    /// Below this largest joint acceleration of a frame (rad/s^2) the pole is straightened and stops.
    static constexpr float STOP_ACCELERATION = 0.3f;

    /// Number of segments N per chain (1 .. PoleChain::MAX_SEGMENT_COUNT).
    int SegmentCount;
    /// Spring on each joint angle, 1/s^2.
    float SpringConstant;
    /// Damper on each joint's angular velocity, 1/s.
    float DampenConstant;
    /// Largest cumulative bend of any joint, radians.
    float AngleLimit;
    std::shared_ptr<engine::Material> Material;

    /// One integration step of `dt` seconds over every chain in order; nothing for dt <= 0 (or not finite). Stops
    /// and straightens all chains when the largest joint acceleration of all falls below STOP_ACCELERATION; asks for
    /// a vertex rebuild.
    void Simulate(float dt);
    /// Rebuilds the joints and the vertices from the angles and hands the vertices to the mesh; clears the rebuild
    /// request.
    void UpdateVertices();

    bool IsSimulating() const { return mIsSimulating; }
    bool NeedsMeshRefresh() const { return mRefreshMesh; }
    /// The mesh built at start, or none.
    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mMesh; }

protected:
    /// The joint state of one chain: N + 1 positions (object space, from the last vertex rebuild), angles and the
    /// angles of the step before (radians, relative); empty before the state is made.
    struct Chain
    {
        std::vector<engine::Vector3> positions;
        std::vector<float> angles;
        std::vector<float> prevAngles;
    };

    /// `chainCount` chains, `ringSize` vertices per joint, every normal starting as `initialNormal`.
    PoleFlagSim(int segmentCount, float springConstant, float dampenConstant, float angleLimit, std::size_t chainCount,
                std::size_t ringSize, const engine::Vector3& initialNormal);
    /// Copies the settings only: a copy builds its own state and mesh when it starts.
    PoleFlagSim(const PoleFlagSim& other);
    PoleFlagSim& operator=(const PoleFlagSim&) = delete;

    /// Scene-file fields of the chain settings, after the subclass's own shape fields.
    template <class Archive> void SerializeChainSettings(Archive& archive)
    {
        archive.Field("SegmentCount", SegmentCount);
        archive.Field("SpringConstant", SpringConstant);
        archive.Field("DampenConstant", DampenConstant);
        archive.Field("AngleLimit", AngleLimit);
        archive.Asset("Material", Material);
    }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Makes the N + 1 joint arrays of every chain and the vertex and normal arrays once.
    void EnsureState();
    /// The uvs (one per vertex) and triangles of the mesh; may also set the fixed normals. Called once at start.
    virtual void BuildSurface(std::vector<engine::Vector2>& uvs, std::vector<int>& triangles) = 0;
    /// Rebuilds every chain's joint positions and the vertices from them; only with state made.
    virtual void PlaceVertices() = 0;

    int mSegments = 0;
    std::vector<Chain> mChains;
    std::vector<engine::Vector3> mVertices;
    std::vector<engine::Vector3> mNormals;
    bool mIsSimulating = false;

private:
    void BuildMesh();

    std::size_t mRingSize;
    engine::Vector3 mInitialNormal;
    engine::Handle<engine::MeshRenderer> mMeshRenderer;
    std::shared_ptr<engine::Mesh> mMesh;
    engine::Transform* mTransform = nullptr;
    bool mRefreshMesh = false;
};

} // namespace korveld
