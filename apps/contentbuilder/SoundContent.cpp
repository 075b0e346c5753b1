/*
 * Synthesises short mono clips from seeded noise and sine waves, and separately encodes a clip as
 * WAV bytes. SkierSound answers from its cache, and on a miss has Build make the samples, wraps
 * them in an AudioClip and keeps that for later calls. In Build a repeating sound is shaped first,
 * then closed into a loop, and only then scaled to its peak, because the cross-fade changes the
 * levels.
 */
#include "apps/contentbuilder/SoundContent.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korveld::content
{

namespace
{

constexpr int RATE = 22050;
constexpr float PI = 3.14159265f;

/// A small fixed noise source, so every build makes the same sounds.
class Noise
{
public:
    explicit Noise(std::uint32_t seed) : mState(seed) {}
    float Next()
    {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 32 bits.
        mState = mState * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones of such a generator. The 24 left fit a float
        // exactly, so the result runs from -1 up to just below 1.
        return static_cast<float>(mState >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    }

private:
    std::uint32_t mState;
};

/// Noise through a one-pole low-pass (cutoff share 0..1 of the rate), `seconds` long.
std::vector<float> FilteredNoise(std::uint32_t seed, float seconds, float lowPass, float highPass)
{
    Noise noise(seed);
    const auto count = static_cast<std::size_t>(seconds * RATE);
    std::vector<float> out(count);
    float low = 0.0f;
    float lowForHigh = 0.0f;
    for (float& sample : out)
    {
        const float white = noise.Next();
        // Each step closes a share of the gap to the new input, so a smaller `lowPass` follows
        // more slowly and sounds duller.
        low += (white - low) * lowPass;
        // A second, slower follower tracks what is left of the deep end; subtracting it below
        // makes the high-pass, and a larger `highPass` removes more bass.
        lowForHigh += (low - lowForHigh) * highPass;
        sample = low - lowForHigh;
    }
    return out;
}

/// Cross-fades the loop's end into its start, so it repeats without a click.
void MakeLoop(std::vector<float>& samples)
{
    // The fade takes 0.2 s, or a quarter of a short sound. A 2.5 s sound of 55125 samples fades
    // over 4410 and comes out 50715 long.
    const std::size_t fade = std::min<std::size_t>(samples.size() / 4, RATE / 5);
    const std::size_t n = samples.size();
    for (std::size_t i = 0; i < fade; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(fade);
        // At i = 0 this is purely sample n - fade, the one that followed the last sample kept, so
        // the wrap from end to start carries on the original signal.
        samples[i] = samples[i] * t + samples[n - fade + i] * (1.0f - t);
    }
    // The tail now lives in the head; keeping it as well would play it twice.
    samples.resize(n - fade);
}

// Scales the samples so that the largest magnitude becomes `peak`.
void Normalise(std::vector<float>& samples, float peak)
{
    // The tiny floor keeps the division below defined for silent or empty input.
    float largest = 1e-6f;
    for (float s : samples)
    {
        largest = std::max(largest, std::fabs(s));
    }
    for (float& s : samples)
    {
        s *= peak / largest;
    }
}

// A sine of falling pitch over dull noise, both under one decay. The phase pitch * t * (1 - t / 2)
// gives a momentary frequency of pitch * (1 - t), so 70 Hz drops to about 38 Hz after 0.45 s.
// Beyond one second the pitch would climb again, so keep `seconds` below that.
std::vector<float> Thump(std::uint32_t seed, float seconds, float pitch)
{
    Noise noise(seed);
    std::vector<float> out(static_cast<std::size_t>(seconds * RATE));
    float low = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const float t = static_cast<float>(i) / RATE;
        low += (noise.Next() - low) * 0.08f;
        out[i] = (std::sin(2.0f * PI * pitch * t * (1.0f - 0.5f * t)) * 0.7f + low * 0.6f) * std::exp(-t * 9.0f);
    }
    return out;
}

// Makes the raw samples for a name; an unknown name matches no branch and leaves the result empty,
// which SkierSound turns into nullptr.
std::vector<float> Build(const std::string& name)
{
    std::vector<float> s;
    if (name == "glide")
    {
        s = FilteredNoise(11, 2.5f, 0.25f, 0.02f);
        MakeLoop(s);
        Normalise(s, 0.5f);
    }
    else if (name == "carve")
    {
        s = FilteredNoise(23, 2.0f, 0.6f, 0.15f);
        // A slow scraping swell.
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            s[i] *= 0.75f + 0.25f * std::sin(2.0f * PI * 3.0f * static_cast<float>(i) / RATE);
        }
        MakeLoop(s);
        Normalise(s, 0.5f);
    }
    else if (name == "wind")
    {
        s = FilteredNoise(37, 3.0f, 0.05f, 0.004f);
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            // The gain sways between 0.6 and 1.
            s[i] *= 0.8f + 0.2f * std::sin(2.0f * PI * 0.7f * static_cast<float>(i) / RATE);
        }
        MakeLoop(s);
        Normalise(s, 0.6f);
    }
    else if (name == "landing")
    {
        s = Thump(41, 0.45f, 70.0f);
        Normalise(s, 0.8f);
    }
    else if (name == "crash")
    {
        s.assign(static_cast<std::size_t>(1.4f * RATE), 0.0f);
        const std::vector<float> hiss = FilteredNoise(53, 1.4f, 0.5f, 0.05f);
        for (int hit = 0; hit < 4; ++hit)
        {
            const std::vector<float> thump = Thump(60u + static_cast<std::uint32_t>(hit), 0.4f, 55.0f + 12.0f * hit);
            // Hits start 0.22 s apart but last 0.4 s, so neighbours overlap and are summed. The
            // last one ends at about 1.06 s, inside the 1.4 s buffer.
            const auto at = static_cast<std::size_t>(0.22f * static_cast<float>(hit) * RATE);
            for (std::size_t i = 0; i < thump.size() && at + i < s.size(); ++i)
            {
                s[at + i] += thump[i];
            }
        }
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            // The hiss has the same length as `s`, since both come from 1.4 s, so the index stays
            // in range. It fades more slowly than the thumps and fills the time after them.
            s[i] += hiss[i] * 0.4f * std::exp(-static_cast<float>(i) / RATE * 2.0f);
        }
        Normalise(s, 0.85f);
    }
    else if (name == "crowd")
    {
        // Many voices: band-limited noise with a slowly moving murmur.
        s = FilteredNoise(71, 4.0f, 0.15f, 0.03f);
        Noise wobble(73);
        float level = 0.8f;
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            // Every 2205 samples, a tenth of a second, a new level between 0.7 and 1 is drawn; the
            // first is drawn at i = 0.
            if (i % 2205 == 0)
            {
                level = 0.7f + 0.3f * std::fabs(wobble.Next());
            }
            s[i] *= level;
        }
        MakeLoop(s);
        Normalise(s, 0.5f);
    }
    else if (name == "start beep")
    {
        s.resize(static_cast<std::size_t>(0.35f * RATE));
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            const float t = static_cast<float>(i) / RATE;
            // Ramps over 10 ms at both ends, since a tone cut off mid-wave would click.
            const float edge = std::min(1.0f, std::min(t, 0.35f - t) / 0.01f);
            s[i] = 0.6f * std::sin(2.0f * PI * 880.0f * t) * edge;
        }
    }
    return s;
}

} // namespace

std::shared_ptr<engine::AudioClip> SkierSound(const std::string& name)
{
    // Callers asking for the same name share one clip, which the map keeps alive. Failures are not
    // stored, so they are tried again.
    static std::map<std::string, std::shared_ptr<engine::AudioClip>> made;
    if (auto it = made.find(name); it != made.end())
    {
        return it->second;
    }
    std::vector<float> samples = Build(name);
    if (samples.empty())
    {
        return nullptr;
    }
    auto clip = engine::AudioClip::Create(name, std::move(samples), 1, RATE);
    if (!clip)
    {
        return nullptr;
    }
    made[name] = clip.Value();
    return clip.Value();
}

std::vector<std::uint8_t> EncodeWav(const engine::AudioClip& clip)
{
    const auto samples = clip.Samples();
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    // The header is 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk, 8 for the data
    // chunk's head.
    out.reserve(44 + dataBytes);
    auto text = [&](const char* four) { out.insert(out.end(), four, four + 4); };
    // Writes the lowest byte first whatever the host's byte order, as WAV requires.
    auto u32 = [&](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    auto u16 = [&](std::uint16_t v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto channels = static_cast<std::uint16_t>(clip.Channels());
    const auto rate = static_cast<std::uint32_t>(clip.Frequency());
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    // Bytes per second, then bytes per frame: mono at 22050 gives 44100 and 2.
    u32(rate * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    text("data");
    u32(dataBytes);
    for (float s : samples)
    {
        // Clamping first keeps louder samples from wrapping around in 16 bits; -1 maps to -32767.
        const auto value = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<std::uint16_t>(value));
    }
    return out;
}

} // namespace korveld::content
