// libFuzzer target for WAV audio clips. A decoded clip keeps within the caps on channels, frequency and samples,
// and holds whole frames only. Seeds: tests/engine/audio/corpus/wav/.

#include "engine/audio/AudioClip.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace korveld::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    auto clip = AudioClip::FromWav("fuzz", {data, size});
    if (!clip)
        return 0;
    const AudioClip& c = *clip.Value();
    korveld::fuzzing::Require(c.Channels() >= 1 && c.Channels() <= AudioClip::MAX_CHANNELS);
    korveld::fuzzing::Require(c.Frequency() >= AudioClip::MIN_FREQUENCY && c.Frequency() <= AudioClip::MAX_FREQUENCY);
    korveld::fuzzing::Require(c.FrameCount() * static_cast<std::size_t>(c.Channels()) <= AudioClip::MAX_SAMPLES);
    korveld::fuzzing::Require(c.FrameCount() * static_cast<std::size_t>(c.Channels()) <= size);
    return 0;
}
