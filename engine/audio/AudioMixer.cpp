/*
 * Computes the gain of a tree of volume groups and lets callers change group volumes through named
 * parameters. The mixer owns its groups and never removes one, so the raw pointers in parents and
 * exposed parameters stay valid as long as the mixer lives. A parameter stores no level of its
 * own: SetFloat and GetFloat work directly on the group's volume, which EffectiveGain reads afresh
 * on each call.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

// Decibels add up along the path, so the linear gains multiply: a group at -20 dB under a Master
// at -20 dB gives 0.1 * 0.1 = 0.01. One silent ancestor makes the result 0.
float AudioMixerGroup::EffectiveGain() const
{
    float gain = 1.0f;
    for (const AudioMixerGroup* group = this; group; group = group->mParent)
    {
        gain *= AudioMixer::DbToGain(group->mVolumeDb);
    }
    return gain;
}

AudioMixer::AudioMixer(std::string name) : mName(std::move(name))
{
    auto master = std::make_unique<AudioMixerGroup>();
    master->mName = "Master";
    master->mMixer = this;
    mGroups.push_back(std::move(master));
}

AudioMixerGroup& AudioMixer::AddGroup(const std::string& name, AudioMixerGroup* parent)
{
    if (AudioMixerGroup* existing = FindGroup(name))
    {
        return *existing;
    }
    auto group = std::make_unique<AudioMixerGroup>();
    group->mName = name;
    group->mMixer = this;
    // A parent from another mixer is replaced by Master. As a parent is chosen only here, among
    // groups that already exist, the chain cannot form a loop.
    group->mParent = parent && parent->mMixer == this ? parent : &Master();
    mGroups.push_back(std::move(group));
    return *mGroups.back();
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const
{
    for (const auto& group : mGroups)
    {
        if (group->mName == name)
        {
            return group.get();
        }
    }
    return nullptr;
}

bool AudioMixer::ExposeVolume(const std::string& parameter, AudioMixerGroup& group)
{
    if (group.mMixer != this || mExposed.count(parameter) != 0)
    {
        return false;
    }
    mExposed.emplace(parameter, Exposed{&group, group.mVolumeDb});
    return true;
}

bool AudioMixer::SetFloat(std::string_view parameter, float valueDb)
{
    auto it = mExposed.find(parameter);
    // NaN has to be refused before the clamp, which would let it through; infinities are clamped
    // to the limits.
    if (it == mExposed.end() || std::isnan(valueDb))
    {
        return false;
    }
    it->second.group->mVolumeDb = std::clamp(valueDb, SILENT_DB, MAX_DB);
    return true;
}

std::optional<float> AudioMixer::GetFloat(std::string_view parameter) const
{
    auto it = mExposed.find(parameter);
    if (it == mExposed.end())
    {
        return std::nullopt;
    }
    return it->second.group->mVolumeDb;
}

bool AudioMixer::ClearFloat(std::string_view parameter)
{
    auto it = mExposed.find(parameter);
    if (it == mExposed.end())
    {
        return false;
    }
    it->second.group->mVolumeDb = it->second.initialDb;
    return true;
}

std::vector<std::string> AudioMixer::ExposedParameters() const
{
    std::vector<std::string> names;
    for (const auto& [name, exposed] : mExposed)
    {
        names.push_back(name);
    }
    return names;
}

float AudioMixer::DbToGain(float db)
{
    if (db <= SILENT_DB)
    {
        return 0.0f;
    }
    return std::pow(10.0f, db / 20.0f);
}

} // namespace korveld::engine
