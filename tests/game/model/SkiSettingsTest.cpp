#include "game/model/SkiSettings.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

SkiSettings Shares(float turning, float glide, float edges)
{
    SkiSettings s;
    s.Turning = turning;
    s.Glide = glide;
    s.Edges = edges;
    return s;
}

void ExpectPercents(const SkiSettings& s, int turning, int glide, int edges)
{
    const SkiSettingsPercents p = s.ToIntValues();
    EXPECT_EQ(p.turning, turning);
    EXPECT_EQ(p.glide, glide);
    EXPECT_EQ(p.edges, edges);
}

TEST(SkiSettingsTest, DefaultSetup)
{
    const SkiSettings s;
    ExpectPercents(s, 33, 33, 34);
    EXPECT_EQ(s.ToString(), "33/33/34");
    EXPECT_TRUE(s.IsDefault());
    EXPECT_TRUE(Shares(0.335f, 0.325f, 0.345f).IsDefault());
    EXPECT_FALSE(Shares(0.35f, 0.33f, 0.34f).IsDefault());
}

TEST(SkiSettingsTest, WholePercents)
{
    struct Case
    {
        float turning, glide, edges;
        int t, g, e;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, 0, 50, 50},     // no percent strictly between: every unit comes from turning
        {0.125f, 0.375f, 0.0f, 12, 38, 0}, // exact halves go to the even integer
        {0.6f, 0.5f, 0.4f, 20, 40, 40},    // glide first, until it is no longer strictly between
        {-0.2f, 1.5f, 0.0f, 0, 100, 0},    // clamped to 0..100 first
        {0.2f, 0.3f, 0.4f, 20, 30, 40},    // totals below 100 stay
        {1.0f, 1.0f, 1.0f, 0, 0, 100},     // turning to 0, then glide
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.turning << " " << c.glide << " " << c.edges);
        ExpectPercents(Shares(c.turning, c.glide, c.edges), c.t, c.g, c.e);
    }
}

TEST(SkiSettingsTest, SettingOnePercentDistributesTheExcess)
{
    struct Case
    {
        char which;
        int value;
        int t, g, e;
    };
    const Case cases[] = {
        {'t', 50, 50, 25, 25},                        // E 17, D 1: edges loses 9, glide 8
        {'t', 40, 40, 30, 30},                        // E 7, R 6, H 3
        {'t', 41, 41, 29, 30},                        // E 8, R 7, H 3: the smaller other takes the odd unit
        {'t', 10, 10, 33, 34},                        // a lowered percent is not given to the others
        {'t', 150, 100, 0, 0},                        // clamped to 100
        {'t', -5, 0, 33, 34},  {'t', 34, 34, 33, 33}, // E 1 <= D 1: all from the larger (edges)
        {'g', 50, 25, 50, 25},                        // others turning, edges
        {'e', 50, 25, 25, 50}, // others glide (var1) and turning (var2), equal: var1 takes the odd unit
        {'e', 51, 25, 24, 51},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.which << "=" << c.value);
        SkiSettings s;
        if (c.which == 't')
        {
            s.SetTurningInt(c.value);
        }
        else if (c.which == 'g')
        {
            s.SetGlideInt(c.value);
        }
        else
        {
            s.SetEdgesInt(c.value);
        }
        ExpectPercents(s, c.t, c.g, c.e);
        // Shares are whole percents afterwards.
        EXPECT_FLOAT_EQ(s.Turning, static_cast<float>(c.t) / 100.0f);
        EXPECT_FLOAT_EQ(s.Edges, static_cast<float>(c.e) / 100.0f);
    }
}

TEST(SkiSettingsTest, DistributeWithEqualOthers)
{
    int changed = 51;
    int var1 = 25;
    int var2 = 25;
    SkiSettings::Distribute(changed, var1, var2); // E 1, D 0, R 1, H 0
    EXPECT_EQ(var1, 24);
    EXPECT_EQ(var2, 25);
}

TEST(SkiSettingsTest, TextForm)
{
    struct Case
    {
        const char* text;
        bool valid;
        float turning, glide, edges;
    };
    const Case cases[] = {
        {"40/30/30", true, 0.4f, 0.3f, 0.3f},
        {"50/50/50", true, 0.0f, 0.5f, 0.5f}, // excess off turning (no share strictly between)
        {" +20 / 30/ 50 ", true, 0.2f, 0.3f, 0.5f},
        {"200/-10/0", true, 1.0f, 0.0f, 0.0f}, // clamped to 0..1
        {"60/50/40", true, 0.6f, 0.0f, 0.4f},  // glide lies between: the excess 0.5 comes off it
        // The middle share holds less than the excess: it stops at 0 and the rest comes off turning.
        {"30/50/90", true, 0.1f, 0.0f, 0.9f},
        {"10/20", false, 0.33f, 0.33f, 0.34f},
        {"10/x/20", false, 0.33f, 0.33f, 0.34f},
        {"10/20/30/40", false, 0.33f, 0.33f, 0.34f},
        {"", false, 0.33f, 0.33f, 0.34f},
        {"1.5/2/3", false, 0.33f, 0.33f, 0.34f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SkiSettings s;
        EXPECT_EQ(s.FromString(c.text), c.valid);
        EXPECT_NEAR(s.Turning, c.turning, 1e-6f);
        EXPECT_NEAR(s.Glide, c.glide, 1e-6f);
        EXPECT_NEAR(s.Edges, c.edges, 1e-6f);
        EXPECT_GE(s.Turning, 0.0f);
        EXPECT_GE(s.Glide, 0.0f);
        EXPECT_GE(s.Edges, 0.0f);
        // The constructor from text falls back to the default for an invalid text.
        if (!c.valid)
        {
            EXPECT_TRUE(SkiSettings(c.text).IsDefault());
        }
    }
    EXPECT_EQ(SkiSettings("41/29/30").ToString(), "41/29/30");
}

TEST(SkiSettingsTest, CopyFrom)
{
    SkiSettings a = Shares(0.1f, 0.2f, 0.7f);
    SkiSettings b;
    b.CopyFrom(a);
    EXPECT_EQ(b.ToString(), "10/20/70");
}

} // namespace
} // namespace korveld
