#pragma once

#include "engine/math/Random.h"
#include "engine/scene/CloneContext.h"
#include "game/course/SlopeArea.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korveld::engine
{
class AudioClip;
}

namespace korveld
{

class FinishSpline;

/// The finish area of an end anchor: its ambience, its win and lose sounds and its run-out path. A slope object
/// switched with the course's slope segments.
class FinishArea : public SlopeArea
{
public:
    KV_COMPONENT_CLONE(FinishArea)

    /// End anchor id.
    std::int32_t Id = 0;
    /// Looping ambience, played by camera distance (scene reference).
    engine::AudioSource* SoundFinishAmbience = nullptr;
    std::vector<std::shared_ptr<const engine::AudioClip>> SoundFinishWin;
    std::vector<std::shared_ptr<const engine::AudioClip>> SoundFinishLoose;
    /// Source of the win or lose clip (scene reference).
    engine::AudioSource* SourceFinishMood = nullptr;
    /// The run-out path (scene reference).
    korveld::FinishSpline* FinishSpline = nullptr;

    /// Plays a clip drawn from the win or lose list on SourceFinishMood; nothing without the source or clips.
    void PlayFinishSound(bool isWin);

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    engine::AudioSource* AmbienceSource() const override { return SoundFinishAmbience; }

private:
    /// Presentation only.
    engine::Random mRandom;
};

} // namespace korveld
