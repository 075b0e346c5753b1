/*
 * Builds WAV files in memory and checks how AudioClip decodes or rejects them. MakeWav writes the
 * header and chunks through the small Put helpers, and its arguments can describe formats the
 * loader must refuse or a data size that does not match the bytes. Most tests pass the bytes
 * straight to FromWav; one writes them to disk first, and one calls Create with plain samples.
 * Results are tested for success before their value is read.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

using namespace korveld::engine;

namespace
{

// Writes the low byte first, as WAV requires, and drops everything above 16 bits: 22050 is 0x5622
// and becomes 22 56.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes the low half first, so 22050 becomes 22 56 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    // One byte at a time: g++ 12 at -O2 warns falsely about a range insert into an empty vector.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

/// A WAV file built byte by byte: format chunk, an optional extra chunk, then the data.
std::vector<uint8_t> MakeWav(uint16_t format, int channels, uint32_t rate, int bits, const std::vector<uint8_t>& data,
                             bool extraChunk = false, int64_t dataSizeOverride = -1)
{
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0); // patched below
    PutTag(out, "WAVE");
    if (extraChunk)
    {
        PutTag(out, "LIST");
        Put32(out, 3); // odd size: padded to 4
        out.insert(out.end(), {1, 2, 3, 0});
    }
    PutTag(out, "fmt ");
    // The size of the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    Put32(out, 16);
    Put16(out, format);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, rate);
    // Bytes per second, then bytes per frame below. For 16-bit stereo at 22050 Hz a frame takes 2
    // * 16 / 8 = 4 bytes, which makes 88200 per second.
    Put32(out, rate * static_cast<uint32_t>(channels * bits / 8));
    Put16(out, static_cast<uint32_t>(channels * bits / 8));
    Put16(out, static_cast<uint32_t>(bits));
    PutTag(out, "data");
    // An override of zero or more lets the header claim a size that differs from the data really
    // appended; the default of -1 writes the true size.
    Put32(out, dataSizeOverride >= 0 ? static_cast<uint32_t>(dataSizeOverride) : static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The RIFF size leaves out the tag and the size field itself, hence the 8. The copy uses the
    // machine's byte order, which fits the file on a little-endian host.
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

std::vector<uint8_t> Pcm16(std::initializer_list<int16_t> samples)
{
    std::vector<uint8_t> out;
    for (int16_t s : samples)
    {
        // The cast keeps the bit pattern of negative samples: -32768 becomes 0x8000 and is written
        // as 00 80.
        Put16(out, static_cast<uint16_t>(s));
    }
    return out;
}

} // namespace

TEST(AudioClip, ReadsSixteenBitStereoWithOtherChunksAround)
{
    const auto bytes = MakeWav(1, 2, 22050, 16, Pcm16({0, 16384, -32768, 32767, 8192, -8192}), true);
    auto clip = AudioClip::FromWav("beep", bytes);
    ASSERT_TRUE(clip) << clip.Error();
    const AudioClip& c = *clip.Value();
    EXPECT_EQ(c.Name(), "beep");
    EXPECT_EQ(c.Channels(), 2);
    EXPECT_EQ(c.Frequency(), 22050);
    EXPECT_EQ(c.FrameCount(), 3u);
    EXPECT_FLOAT_EQ(c.Length(), 3.0f / 22050.0f);
    // Samples are divided by 32768, so -32768 gives exactly -1 while 32767 stays just below 1. Six
    // values in two channels make the three frames expected above.
    const std::vector<float> expected = {0.0f, 0.5f, -1.0f, 32767 / 32768.0f, 0.25f, -0.25f};
    ASSERT_EQ(c.Samples().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(c.Samples()[i], expected[i]) << i;
    }
}

TEST(AudioClip, DecodesEverySampleFormat)
{
    struct FormatCase
    {
        const char* what;
        uint16_t format;
        int bits;
        std::vector<uint8_t> data;
        float first;
    };
    float half = 0.5f;
    std::vector<uint8_t> f32(4);
    // Copies the bytes of the float as they lie in memory, which is how a float WAV stores them on
    // a little-endian host.
    std::memcpy(f32.data(), &half, 4);
    double quarter = -0.25;
    std::vector<uint8_t> f64(8);
    std::memcpy(f64.data(), &quarter, 8);
    // 8-bit samples are unsigned around 128: (192 - 128) / 128 = 0.5. The 24-bit value 0xC00000 is
    // negative, -4194304 / 8388608 = -0.5, so its sign must be extended. 0x40000000 over 2^31
    // gives 0.5.
    const FormatCase cases[] = {
        {"8-bit unsigned", 1, 8, {192}, 0.5f},
        {"24-bit", 1, 24, {0x00, 0x00, 0xC0}, -0.5f},
        {"32-bit int", 1, 32, {0x00, 0x00, 0x00, 0x40}, 0.5f},
        {"32-bit float", 3, 32, f32, 0.5f},
        {"64-bit float", 3, 64, f64, -0.25f},
    };
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto clip = AudioClip::FromWav("x", MakeWav(c.format, 1, 8000, c.bits, c.data));
        ASSERT_TRUE(clip) << clip.Error();
        ASSERT_EQ(clip.Value()->FrameCount(), 1u);
        EXPECT_FLOAT_EQ(clip.Value()->Samples()[0], c.first);
    }
}

TEST(AudioClip, RejectsCorruptFilesWithAMessage)
{
    const auto good = MakeWav(1, 1, 8000, 16, Pcm16({1, 2, 3, 4}));
    struct BadCase
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Cuts inside the format chunk: 12 bytes of RIFF header, 8 of chunk header and only 4 of the
    // 16 bytes announced.
    std::vector<uint8_t> truncatedFmt(good.begin(), good.begin() + 24);
    // Ends right behind the complete format chunk, 12 + 8 + 16 bytes, so no data tag follows.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    // The "wrong magic" input is as long as a full header without samples, so its tags must cause
    // the refusal, not its length.
    const BadCase cases[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"wrong magic", std::vector<uint8_t>(44, 'x'), "not a RIFF/WAVE file"},
        {"format chunk cut", truncatedFmt, "truncated format chunk"},
        {"no data chunk", noData, "missing data chunk"},
        {"compressed", MakeWav(2, 1, 8000, 4, {0, 0}), "unsupported sample format"},
        {"12-bit", MakeWav(1, 1, 8000, 12, {0, 0}), "unsupported sample format"},
        {"no channels", MakeWav(1, 0, 8000, 16, {0, 0}), "unsupported channel count"},
        {"silly rate", MakeWav(1, 1, 3, 16, {0, 0}), "unsupported frequency"},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto clip = AudioClip::FromWav("bad", c.bytes);
        ASSERT_FALSE(clip);
        EXPECT_NE(clip.Error().find(c.message), std::string::npos) << clip.Error();
    }
}

TEST(AudioClip, DataSizeLargerThanTheFileTakesOnlyWhatIsThere)
{
    // Streamed writers leave a huge size behind; nothing past the end may be read or allocated.
    auto clip = AudioClip::FromWav("stream", MakeWav(1, 1, 8000, 16, Pcm16({100, 200, 300}), false, 0x7FFFFFF0));
    ASSERT_TRUE(clip) << clip.Error();
    // The header claims almost 2 GiB, but the six bytes present make three 16-bit mono frames.
    EXPECT_EQ(clip.Value()->FrameCount(), 3u);
    // An odd trailing byte is not half a sample.
    auto odd = MakeWav(1, 1, 8000, 16, {1, 0, 2});
    auto oddClip = AudioClip::FromWav("odd", odd);
    ASSERT_TRUE(oddClip);
    EXPECT_EQ(oddClip.Value()->FrameCount(), 1u);
}

TEST(AudioClip, LoadsAGeneratedFileFromDisk)
{
    // A folder of this process: checkouts running their tests at the same time never share the file.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("korveld_audio_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "korveld_tone.wav").string();
    {
        // The inner block closes the stream, which flushes the bytes to disk before the file is
        // loaded.
        std::ofstream file(path, std::ios::binary);
        const auto bytes = MakeWav(1, 1, 44100, 16, Pcm16({0, 1000, 2000, 3000}));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto clip = AudioClip::LoadWavFile(path);
    ASSERT_TRUE(clip) << clip.Error();
    // The clip takes its name from the file name without folder and extension.
    EXPECT_EQ(clip.Value()->Name(), "korveld_tone");
    EXPECT_EQ(clip.Value()->FrameCount(), 4u);
    EXPECT_FALSE(AudioClip::LoadWavFile(path + ".missing"));
    std::filesystem::remove_all(folder);
}

TEST(AudioClip, CreateChecksItsArguments)
{
    // The sample count must be a multiple of the channel count: 4 samples fill two stereo frames,
    // 3 would leave half a frame.
    EXPECT_TRUE(AudioClip::Create("ok", {0, 0, 0, 0}, 2, 48000));
    EXPECT_FALSE(AudioClip::Create("odd", {0, 0, 0}, 2, 48000));
    EXPECT_FALSE(AudioClip::Create("channels", {0}, 0, 48000));
    EXPECT_FALSE(AudioClip::Create("rate", {0}, 1, 0));
}
