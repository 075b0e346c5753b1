#pragma once

#include "engine/async/Task.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

#include <array>
#include <functional>

namespace korveld
{

/// Samples, every frame, how long the update, the rendering, the fixed steps and the whole frame took, in rings of
/// the last SAMPLE_COUNT frames (milliseconds). Lives on a camera object and listens to that camera's render
/// callbacks while running. Sampling allocates nothing per frame.
class FrameTimer : public engine::Component, public engine::ICameraListener
{
public:
    static constexpr int SAMPLE_COUNT = 60;
    /// Render and update samples are capped at this many milliseconds.
    static constexpr float SAMPLE_CAP_MS = 100.0f;

    FrameTimer();
    FrameTimer(const FrameTimer& other);
    ~FrameTimer() override;
    KV_COMPONENT_CLONE(FrameTimer)
    std::string TypeName() const override { return "FrameTimer"; }

    /// The stopwatch source in milliseconds (sub-millisecond resolution); tests inject one.
    void SetClock(std::function<double()> milliseconds) { mClock = std::move(milliseconds); }

    /// Waits frame by frame until the ring has wrapped, then answers the upper middle render sample (ms).
    engine::Task<float> GetMedianGpuFrameTime();
    float GetAverageGpuFrameTime() const;
    float GetAverageFrameTime() const;
    /// The sample in the slot the next frame overwrites (0 before the ring has wrapped there).
    float LastGpuTime() const { return mRender[static_cast<std::size_t>(mSampleIndex)]; }
    float LastUpdateTime() const { return mUpdate[static_cast<std::size_t>(mSampleIndex)]; }
    float LastFixedUpdateTime() const { return mFixed[static_cast<std::size_t>(mSampleIndex)]; }
    float LastRefreshTime() const { return mRefresh[static_cast<std::size_t>(mSampleIndex)]; }
    int SampleIndex() const { return mSampleIndex; }
    bool EnoughSamples() const { return mEnoughSamples; }

    // ---- Driven by the frame (public so the camera and tests can drive it) ----
    void OnFixedStep();
    void OnUpdate();
    void OnPreCull();
    void OnPostRender();

    void OnPreCull(engine::Camera& camera) override
    {
        (void)camera;
        OnPreCull();
    }
    void OnPostRender(engine::Camera& camera) override
    {
        (void)camera;
        OnPostRender();
    }

protected:
    void FixedUpdate() override { OnFixedStep(); }
    void Update() override { OnUpdate(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    double Now() const;

    std::function<double()> mClock;
    engine::Handle<engine::Camera> mCamera;
    double mFixedStart = 0.0;
    double mUpdateStart = 0.0;
    double mRenderStart = 0.0;
    double mFrameStart = 0.0;
    std::array<float, SAMPLE_COUNT> mRender{};
    std::array<float, SAMPLE_COUNT> mUpdate{};
    std::array<float, SAMPLE_COUNT> mFixed{};
    std::array<float, SAMPLE_COUNT> mRefresh{};
    std::array<float, SAMPLE_COUNT> mScratch{};
    float mRenderSum = 0.0f;
    float mUpdateSum = 0.0f;
    float mRefreshSum = 0.0f;
    int mSampleIndex = 0;
    bool mEnoughSamples = false;
    bool mCapturedTiming = false;
};

} // namespace korveld
