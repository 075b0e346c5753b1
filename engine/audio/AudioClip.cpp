/*
 * Turns WAV files and raw float data into clips that other code can obtain only through the
 * factories. LoadWavFile reads a whole file into memory, FromWav walks its chunks, checks the
 * format fields and decodes each sample to float, and Create makes the final check on channels,
 * frequency and sample count. Failures come back as a Result whose message names the clip or path.
 * The order of checks matters: sample size and channel count are settled before a division or
 * allocation uses them.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korveld::engine
{
namespace
{

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
/// Files larger than this are refused before reading (the sample cap in bytes plus headers).
constexpr std::streamoff MAX_FILE_BYTES = static_cast<std::streamoff>(AudioClip::MAX_SAMPLES * 8 + 4096);

// Built from single bytes, so it works at odd addresses and on any host byte order.
uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Maps one little-endian sample to float. The caller must have checked that format and bits form a
// supported pair, since float data other than 32 bit is read as 64 bit and PCM of other widths
// falls to the 32-bit case.
float DecodeSample(const uint8_t* p, uint16_t format, int bits)
{
    if (format == FORMAT_FLOAT)
    {
        if (bits == 32)
        {
            uint32_t raw = ReadU32(p);
            float value;
            std::memcpy(&value, &raw, sizeof value);
            // Infinity and NaN become silence, because one such value would make every sum it
            // enters non-finite too.
            return std::isfinite(value) ? value : 0.0f;
        }
        uint64_t raw = static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
    }
    switch (bits)
    {
    case 8:
        return (static_cast<int>(p[0]) - 128) / 128.0f; // 8-bit PCM is unsigned
    case 16:
        return static_cast<int16_t>(ReadU16(p)) / 32768.0f;
    case 24:
    {
        // The three bytes go into the top of the word so that bit 23 lands on the sign bit; the
        // shift back by 8 then extends the sign. FF FF FF becomes 0xFFFFFF00 and then -1.
        int32_t value = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24)) >> 8;
        return static_cast<float>(value) / 8388608.0f;
    }
    default:
        // Divided as double because a float holds only 24 significant bits; rounding happens once,
        // at the final cast.
        return static_cast<float>(static_cast<int32_t>(ReadU32(p)) / 2147483648.0);
    }
}

} // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int frequency)
    : mName(std::move(name)), mSamples(std::move(samples)), mChannels(channels), mFrequency(frequency)
{
}

Result<std::shared_ptr<AudioClip>> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                                     int frequency)
{
    using R = Result<std::shared_ptr<AudioClip>>;
    if (channels < 1 || channels > MAX_CHANNELS)
    {
        return R::Fail("audio clip '" + name + "': unsupported channel count " + std::to_string(channels));
    }
    if (frequency < MIN_FREQUENCY || frequency > MAX_FREQUENCY)
    {
        return R::Fail("audio clip '" + name + "': unsupported frequency " + std::to_string(frequency));
    }
    // The channel check above keeps this remainder from dividing by zero. An empty sample list
    // passes and gives a clip of zero frames.
    if (samples.size() % static_cast<size_t>(channels) != 0 || samples.size() > MAX_SAMPLES)
    {
        return R::Fail("audio clip '" + name + "': bad sample count " + std::to_string(samples.size()));
    }
    // make_shared cannot reach the private constructor, hence the plain new.
    return R::Ok(std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(samples), channels, frequency)));
}

Result<std::shared_ptr<AudioClip>> AudioClip::FromWav(std::string name, std::span<const uint8_t> bytes)
{
    using R = Result<std::shared_ptr<AudioClip>>;
    const std::string where = "WAV '" + name + "': ";
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        return R::Fail(where + "not a RIFF/WAVE file");
    }
    bool haveFormat = false;
    uint16_t format = 0;
    int channels = 0;
    uint32_t frequency = 0;
    int bits = 0;
    uint16_t blockAlign = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;

    // Chunks follow the 12-byte header; each is id, little-endian size, payload padded to even.
    size_t offset = 12;
    while (offset + 8 <= bytes.size())
    {
        const uint8_t* chunk = bytes.data() + offset;
        const uint32_t size = ReadU32(chunk + 4);
        const size_t available = bytes.size() - offset - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (size < 16 || size > available)
            {
                return R::Fail(where + "truncated format chunk");
            }
            format = ReadU16(chunk + 8);
            channels = ReadU16(chunk + 10);
            frequency = ReadU32(chunk + 12);
            blockAlign = ReadU16(chunk + 20);
            bits = ReadU16(chunk + 22);
            if (format == FORMAT_EXTENSIBLE)
            {
                if (size < 40)
                {
                    return R::Fail(where + "truncated extensible format chunk");
                }
                format = ReadU16(chunk + 8 + 24); // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            data = chunk + 8;
            // Some writers leave the size 0 or too large for streamed files: take what is present.
            dataSize = size <= available ? size : available;
            // Stopping here means the format chunk has to come before the data; a file with the
            // reverse order fails below as missing its format.
            break;
        }
        if (size > available)
        {
            break;
        }
        // A payload of 5 bytes advances by 8 + 5 + 1 = 14. The size was checked against the bytes
        // left, so at most the pad byte puts offset one past the end, which ends the loop.
        offset += 8 + static_cast<size_t>(size) + (size & 1u);
    }
    if (!haveFormat)
    {
        return R::Fail(where + "missing format chunk");
    }
    if (!data)
    {
        return R::Fail(where + "missing data chunk");
    }
    const bool pcmOk = format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floatOk = format == FORMAT_FLOAT && (bits == 32 || bits == 64);
    if (!pcmOk && !floatOk)
    {
        return R::Fail(where + "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) +
                       " bits");
    }
    if (channels < 1 || channels > MAX_CHANNELS)
    {
        return R::Fail(where + "unsupported channel count " + std::to_string(channels));
    }
    if (frequency < MIN_FREQUENCY || frequency > MAX_FREQUENCY)
    {
        return R::Fail(where + "unsupported frequency " + std::to_string(frequency));
    }
    const size_t bytesPerSample = static_cast<size_t>(bits / 8);
    if (blockAlign != bytesPerSample * static_cast<size_t>(channels))
    {
        return R::Fail(where + "inconsistent block alignment");
    }
    // blockAlign is at least 1 after the check above. A partial last frame is dropped: 10 bytes of
    // 16-bit stereo with blockAlign 4 give 2 frames.
    const size_t frames = dataSize / blockAlign;
    if (frames * static_cast<size_t>(channels) > MAX_SAMPLES)
    {
        return R::Fail(where + "too long");
    }
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = DecodeSample(data + i * bytesPerSample, format, bits);
    }
    return Create(std::move(name), std::move(samples), channels, static_cast<int>(frequency));
}

Result<std::shared_ptr<AudioClip>> AudioClip::LoadWavFile(const std::string& path)
{
    // Opening at the end lets tellg give the file size, hence the seek back to 0 before reading.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
    {
        return Result<std::shared_ptr<AudioClip>>::Fail("cannot open audio file " + path);
    }
    const std::streamoff size = file.tellg();
    if (size < 0 || size > MAX_FILE_BYTES)
    {
        return Result<std::shared_ptr<AudioClip>>::Fail("audio file too large: " + path);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    if (!file)
    {
        return Result<std::shared_ptr<AudioClip>>::Fail("cannot read audio file " + path);
    }
    // The directory goes first, so a dot in a folder name cannot cut the result: "v1.2/step" gives
    // "step", and "sfx/door.open.wav" gives "door.open".
    std::string name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos)
    {
        name = name.substr(slash + 1);
    }
    if (auto dot = name.find_last_of('.'); dot != std::string::npos)
    {
        name = name.substr(0, dot);
    }
    return FromWav(std::move(name), bytes);
}

} // namespace korveld::engine
