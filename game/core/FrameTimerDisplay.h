#pragma once

#include "engine/math/Color32.h"
#include "engine/scene/Component.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{
class RawImage;
class Text;
class Texture2D;
} // namespace korveld::engine

namespace korveld
{

class FrameTimer;

/// Diagnostic overlay: draws the frame timer's samples as a scrolling graph (one column per frame) with a few
/// numbers: frame and render extremes of the last sweep, the refresh average, memory and frames per second. The
/// graph shows in `GraphImage` and the numbers in the text elements, those that are set. Allocates nothing per
/// frame: the numbers are formatted into fixed buffers.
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

    /// Shows the graph texture.
    engine::RawImage* GraphImage = nullptr;
    // Text elements next to the graph.
    engine::Text* TextFrameMax = nullptr;
    engine::Text* TextFrameMin = nullptr;
    engine::Text* TextGpuMax = nullptr;
    engine::Text* TextGpuMin = nullptr;
    engine::Text* TextFps = nullptr;
    engine::Text* TextRefresh = nullptr;
    engine::Text* TextMemReserved = nullptr;
    engine::Text* TextMemAllocated = nullptr;
    engine::Text* TextMemHeap = nullptr;

    /// The numbers, in the order of the text elements above.
    enum class EReadout
    {
        FrameMax,
        FrameMin,
        GpuMax,
        GpuMin,
        Fps,
        Refresh,
        MemReserved,
        MemAllocated,
        MemHeap,
    };
    static constexpr std::size_t READOUT_COUNT = 9;
    /// The text a read-out shows ("" until it is first computed).
    std::string_view Readout(EReadout readout) const;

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
    /// Formats a read-out into its buffer (one value by `format`; whole megabytes after `label`) and shows it.
    void Show(EReadout readout, const char* format, double value);
    void ShowMegabytes(EReadout readout, const char* label, double bytes);
    /// Shows a read-out's buffer in its element, when there is one.
    void Publish(EReadout readout);
    engine::Text* ElementOf(EReadout readout) const;

    /// Longest read-out: "Allo: " or "Heap: " with a ten-digit number of megabytes.
    static constexpr std::size_t READOUT_CAPACITY = 24;
    std::array<std::array<char, READOUT_CAPACITY>, READOUT_COUNT> mReadouts{};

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
