#pragma once

#include "engine/async/Semaphore.h"
#include "engine/async/Task.h"
#include "engine/math/Color.h"
#include "game/core/ConfigData.h"
#include "game/model/IService.h"
#include "game/model/ServerDB.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Camera;
class CredentialStore;
class Prefs;
} // namespace korveld::engine

namespace korveld
{

class StateService;

/// Loads the user settings from the preferences store, applies them to the device (quality level, texture limit,
/// resolution, frame rate, vertical sync, audio) and writes them back; holds the device-dependent decisions around
/// them (inputs and display options offered, the first-start quality choice, the low-memory steps, local statistics
/// and cache files, remote values and version checks, the server entry).
class ConfigService : public IService
{
public:
    /// Largest ConfigData.TextureReduction.
    static constexpr int MAX_TEXTURE_REDUCTIONS = 3;
    /// Largest cache file read.
    static constexpr std::size_t MAX_CACHE_FILE_BYTES = 16u << 20;

    /// Uses the preferences file of the platform (loaded now; a damaged file is logged and starts empty).
    ConfigService();
    /// Uses `prefs` and `credentials` (not owned; credentials may be null) and writes cache files into
    /// `dataFolder` (tests).
    ConfigService(engine::Prefs& prefs, std::filesystem::path dataFolder, engine::CredentialStore* credentials);
    ~ConfigService() override;

    /// Keeps the state holder and makes sure the item catalogue has been looked for.
    void Init(StateService* stateService);
    ConfigData& GetConfigData();
    /// The credential store the settings use (the remembered password); the game-server client keeps the session
    /// token in the same one, so both write one file without overwriting each other's entries. May be null.
    engine::CredentialStore* GetCredentialStore() const { return mCredentials; }

    /// Fills ConfigData from the store (missing keys give their documented defaults), then Apply().
    void LoadConfig();
    /// Writes every stored field (FirstStart always 0) and flushes the store. A failed write is logged.
    void SaveConfig();
    void Apply();

    void SaveStats();
    void LoadStats();
    /// Writes both cache files atomically; a failed write is logged and the other file is still written.
    void SaveCache();
    void LoadCache();
    /// Cache file paths for the current player id (names without id while none is known); empty when the id is
    /// not a UUID (such an id never becomes part of a file name).
    std::filesystem::path TrackCachePath() const;
    std::filesystem::path SkiSettingsCachePath() const;

    // ---- Device queries ----
    std::array<bool, 4> GetInputAvailability() const;
    std::vector<ConfigData::EInputType> GetSupportedInputs() const;
    bool IsInputSupported(ConfigData::EInputType type) const;
    bool IsPostProcessingSupported() const;
    bool IsSetResolutionSupported() const;
    bool IsDesktop() const;
    bool IsFullscreen() const;
    bool IsResolutionSupported(int width, int height) const;
    std::vector<std::string> GetSupportedResolutions() const;
    bool ApplyResolution(const std::string& resolution);
    float GetNativeAspect() const;
    void SetAspect(engine::Camera& camera) const;
    /// Screen diagonal in inches; 0 when the screen reports no density.
    float GetScreenSizeInch() const;

    // ---- Audio ----
    void SetEffectsVolume(float volume);
    void SetMusicVolume(float volume);
    void SetAudioEnabled(bool enabled);

    // ---- Quality and memory ----
    /// The one-time quality choice from the median render time in milliseconds (0 without a timer).
    void FirstTimeSetup(float frameTime);
    /// One low-memory notice; notices are handled one at a time.
    engine::Task<void> OnLowMemory();
    bool MemoryReductionLimitReached() const;

    // ---- Remote values and versions ----
    std::string GetConfigValue(const std::string& key) const;
    static int GetBuildFromVersion(const std::string& version);
    bool NewReleaseVersionAvailabe() const;
    bool NewTestVersionAvailabe() const;
    bool VersionTooOld() const;

    /// The server entry (see class notes): stored index clamped in a development build, else the first live entry.
    const ServerDB::ServerConfig* GetServerConfig();

    std::string GetSystemInfo() const;
    static std::string ColorToHex(const engine::Color& color);

private:
    bool VersionBelow(const std::string& key) const;
    StateService& State() const;

    StateService* mState = nullptr;
    std::unique_ptr<engine::Prefs> mOwnedPrefs;
    engine::Prefs* mPrefs = nullptr;
    std::unique_ptr<engine::CredentialStore> mOwnedCredentials;
    engine::CredentialStore* mCredentials = nullptr;
    std::filesystem::path mDataFolder;
    engine::Semaphore mLowMemSemaphore;
};

} // namespace korveld
