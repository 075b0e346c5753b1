#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class AudioClip;
}

namespace korveld::content
{

/// Our own skier sounds, synthesised: "glide" (soft snow hiss), "carve" (a brighter scraping hiss), "wind"
/// (low rushing noise), "landing" (a thump), "crash" (a tumble of thumps and hiss), "crowd" (a murmur of many
/// voices) and "start beep" (a short tone). Loops are seamless. The same name always gives the same samples.
std::shared_ptr<engine::AudioClip> SkierSound(const std::string& name);

/// The clip as a 16-bit PCM WAV file.
std::vector<std::uint8_t> EncodeWav(const engine::AudioClip& clip);

} // namespace korveld::content
