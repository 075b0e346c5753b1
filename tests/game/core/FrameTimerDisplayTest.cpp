/*
 * Checks the frame-time graph by reading single pixels of its texture and the texts shown beside
 * it. Each column is drawn at a cursor that wraps at the graph's width, and the minimum and
 * maximum texts appear once the next sweep begins. The frame rate comes from a separate count of
 * frame durations.
 */
#include "game/core/FrameTimerDisplay.h"

#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(FrameTimerDisplayTest, ColumnsColoursAndTexts)
{
    FrameTimerDisplay display;
    display.Width = 4;
    display.Height = 60;
    display.TargetFrameRate = 60; // top = 20 ms, target line at row 49
    // The times are running totals, not separate parts. At 60 rows for 20 ms, three rows make 1
    // ms: render fills up to row 15, update up to 30, fixed up to 45, and the mark sits at 16 x 3
    // = 48.
    display.AddColumn(5.0f, 10.0f, 15.0f, 16.0f);
    EXPECT_FLOAT_EQ(display.GraphTop(), 20.0f);
    const auto& g = *display.GraphTexture();
    auto is = [&g](int x, int y, float r, float gr, float b)
    {
        const engine::Color c = g.GetPixel(x, y);
        return std::abs(c.r - r / 255.0f) < 0.01f && std::abs(c.g - gr / 255.0f) < 0.01f &&
               std::abs(c.b - b / 255.0f) < 0.01f && c.a > 0.99f;
    };
    EXPECT_TRUE(is(0, 0, 0, 0, 255));    // render part
    EXPECT_TRUE(is(0, 20, 0, 200, 200)); // update part
    EXPECT_TRUE(is(0, 40, 0, 170, 0));   // fixed part
    EXPECT_TRUE(is(0, 49, 255, 0, 32));  // target line
    EXPECT_TRUE(is(0, 48, 200, 0, 128)); // refresh mark (16 ms)
    EXPECT_LT(g.GetPixel(0, 55).a, 0.01f);
    // A render time over the target line turns its part yellow.
    display.AddColumn(19.0f, 19.0f, 19.0f, 19.0f);
    EXPECT_TRUE(is(1, 0, 255, 255, 0));
    display.AddColumn(1, 1, 1, 1);
    display.AddColumn(1, 1, 1, 1);
    EXPECT_EQ(display.Cursor(), 0);
    display.AddColumn(1, 1, 1, 1); // new sweep: texts from the last one
    EXPECT_EQ(display.Readout(FrameTimerDisplay::EReadout::FrameMax), "19.00ms");
    EXPECT_EQ(display.Readout(FrameTimerDisplay::EReadout::GpuMin), "1.00ms");
    for (const auto readout : {FrameTimerDisplay::EReadout::MemReserved, FrameTimerDisplay::EReadout::MemAllocated})
    {
        const std::string_view text = display.Readout(readout);
        EXPECT_TRUE(text.starts_with(readout == FrameTimerDisplay::EReadout::MemReserved ? "Res: " : "Allo: ") &&
                    text.ends_with("MB"))
            << text;
    }
    // The small surplus brings the sum to 1.003 s, so float rounding cannot leave it just short of
    // a second.
    for (int i = 0; i < 30; ++i)
        display.CountFrame(1.0f / 30.0f + 0.0001f);
    EXPECT_EQ(display.Readout(FrameTimerDisplay::EReadout::Fps), "30 fps");
}

} // namespace
} // namespace korveld
