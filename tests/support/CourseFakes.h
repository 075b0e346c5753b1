#pragma once

// Stand-ins for the world services the course renderers use: an analytic ground for ray casts, a terrain manager
// with start anchors, a segment manager that records its calls, a clock that jumps on every reading, and a helper
// that pumps frames until a task ends. Shared by the course tests and benchmarks.

#include "engine/async/IMillisecondClock.h"
#include "engine/async/Task.h"
#include "engine/math/Vector3.h"
#include "engine/null/HeadlessHost.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "game/world/ISegmentManager.h"
#include "game/world/ITerrainManager.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korveld::test_support
{

/// A physics world whose only surface is a height field h(x, z) on one layer, with rectangular holes. Answers
/// vertical downward rays only (all the course passes cast). Made current on construction.
class FakeGroundWorld final : public engine::PhysicsWorld
{
public:
    struct Hole
    {
        float minX, minZ, maxX, maxZ;
    };

    explicit FakeGroundWorld(int layer = 8) : mLayer(layer) { MakeCurrent(); }

    /// Ground height in metres at (x, z).
    std::function<float(float, float)> Height = [](float, float) { return 0.0f; };
    /// Ground normal at (x, z).
    std::function<engine::Vector3(float, float)> Normal = [](float, float) { return engine::Vector3::Up(); };
    std::vector<Hole> Holes;

    int Layer() const { return mLayer; }
    std::uint32_t LayerMask() const { return 1u << mLayer; }
    /// Rays answered so far (hits and misses).
    int Casts() const { return mCasts; }

    void Simulate(float) override {}
    void SyncTransforms() override {}

protected:
    void CollectRayHits(const engine::Vector3& origin, const engine::Vector3& dir, float maxDistance,
                        const engine::QueryFilter& filter, bool /*nearestOnly*/,
                        std::vector<engine::RaycastHit>& out) override
    {
        ++mCasts;
        if ((filter.layerMask & LayerMask()) == 0 || !(dir.y < 0.0f) || std::fabs(dir.x) > 1e-6f ||
            std::fabs(dir.z) > 1e-6f)
        {
            return;
        }
        for (const Hole& hole : Holes)
        {
            if (origin.x >= hole.minX && origin.x <= hole.maxX && origin.z >= hole.minZ && origin.z <= hole.maxZ)
            {
                return;
            }
        }
        const float h = Height(origin.x, origin.z);
        const float distance = origin.y - h;
        if (distance < 0.0f || distance > maxDistance)
        {
            return;
        }
        engine::RaycastHit hit;
        hit.point = engine::Vector3(origin.x, h, origin.z);
        hit.normal = Normal(origin.x, origin.z);
        hit.distance = distance;
        hit.layer = mLayer;
        out.push_back(hit);
    }

private:
    int mLayer;
    int mCasts = 0;
};

/// Terrain manager with a fixed extent and a list of start anchors.
class FakeTerrainManager final : public ITerrainManager
{
public:
    engine::Vector3 Min = engine::Vector3(-10000.0f, 0.0f, -10000.0f);
    engine::Vector3 Max = engine::Vector3(10000.0f, 0.0f, 10000.0f);
    std::vector<StartPosition*> Starts;
    std::vector<FinishPosition*> Finishes;
    /// Id of each entry of Starts (kept here so the fake does not need the anchor's definition).
    std::vector<std::int32_t> StartIds;
    /// Light-map mapping of world positions; none: (0, 0) everywhere.
    std::function<engine::Vector2(const engine::Vector3&)> Lightmap;

    engine::Terrain* GetTerrain() const override { return nullptr; }
    engine::Vector3 GetMinBounds() const override { return Min; }
    engine::Vector3 GetMaxBounds() const override { return Max; }
    engine::Vector2 WorldToLightmapUv(const engine::Vector3& p) const override
    {
        return Lightmap ? Lightmap(p) : engine::Vector2();
    }
    StartPosition* GetStartPosition(std::int32_t id) const override
    {
        for (std::size_t i = 0; i < Starts.size() && i < StartIds.size(); ++i)
        {
            if (StartIds[i] == id)
            {
                return Starts[i];
            }
        }
        return nullptr;
    }
    const std::vector<FinishPosition*>& FinishAreas() const override { return Finishes; }
};

/// A segment manager with no segments: every query answers nothing and every search succeeds without effect. Tests
/// derive from it to record or answer what they need.
class SegmentManagerStub : public ISegmentManager
{
public:
    void LodUpdate(const engine::Vector3&) override {}
    CameraTower* GetCameraTower(const engine::Vector2&, std::int32_t) override { return nullptr; }
    CameraTower* GetCameraTowerGlobal(const engine::Vector2&) override { return nullptr; }
    bool IsNearbyTreeArea(const TreePolyArea*) const override { return true; }
    const std::vector<SlopeSegment*>& GetSegments() const override { return mNoSegments; }
    std::int32_t GetSegmentId(const engine::Vector2&, std::int32_t) override { return -1; }
    engine::Task<engine::Result<void>> FindActiveSegmentsFromSegment(std::int32_t, bool) override
    {
        co_return engine::Result<void>::Ok();
    }
    engine::Bounds GetActiveSegmentBounds() override { return {}; }

private:
    std::vector<SlopeSegment*> mNoSegments;
};

/// Segment manager that records the camera positions of LodUpdate.
class FakeSegmentManager final : public SegmentManagerStub
{
public:
    std::vector<engine::Vector3> LodCalls;

    void LodUpdate(const engine::Vector3& cameraPosition) override { LodCalls.push_back(cameraPosition); }
};

/// A millisecond clock that moves forward by `step` on every reading (a slow device: every unit of work "takes"
/// that long).
class JumpingClock final : public engine::IMillisecondClock
{
public:
    explicit JumpingClock(std::int64_t step) : mStep(step) {}
    std::int64_t NowMilliseconds() const override
    {
        mNow += mStep;
        return mNow;
    }

private:
    std::int64_t mStep;
    mutable std::int64_t mNow = 0;
};

/// Result of RunTask: the task's value (when it ended) and the frames it took.
template <class T> struct TaskRun
{
    std::optional<T> value;
    int frames = 0;
};

namespace detail
{
template <class T> engine::Task<void> Capture(engine::Task<T> task, std::optional<T>* out)
{
    out->emplace(co_await std::move(task));
}
} // namespace detail

/// Starts `task` on the host's scheduler and steps frames of 1/60 s until it ends (at most maxFrames).
template <class T> TaskRun<T> RunTask(engine::HeadlessHost& host, engine::Task<T> task, int maxFrames = 10000)
{
    TaskRun<T> run;
    engine::TaskHandle handle = host.GetScheduler().Start(detail::Capture<T>(std::move(task), &run.value));
    while (handle.IsRunning() && run.frames < maxFrames)
    {
        host.Step(1.0 / 60.0);
        ++run.frames;
    }
    return run;
}

} // namespace korveld::test_support
