#pragma once

#include "engine/math/Color32.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Texture2D;
}

namespace korveld
{

class FrameTimer;

/// Diagnostic overlay: draws the frame timer's samples as a scrolling graph (one column per frame) with a few
/// numbers: frame and render extremes of the last sweep, the refresh average, memory and frames per second.
class FrameTimerDisplay : public engine::Component
{
public:
    FrameTimerDisplay() = default;
    FrameTimerDisplay(const FrameTimerDisplay& other);
    KV_COMPONENT_CLONE(FrameTimerDisplay)
    std::string TypeName() const override { return "FrameTimerDisplay"; }

    /// Graph size in pixels.
    int Width = 256;
    int Height = 64;
    FrameTimer* Timer = nullptr;
    /// Frames per second the graph's target line stands for (0: keep the current top).
    int TargetFrameRate = 0;

    // Texts shown next to the graph.
    std::string TextFrameMax, TextFrameMin, TextGpuMax, TextGpuMin, TextFps, TextRefresh, TextMemReserved,
        TextMemAllocated, TextMemHeap;

    const std::shared_ptr<engine::Texture2D>& GraphTexture() const { return mGraph; }
    /// Adds one column with the four values in milliseconds (what Update does with the timer's last samples).
    void AddColumn(float lower, float mid, float upper, float refresh);
    /// Counts one frame of `unscaledDelta` seconds towards the frames-per-second text.
    void CountFrame(float unscaledDelta);
    int Cursor() const { return mCursor; }
    float GraphTop() const { return mTop; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Start() override;
    void Update() override;

private:
    void Setup();
    void RefreshTexts();
    void DrawColumn(int x);

    std::shared_ptr<engine::Texture2D> mGraph;
    std::vector<float> mLower;
    std::vector<float> mMid;
    std::vector<float> mUpper;
    std::vector<float> mRefresh;
    int mCursor = 0;
    float mTop = 1000.0f / 60.0f * 1.2f;
    int mFrames = 0;
    float mAccumulated = 0.0f;
};

} // namespace korveld
