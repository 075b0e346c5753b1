#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

class AudioMixer;

/// A bus of a mixer: sources routed to it are scaled by its volume and by its parents' volumes.
class AudioMixerGroup
{
public:
    const std::string& Name() const { return mName; }
    AudioMixerGroup* Parent() const { return mParent; }
    AudioMixer* Mixer() const { return mMixer; }
    /// Own volume in decibels (0 dB = unchanged); at or below `AudioMixer::SILENT_DB` the group is silent.
    float VolumeDb() const { return mVolumeDb; }
    /// Linear gain of this group including all parents.
    float EffectiveGain() const;

private:
    friend class AudioMixer;
    std::string mName;
    AudioMixerGroup* mParent = nullptr;
    AudioMixer* mMixer = nullptr;
    float mVolumeDb = 0.0f;
};

/// A mixer: a tree of groups under "Master" and named, exposed volume parameters in decibels,
/// each bound to one group's volume.
class AudioMixer
{
public:
    /// Levels at or below this are treated as silence.
    static constexpr float SILENT_DB = -80.0f;
    /// Highest level a parameter accepts.
    static constexpr float MAX_DB = 20.0f;

    explicit AudioMixer(std::string name);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const std::string& Name() const { return mName; }
    /// The root group "Master".
    AudioMixerGroup& Master() { return *mGroups.front(); }

    /// Adds a group under `parent` (Master when null). Names are unique within a mixer: adding an
    /// existing name answers the existing group.
    AudioMixerGroup& AddGroup(const std::string& name, AudioMixerGroup* parent = nullptr);
    /// The group with that name, or null.
    AudioMixerGroup* FindGroup(std::string_view name) const;

    /// Exposes `group`'s volume under `parameter`. Answers false when the name is taken or the
    /// group belongs to another mixer.
    bool ExposeVolume(const std::string& parameter, AudioMixerGroup& group);

    /// Sets an exposed parameter in decibels, clamped to SILENT_DB..MAX_DB. Answers false (and
    /// changes nothing) for an unknown name or a value that is not a number.
    bool SetFloat(std::string_view parameter, float valueDb);
    /// The current value of an exposed parameter; empty for an unknown name.
    std::optional<float> GetFloat(std::string_view parameter) const;
    /// Returns the parameter to its value when it was exposed (0 dB unless the group was set).
    bool ClearFloat(std::string_view parameter);

    /// Names of the exposed parameters, sorted.
    std::vector<std::string> ExposedParameters() const;

    /// Linear gain of a decibel level: 10^(dB / 20), 0 at or below SILENT_DB.
    static float DbToGain(float db);

private:
    struct Exposed
    {
        AudioMixerGroup* group;
        float initialDb;
    };

    std::string mName;
    std::vector<std::unique_ptr<AudioMixerGroup>> mGroups;
    std::map<std::string, Exposed, std::less<>> mExposed;
};

} // namespace korveld::engine
