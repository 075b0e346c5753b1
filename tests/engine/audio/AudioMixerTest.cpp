/*
 * Checks a mixer whose group volumes are set in decibels through exposed parameter names. The
 * fixture builds the same small tree for each test, with two groups under Master; the tests write
 * through the names and read the effect back from the parameters, the groups and the combined
 * gain.
 */
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korveld::engine;

namespace
{

/// The menu mixer: effects and music under Master, each volume exposed.
struct MenuMixer : ::testing::Test
{
    // Must stay the first member: the two references below are initialised in declaration order by
    // calls on it.
    AudioMixer mixer{"Menu"};
    AudioMixerGroup& effects = mixer.AddGroup("Effects");
    AudioMixerGroup& music = mixer.AddGroup("Music");
    void SetUp() override
    {
        ASSERT_TRUE(mixer.ExposeVolume("volumeEffects", effects));
        ASSERT_TRUE(mixer.ExposeVolume("volumeMusic", music));
        ASSERT_TRUE(mixer.ExposeVolume("volumeMaster", mixer.Master()));
    }
};

} // namespace

TEST_F(MenuMixer, ExposedParametersSetAndGetInDecibels)
{
    EXPECT_EQ(mixer.GetFloat("volumeMusic"), 0.0f);
    EXPECT_TRUE(mixer.SetFloat("volumeMusic", -7.98f));
    EXPECT_FLOAT_EQ(*mixer.GetFloat("volumeMusic"), -7.98f);
    EXPECT_FLOAT_EQ(music.VolumeDb(), -7.98f);
    EXPECT_FLOAT_EQ(effects.VolumeDb(), 0.0f); // other groups untouched

    EXPECT_FALSE(mixer.SetFloat("volumeVoice", -3.0f));
    EXPECT_FALSE(mixer.GetFloat("volumeVoice").has_value());
    // A NaN is refused and leaves the old value in place, unlike a value that is too low, which is
    // accepted and clamped.
    EXPECT_FALSE(mixer.SetFloat("volumeMusic", std::nanf("")));
    EXPECT_FLOAT_EQ(*mixer.GetFloat("volumeMusic"), -7.98f);

    EXPECT_TRUE(mixer.SetFloat("volumeEffects", -200.0f)); // clamped to silence
    EXPECT_FLOAT_EQ(*mixer.GetFloat("volumeEffects"), AudioMixer::SILENT_DB);
    EXPECT_TRUE(mixer.ClearFloat("volumeEffects"));
    EXPECT_FLOAT_EQ(*mixer.GetFloat("volumeEffects"), 0.0f);

    // The names come back sorted, not in the order SetUp exposed them, and a cleared parameter is
    // still listed.
    EXPECT_EQ(mixer.ExposedParameters(), (std::vector<std::string>{"volumeEffects", "volumeMaster", "volumeMusic"}));
}

TEST_F(MenuMixer, GroupGainMultipliesDownTheTree)
{
    struct GainCase
    {
        float masterDb, musicDb, expected;
    };
    // Gain is 10^(dB / 20), so -6.0206 dB halves the signal and the same on Master halves it again
    // to 0.25. At -80 dB on either level the result is zero.
    const GainCase cases[] = {
        {0.0f, 0.0f, 1.0f},   {0.0f, -6.0206f, 0.5f}, {-6.0206f, -6.0206f, 0.25f},
        {0.0f, -80.0f, 0.0f}, {-80.0f, 0.0f, 0.0f},   {0.0f, 6.0206f, 2.0f},
    };
    for (const GainCase& c : cases)
    {
        SCOPED_TRACE(c.musicDb);
        ASSERT_TRUE(mixer.SetFloat("volumeMaster", c.masterDb));
        ASSERT_TRUE(mixer.SetFloat("volumeMusic", c.musicDb));
        EXPECT_NEAR(music.EffectiveGain(), c.expected, 1e-4f);
    }
}

TEST_F(MenuMixer, GroupsAndParametersAreUnique)
{
    // Adding a name that exists returns the existing group.
    EXPECT_EQ(&mixer.AddGroup("Music"), &music);
    EXPECT_EQ(mixer.FindGroup("Effects"), &effects);
    EXPECT_EQ(mixer.FindGroup("Nope"), nullptr);
    EXPECT_FALSE(mixer.ExposeVolume("volumeMusic", effects));
    AudioMixer other("Other");
    EXPECT_FALSE(mixer.ExposeVolume("foreign", other.Master()));
    AudioMixerGroup& sub = mixer.AddGroup("Crowd", &effects);
    EXPECT_EQ(sub.Parent(), &effects);
    // A parent from another mixer is not used; the new group goes under this mixer's Master
    // instead.
    EXPECT_EQ(mixer.AddGroup("Stray", &other.Master()).Parent(), &mixer.Master());
}
