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

class Sequence;

/// The start hut of a start anchor: its beep, crowd and trainer sounds, its ambience and the camera sequence shown
/// before the start. A slope object switched with the course's slope segments.
class StartArea : public SlopeArea
{
public:
    KV_COMPONENT_CLONE(StartArea)

    /// Start anchor id this hut belongs to.
    std::int32_t Id = 0;
    /// Start beep; also plays the trainer clips (scene reference).
    engine::AudioSource* SoundStartBeep = nullptr;
    /// Looping ambience, played by camera distance (scene reference).
    engine::AudioSource* SoundStartAmbience = nullptr;
    std::vector<std::shared_ptr<const engine::AudioClip>> SoundClipsStartingCrowd;
    std::vector<std::shared_ptr<const engine::AudioClip>> SoundClipsStartingTrainers;
    /// Source of the crowd clip (scene reference).
    engine::AudioSource* SourceStarting = nullptr;
    /// Camera sequence shown before the start (scene reference).
    korveld::Sequence* CameraSequence = nullptr;

    /// Restarts the beep (when the race driver prepares the live racer).
    void PlayStartBeep();
    /// When the race starts: shows the hut, plays a crowd clip drawn from the list on SourceStarting and a trainer
    /// clip once on the beep source, each when its list and source exist.
    void PlayStartSounds();

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    engine::AudioSource* AmbienceSource() const override { return SoundStartAmbience; }

private:
    /// Presentation only: which clip plays never feeds the simulation.
    engine::Random mRandom;
};

} // namespace korveld
