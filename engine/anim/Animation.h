#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace korveld::engine
{

/// How a clip behaves at its end.
enum class WrapMode
{
    Once,         ///< stops at the end
    Loop,         ///< starts over
    PingPong,     ///< plays back and forth
    ClampForever, ///< holds the last pose and keeps counting as playing
};

/// A named motion of a given length (template data, shared by Animation components).
struct AnimationClip
{
    std::string name;
    /// Seconds (> 0; lengths ≤ 0 count as 1).
    float length = 1.0f;
    WrapMode wrapMode = WrapMode::Once;
};

/// Legacy clip playback: a list of clips, at most one playing, played by name. Update advances the
/// playing clip by the frame time; a Once clip stops at its end, so IsPlaying() turns false.
class Animation final : public Component
{
public:
    Animation() = default;
    KV_COMPONENT_CLONE(Animation)
    std::string TypeName() const override { return "Animation"; }

    /// Appends a clip; a clip with the name of an existing one replaces it.
    void AddClip(std::shared_ptr<const AnimationClip> clip);
    int GetClipCount() const { return static_cast<int>(mClips.size()); }
    /// Clip by index (in AddClip order) or name; nullptr when missing.
    const AnimationClip* GetClip(int index) const;
    const AnimationClip* GetClip(const std::string& name) const;

    /// The clip Play() without a name plays (the first clip until set).
    void SetDefaultClip(const std::string& name) { mDefaultClip = name; }
    /// Starts the default clip on Start when set (on by default).
    bool GetPlayAutomatically() const { return mPlayAutomatically; }
    void SetPlayAutomatically(bool play) { mPlayAutomatically = play; }

    /// Plays the default clip from its start; false without clips.
    bool Play();
    /// Plays the named clip from its start; false (and a warning) when there is no such clip.
    bool Play(const std::string& clipName);
    /// Same as Play(clipName): there is no blending in this stand-in.
    bool CrossFade(const std::string& clipName, float fadeLength = 0.3f);
    void Stop();
    bool IsPlaying() const { return mPlaying >= 0; }
    bool IsPlaying(const std::string& clipName) const;
    /// Name of the playing clip; empty when none.
    std::string GetPlayingClipName() const;
    /// Seconds into the playing clip (0 when none).
    float GetTime() const { return mTime; }

    /// Playback speed multiplier.
    float GetSpeed() const { return mSpeed; }
    void SetSpeed(float speed) { mSpeed = speed; }

    /// Advances the playing clip by deltaTime seconds (what Update does with the frame time).
    void Step(float deltaTime);
    /// Names of the clips Play started, in order (for tests).
    const std::vector<std::string>& GetPlayHistory() const { return mHistory; }

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<std::shared_ptr<const AnimationClip>> mClips;
    std::string mDefaultClip;
    bool mPlayAutomatically = true;
    int mPlaying = -1;
    float mTime = 0.0f;
    float mSpeed = 1.0f;
    /// Capped so a long run does not grow it without bound.
    std::vector<std::string> mHistory;
};

} // namespace korveld::engine
