#include "game/core/FrameTimerDisplay.h"

#include "engine/core/Time.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "game/core/FrameTimer.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace korveld
{

namespace
{
std::string Ms(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2fms", static_cast<double>(value));
    return text;
}

long ResidentMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
        {
            resident = 0;
        }
        std::fclose(file);
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? resident * pageSize / 1048576L : 0;
}

engine::Color ToColor(int r, int g, int b)
{
    return engine::Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                         1.0f);
}
} // namespace

FrameTimerDisplay::FrameTimerDisplay(const FrameTimerDisplay& other)
    : Component(other), Width(other.Width), Height(other.Height), Timer(other.Timer),
      TargetFrameRate(other.TargetFrameRate)
{
}

void FrameTimerDisplay::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Timer);
}

void FrameTimerDisplay::Start()
{
    Setup();
}

void FrameTimerDisplay::Setup()
{
    const int width = std::max(1, Width);
    const int height = std::max(1, Height);
    mGraph = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
    mGraph->SetFilterMode(engine::FilterMode::Point);
    mGraph->Fill(engine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    mGraph->Apply();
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
        AddColumn(Timer->LastGpuTime(), Timer->LastUpdateTime(), Timer->LastFixedUpdateTime(),
                  Timer->LastRefreshTime());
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
        char text[32];
        std::snprintf(text, sizeof(text), "%.0f fps", static_cast<double>(static_cast<float>(mFrames) / mAccumulated));
        TextFps = text;
        mFrames = 0;
        mAccumulated -= 1.0f;
    }
}

void FrameTimerDisplay::RefreshTexts()
{
    const auto [upperMin, upperMax] = std::minmax_element(mUpper.begin(), mUpper.end());
    const auto [lowerMin, lowerMax] = std::minmax_element(mLower.begin(), mLower.end());
    TextFrameMax = Ms(*upperMax);
    TextFrameMin = Ms(*upperMin);
    TextGpuMax = Ms(*lowerMax);
    TextGpuMin = Ms(*lowerMin);
    float sum = 0.0f;
    for (float value : mRefresh)
    {
        sum += value;
    }
    TextRefresh = Ms(sum / static_cast<float>(mRefresh.size()));
    const long resident = ResidentMb();
    const struct mallinfo2 heap = mallinfo2();
    TextMemReserved = "Res: " + std::to_string(resident) + "MB";
    TextMemAllocated = "Allo: " + std::to_string(static_cast<long>(heap.uordblks / 1048576u)) + "MB";
    TextMemHeap = "Heap: " + std::to_string(static_cast<long>(heap.arena / 1048576u)) + "MB";
    if (TargetFrameRate > 0)
    {
        mTop = 1000.0f / static_cast<float>(TargetFrameRate) * 1.2f;
    }
}

void FrameTimerDisplay::AddColumn(float lower, float mid, float upper, float refresh)
{
    if (!mGraph)
    {
        Setup();
    }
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
    mGraph->SetPixel(x, std::min(target, height - 1), ToColor(255, 0, 32));
    mGraph->SetPixel(x, refresh, ToColor(200, 0, 128));
}

} // namespace korveld
