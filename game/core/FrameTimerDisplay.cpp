/*
 * Draws frame timings as a graph that is overwritten from left to right, and formats the numbers
 * beside it. Each Update hands the timer's samples to AddColumn, which stores them at mCursor,
 * draws that column and moves on. When the cursor is back at column 0, RefreshTexts sums up the
 * finished sweep before new samples replace it. Frames per second are counted separately in
 * CountFrame, with or without a timer.
 */
#include "game/core/FrameTimerDisplay.h"

#include "engine/core/Time.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/core/FrameTimer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace korveld
{

namespace
{
constexpr double BYTES_PER_MB = 1048576.0;

/// Resident memory of the process in bytes (0 when unknown). Read with plain system calls into a stack buffer:
/// a stdio stream would allocate its buffer.
double ResidentBytes()
{
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
    {
        return 0.0;
    }
    char text[128];
    // One byte is held back for the terminator that strtol needs.
    const ssize_t length = ::read(file, text, sizeof(text) - 1);
    ::close(file);
    if (length <= 0)
    {
        return 0.0;
    }
    text[length] = '\0';
    // "size resident shared ...", in pages.
    char* end = nullptr;
    // Skips the total size and leaves end behind it, so the next call reads the resident pages.
    // "5000 1200 300" with 4096-byte pages gives 1200 x 4096 = 4915200 bytes, later shown as "Res:
    // 4MB".
    std::strtol(text, &end, 10);
    const long resident = std::strtol(end, nullptr, 10);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pageSize > 0 && resident > 0 ? static_cast<double>(resident) * static_cast<double>(pageSize) : 0.0;
}

engine::Color ToColor(int r, int g, int b)
{
    return engine::Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                         1.0f);
}
} // namespace

// Takes over the settings and references only. The graph, the samples and the read-outs start
// empty, so a copy draws into a texture of its own.
FrameTimerDisplay::FrameTimerDisplay(const FrameTimerDisplay& other)
    : Component(other), Width(other.Width), Height(other.Height), Timer(other.Timer),
      TargetFrameRate(other.TargetFrameRate), GraphImage(other.GraphImage), TextFrameMax(other.TextFrameMax),
      TextFrameMin(other.TextFrameMin), TextGpuMax(other.TextGpuMax), TextGpuMin(other.TextGpuMin),
      TextFps(other.TextFps), TextRefresh(other.TextRefresh), TextMemReserved(other.TextMemReserved),
      TextMemAllocated(other.TextMemAllocated), TextMemHeap(other.TextMemHeap)
{
}

void FrameTimerDisplay::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Timer);
    context.Remap(GraphImage);
    context.Remap(TextFrameMax);
    context.Remap(TextFrameMin);
    context.Remap(TextGpuMax);
    context.Remap(TextGpuMin);
    context.Remap(TextFps);
    context.Remap(TextRefresh);
    context.Remap(TextMemReserved);
    context.Remap(TextMemAllocated);
    context.Remap(TextMemHeap);
}

std::string_view FrameTimerDisplay::Readout(EReadout readout) const
{
    // Going through data() ends the view at the terminator instead of spanning the whole buffer.
    // The view points into that buffer, so its text changes with the next Show.
    return mReadouts[static_cast<std::size_t>(readout)].data();
}

engine::Text* FrameTimerDisplay::ElementOf(EReadout readout) const
{
    switch (readout)
    {
    case EReadout::FrameMax:
        return TextFrameMax;
    case EReadout::FrameMin:
        return TextFrameMin;
    case EReadout::GpuMax:
        return TextGpuMax;
    case EReadout::GpuMin:
        return TextGpuMin;
    case EReadout::Fps:
        return TextFps;
    case EReadout::Refresh:
        return TextRefresh;
    case EReadout::MemReserved:
        return TextMemReserved;
    case EReadout::MemAllocated:
        return TextMemAllocated;
    case EReadout::MemHeap:
        return TextMemHeap;
    }
    return nullptr;
}

void FrameTimerDisplay::Show(EReadout readout, const char* format, double value)
{
    std::array<char, READOUT_CAPACITY>& text = mReadouts[static_cast<std::size_t>(readout)];
    std::snprintf(text.data(), text.size(), format, value);
    Publish(readout);
}

void FrameTimerDisplay::ShowMegabytes(EReadout readout, const char* label, double bytes)
{
    std::array<char, READOUT_CAPACITY>& text = mReadouts[static_cast<std::size_t>(readout)];
    // Whole megabytes up to a terabyte keep the line short (and let the compiler see that it fits).
    const int megabytes = static_cast<int>(std::clamp(bytes / BYTES_PER_MB, 0.0, 999999.0));
    std::snprintf(text.data(), text.size(), "%s%dMB", label, megabytes);
    Publish(readout);
}

void FrameTimerDisplay::Publish(EReadout readout)
{
    // The buffer is filled even without an element, so Readout works with no text elements set.
    if (engine::Text* element = ElementOf(readout))
    {
        // Short enough for the string's own buffer: showing a number allocates nothing.
        element->SetText(mReadouts[static_cast<std::size_t>(readout)].data());
    }
}

void FrameTimerDisplay::Start()
{
    Setup();
}

// Also called by AddColumn when no graph exists yet. The texture and the sample arrays get their
// size here, so Width and Height must keep their values afterwards. Sizes below 1 become 1, which
// also keeps the arrays from being empty, as RefreshTexts requires.
void FrameTimerDisplay::Setup()
{
    const int width = std::max(1, Width);
    const int height = std::max(1, Height);
    mGraph = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
    mGraph->SetFilterMode(engine::FilterMode::Point);
    mGraph->Fill(engine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    mGraph->Apply();
    if (GraphImage != nullptr)
    {
        GraphImage->SetTexture(mGraph);
    }
    mLower.assign(static_cast<std::size_t>(width), 0.0f);
    mMid.assign(static_cast<std::size_t>(width), 0.0f);
    mUpper.assign(static_cast<std::size_t>(width), 0.0f);
    mRefresh.assign(static_cast<std::size_t>(width), 0.0f);
    mCursor = 0;
}

void FrameTimerDisplay::Update()
{
    if (Timer != nullptr)
    {
        // These come from the slot the timer overwrites next, so a column shows the oldest samples
        // in its ring, not those of the frame just rendered.
        AddColumn(Timer->LastGpuTime(), Timer->LastUpdateTime(), Timer->LastFixedUpdateTime(),
                  Timer->LastRefreshTime());
        // AddColumn has created the graph by now if Start had not. One Apply covers all pixels of
        // the column.
        mGraph->Apply();
    }
    CountFrame(engine::Time::Current().UnscaledDeltaTime());
}

void FrameTimerDisplay::CountFrame(float unscaledDelta)
{
    ++mFrames;
    mAccumulated += unscaledDelta;
    if (mAccumulated >= 1.0f)
    {
        Show(EReadout::Fps, "%.0f fps", static_cast<double>(static_cast<float>(mFrames) / mAccumulated));
        mFrames = 0;
        // The time past the full second is carried over: four frames of 0.3 s make 1.2 s, show 4 /
        // 1.2 as "3 fps" and leave 0.2 s for the next count.
        mAccumulated -= 1.0f;
    }
}

void FrameTimerDisplay::RefreshTexts()
{
    // The frame extremes come from the upper samples and the render extremes from the lower ones;
    // the middle series is only drawn. Before the first sweep the arrays hold zeros, so the texts
    // start at 0.00ms.
    const auto [upperMin, upperMax] = std::minmax_element(mUpper.begin(), mUpper.end());
    const auto [lowerMin, lowerMax] = std::minmax_element(mLower.begin(), mLower.end());
    Show(EReadout::FrameMax, "%.2fms", static_cast<double>(*upperMax));
    Show(EReadout::FrameMin, "%.2fms", static_cast<double>(*upperMin));
    Show(EReadout::GpuMax, "%.2fms", static_cast<double>(*lowerMax));
    Show(EReadout::GpuMin, "%.2fms", static_cast<double>(*lowerMin));
    float sum = 0.0f;
    for (float value : mRefresh)
    {
        sum += value;
    }
    Show(EReadout::Refresh, "%.2fms", static_cast<double>(sum / static_cast<float>(mRefresh.size())));
    // From the C library's allocator: uordblks is the memory in use, arena what it obtained from
    // the system other than by mmap.
    const struct mallinfo2 heap = mallinfo2();
    ShowMegabytes(EReadout::MemReserved, "Res: ", ResidentBytes());
    ShowMegabytes(EReadout::MemAllocated, "Allo: ", static_cast<double>(heap.uordblks));
    ShowMegabytes(EReadout::MemHeap, "Heap: ", static_cast<double>(heap.arena));
    if (TargetFrameRate > 0)
    {
        // The top is 1.2 times the target time, 20 ms at 60 fps. This puts the target at 1 / 1.2
        // of the height, the 0.83333 in DrawColumn, so both factors must change together. Columns
        // already drawn keep the old scale until the cursor reaches them.
        mTop = 1000.0f / static_cast<float>(TargetFrameRate) * 1.2f;
    }
}

void FrameTimerDisplay::AddColumn(float lower, float mid, float upper, float refresh)
{
    if (!mGraph)
    {
        Setup();
    }
    // Has to run before the new sample is stored, while the arrays still hold the whole previous
    // sweep.
    if (mCursor == 0)
    {
        RefreshTexts();
    }
    const std::size_t x = static_cast<std::size_t>(mCursor);
    mLower[x] = lower;
    mMid[x] = mid;
    mUpper[x] = upper;
    mRefresh[x] = refresh;
    DrawColumn(mCursor);
    mCursor = (mCursor + 1) % std::max(1, Width);
}

void FrameTimerDisplay::DrawColumn(int x)
{
    const int height = std::max(1, Height);
    auto row = [this, height](float value)
    {
        // With 64 rows and a top of 20 ms, 8 ms lands on row 25, 18 ms on row 57, and 30 ms would
        // be row 96 but is held at 63.
        const int r = static_cast<int>(static_cast<float>(height) * value / mTop);
        return std::clamp(r, 0, height - 1);
    };
    const std::size_t i = static_cast<std::size_t>(x);
    const int target = static_cast<int>(static_cast<float>(height) * 0.83333f);
    const int lower = row(mLower[i]);
    const int mid = row(mMid[i]);
    const int upper = row(mUpper[i]);
    const int refresh = row(mRefresh[i]);
    for (int y = 0; y < height; ++y)
    {
        engine::Color color(0.0f, 0.0f, 0.0f, 0.0f);
        // The series are stacked by precedence: the middle one shows only above the lower, the
        // upper only above both. A series changes colour over its whole visible part once it
        // reaches the target row, 53 of 64. Row 0 is always painted, even for a sample of 0.
        if (y <= lower)
        {
            color = lower >= target ? ToColor(255, 255, 0) : ToColor(0, 0, 255);
        }
        else if (y <= mid)
        {
            color = mid >= target ? ToColor(255, 0, 0) : ToColor(0, 200, 200);
        }
        else if (y <= upper)
        {
            color = upper >= target ? ToColor(255, 0, 255) : ToColor(0, 170, 0);
        }
        mGraph->SetPixel(x, y, color);
    }
    // Drawn after the bars so that they cannot hide the target line; the refresh mark comes last
    // and wins where both meet.
    mGraph->SetPixel(x, std::min(target, height - 1), ToColor(255, 0, 32));
    mGraph->SetPixel(x, refresh, ToColor(200, 0, 128));
}

} // namespace korveld
