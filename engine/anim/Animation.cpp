/*
 * Keeps the clock of named clips: which one plays and how far in it is, without posing anything.
 * Start may launch a clip, and Update passes the frame time to Step, which stops, holds or wraps
 * the time according to the clip's wrap mode. mPlaying is an index into mClips, or -1 for none; it
 * stays valid because clips are only appended or replaced in place.
 */
#include "engine/anim/Animation.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace korveld::engine
{

namespace
{
constexpr std::size_t MAX_HISTORY = 256;
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> clip)
{
    if (!clip)
    {
        return;
    }
    for (auto& existing : mClips)
    {
        if (existing->name == clip->name)
        {
            // Keeps the slot, so a clip replaced while playing carries on at its current time with
            // the new length.
            existing = std::move(clip);
            return;
        }
    }
    mClips.push_back(std::move(clip));
}

const AnimationClip* Animation::GetClip(int index) const
{
    if (index < 0 || index >= GetClipCount())
    {
        return nullptr;
    }
    return mClips[static_cast<std::size_t>(index)].get();
}

const AnimationClip* Animation::GetClip(const std::string& name) const
{
    for (const auto& clip : mClips)
    {
        if (clip->name == name)
        {
            return clip.get();
        }
    }
    return nullptr;
}

bool Animation::Play()
{
    if (mClips.empty())
    {
        return false;
    }
    // A default name that matches no clip falls back to the first one.
    return Play(mDefaultClip.empty() || GetClip(mDefaultClip) == nullptr ? mClips.front()->name : mDefaultClip);
}

bool Animation::Play(const std::string& clipName)
{
    for (std::size_t i = 0; i < mClips.size(); ++i)
    {
        if (mClips[i]->name == clipName)
        {
            mPlaying = static_cast<int>(i);
            mTime = 0.0f;
            if (mHistory.size() >= MAX_HISTORY)
            {
                mHistory.erase(mHistory.begin());
            }
            mHistory.push_back(clipName);
            return true;
        }
    }
    // A failed request leaves the current clip and its time untouched.
    Log::Warning("Animation.Play: no clip named '" + clipName + "'");
    return false;
}

bool Animation::CrossFade(const std::string& clipName, float fadeLength)
{
    (void)fadeLength;
    return Play(clipName);
}

void Animation::Stop()
{
    mPlaying = -1;
    mTime = 0.0f;
}

bool Animation::IsPlaying(const std::string& clipName) const
{
    return mPlaying >= 0 && mClips[static_cast<std::size_t>(mPlaying)]->name == clipName;
}

std::string Animation::GetPlayingClipName() const
{
    return mPlaying >= 0 ? mClips[static_cast<std::size_t>(mPlaying)]->name : std::string();
}

void Animation::Step(float deltaTime)
{
    if (mPlaying < 0)
    {
        return;
    }
    const AnimationClip& clip = *mClips[static_cast<std::size_t>(mPlaying)];
    // The positive fallback also lets the wrapping loop below end.
    const float length = clip.length > 0.0f ? clip.length : 1.0f;
    mTime += deltaTime * mSpeed;
    if (mTime < length)
    {
        return;
    }
    switch (clip.wrapMode)
    {
    case WrapMode::Once:
        Stop();
        break;
    case WrapMode::ClampForever:
        mTime = length;
        break;
    case WrapMode::Loop:
    case WrapMode::PingPong:
    default:
        // Both keep playing; the pose direction of ping-pong does not matter without real curves.
        while (mTime >= length)
        {
            // Repeated for steps longer than the clip: with length 0.5, a time of 1.7 comes down
            // to 0.2 in three rounds.
            mTime -= length;
        }
        break;
    }
}

void Animation::Start()
{
    // A clip already started before Start is not replaced by the default.
    if (mPlayAutomatically && mPlaying < 0)
    {
        (void)Play();
    }
}

void Animation::Update()
{
    Step(Time::Current().DeltaTime());
}

} // namespace korveld::engine
