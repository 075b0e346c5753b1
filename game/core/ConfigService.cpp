/*
 * Moves the player's settings, unsaved statistics and cached race data between the shared
 * StateService and storage, and pushes the settings into the engine. LoadConfig fills ConfigState
 * from the preferences and credential stores and ends in Apply, which sets screen, quality, frame
 * rate and audio. SaveConfig writes the same fields back under the same keys, so the two have to
 * be changed together. Statistics go into the preferences under the player id, while the caches
 * are separate files named after it. The remaining methods answer questions about the device,
 * react to low memory, compare versions and pick the server. State comes through State(), which
 * uses the object given to Init or else the global service.
 */
#include "game/core/ConfigService.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/prefs/CredentialStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Screen.h"
#include "game/core/AudioService.h"
#include "game/core/ControllerManager.h"
#include "game/core/IRaceController.h"
#include "game/core/InstallationSettings.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/util/UUID.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korveld
{

using engine::Log;
using engine::Platform;
using engine::RuntimePlatform;
using EInputType = ConfigData::EInputType;
using EQualityLevel = ConfigData::EQualityLevel;

namespace
{
// Booleans are stored as 1 or 0 in the preferences; readBool in LoadConfig treats exactly 1 as
// true.
int ToInt(bool value)
{
    return value ? 1 : 0;
}

// Makes an owning string so that an index can be appended with +, as is done for the numbered
// motion button keys.
std::string Key(std::string_view key)
{
    return std::string(key);
}

// Reads at most MAX_CACHE_FILE_BYTES. After a failed read exists is false and the error is logged;
// a file that is simply absent also gives false, but without a log line. LoadCache relies on this
// to decide whether to try the shared file.
std::string ReadTextFile(const std::filesystem::path& path, bool& exists)
{
    auto contents = engine::AtomicFile::Read(path, ConfigService::MAX_CACHE_FILE_BYTES);
    exists = contents && contents.Value().exists;
    if (!contents)
    {
        Log::Error("could not read cache file: " + contents.Error());
        return {};
    }
    return contents.Value().bytes;
}
} // namespace

// Creates and owns both stores, using the platform's file locations. A store that fails to load is
// logged and kept, so construction still completes and mPrefs and mCredentials are non-null
// afterwards.
ConfigService::ConfigService()
{
    mOwnedPrefs = std::make_unique<engine::Prefs>(Platform::Get().PreferencesFile());
    auto loaded = mOwnedPrefs->Load();
    if (!loaded)
    {
        Log::Error("preferences could not be read: " + loaded.Error());
    }
    // The rest of the class goes through the raw pointers, so owned and borrowed stores are used
    // in the same way.
    mPrefs = mOwnedPrefs.get();
    mOwnedCredentials = std::make_unique<engine::CredentialStore>(Platform::Get().CredentialsFile());
    auto credentials = mOwnedCredentials->Load();
    if (!credentials)
    {
        Log::Error("credential store could not be read: " + credentials.Error());
    }
    mCredentials = mOwnedCredentials.get();
    mDataFolder = Platform::Get().Folders().data;
}

// Borrows the stores instead of owning them, so both must outlive this object. credentials may be
// null; the remembered password is then neither read nor written.
ConfigService::ConfigService(engine::Prefs& prefs, std::filesystem::path dataFolder,
                             engine::CredentialStore* credentials)
    : mPrefs(&prefs), mCredentials(credentials), mDataFolder(std::move(dataFolder))
{
}

// Defined here, where Prefs and CredentialStore are complete types, because the owning unique_ptr
// members need that to delete them.
ConfigService::~ConfigService() = default;

// Looks the service up on each call, so the class also works before Init, or after Init with null,
// by falling back to the global instance.
StateService& ConfigService::State() const
{
    return mState != nullptr ? *mState : StateService::Get();
}

// Keeps only the pointer. The given service must stay alive as long as this object uses it.
void ConfigService::Init(StateService* stateService)
{
    mState = stateService;
    // Touches are not turned into mouse events by our input layer, so there is nothing to switch off.
    (void)PlayerItemDB::Get();
}

// Hands out the live settings, not a copy. Edits show at once to everyone reading ConfigState, but
// reach the engine only through Apply or a dedicated setter, and storage only through SaveConfig.
ConfigData& ConfigService::GetConfigData()
{
    return State().ConfigState;
}

// ---- Load and save ----

void ConfigService::LoadConfig()
{
    ConfigData& c = State().ConfigState;
    engine::Prefs& p = *mPrefs;
    // Any stored number other than 1 reads as false, so a 2 does not count as true. The fallback
    // passes through ToInt and back, which keeps it unchanged when the key is missing.
    auto readBool = [&p](std::string_view key, bool fallback) { return p.GetInt(key, ToInt(fallback)) == 1; };
    // The stored integer becomes the enum value as it is. Renumbering or reordering one of these
    // enums therefore changes the meaning of settings already saved on players' devices.
    auto readEnum = [&p](std::string_view key, auto fallback)
    { return static_cast<decltype(fallback)>(p.GetInt(key, static_cast<std::int32_t>(fallback))); };

    // The default depends on the device: tilt control where a motion sensor is reported or in the
    // editor, otherwise the keyboard. A stored choice takes precedence and is not checked against
    // the device here.
    c.InputType =
        readEnum(ConfigData::KEY_INPUT_TYPE,
                 IsInputSupported(EInputType::Accelerometer) ? EInputType::Accelerometer : EInputType::Keyboard);
    c.MotionInputSensitivity = p.GetFloat(ConfigData::KEY_MOTION_SENSITIVITY, 0.5f);
    c.MotionInputSmoothing = p.GetFloat(ConfigData::KEY_MOTION_SMOOTHING, 0.1f);
    // One key per slot, made of the base key plus the index, so slot 2 ends in "2". The value
    // already in the array is the fallback, which leaves a slot without a stored entry unchanged.
    for (std::size_t i = 0; i < c.MotionInputButtons.size(); ++i)
    {
        c.MotionInputButtons[i] =
            readEnum(Key(ConfigData::KEY_MOTION_BUTTON) + std::to_string(i), c.MotionInputButtons[i]);
    }
    c.MotionMode = readEnum(ConfigData::KEY_MOTION_DEFAULT_HOCKE, ConfigData::EMotionMode::DefaultNeutral);
    c.LowerRestartButton = readBool(ConfigData::KEY_LOWER_RESTART, false);
    c.CameraDistance = p.GetFloat(ConfigData::KEY_CAMERA_DISTANCE, 0.5f);
    c.TouchInputScaling = p.GetFloat(ConfigData::KEY_TOUCH_SCALING, 1.0f);
    c.TouchMode = readEnum(ConfigData::KEY_TOUCH_MODE, ConfigData::ETouchMode::Classic);
    c.TouchSteeringSide = readEnum(ConfigData::KEY_TOUCH_STEERING_SIDE, ConfigData::ETouchSteeringSide::Left);
    c.TouchClassicDefaultHocke = readBool(ConfigData::KEY_TOUCH_DEFAULT_HOCKE, false);
    c.TouchInputBorder = p.GetFloat(ConfigData::KEY_TOUCH_BORDER, 0.2f);
    c.KeyboardDeflectDuration = p.GetFloat(ConfigData::KEY_KEYBOARD_DEFLECT, 0.5f);
    c.KeyboardRecenterDuration = p.GetFloat(ConfigData::KEY_KEYBOARD_RECENTER, 0.5f);
    c.KeyboardSmoothing = p.GetFloat(ConfigData::KEY_KEYBOARD_SMOOTH, 0.3f);
    // The position in this list is the index into KeyboardKeys. SaveConfig has its own copy in the
    // same order; changing only one of them would swap bindings at the next load.
    static constexpr std::string_view KEYBOARD_KEYS[6] = {
        ConfigData::KEY_KEYBOARD_BUTTON_HOCKE,     ConfigData::KEY_KEYBOARD_BUTTON_BRAKE,
        ConfigData::KEY_KEYBOARD_BUTTON_LEFT,      ConfigData::KEY_KEYBOARD_BUTTON_RIGHT,
        ConfigData::KEY_KEYBOARD_BUTTON_PRESSJUMP, ConfigData::KEY_KEYBOARD_BUTTON_RESTART};
    for (std::size_t i = 0; i < 6; ++i)
    {
        c.KeyboardKeys[i] = p.GetInt(KEYBOARD_KEYS[i], c.KeyboardKeys[i]);
    }
    // Gamepad slot 0 is the press and jump button and slot 1 is restart; for the axes and their
    // invert flags, 0 is forward and 1 is steering. SaveConfig uses the same positions.
    c.GamepadKeys[0] = p.GetInt(ConfigData::KEY_GAMEPAD_BUTTON_PRESSJUMP, c.GamepadKeys[0]);
    c.GamepadKeys[1] = p.GetInt(ConfigData::KEY_GAMEPAD_BUTTON_RESTART, c.GamepadKeys[1]);
    c.GamepadAxis[0] = p.GetString(ConfigData::KEY_GAMEPAD_AXIS_FORWARD, "Y1A2");
    c.GamepadAxis[1] = p.GetString(ConfigData::KEY_GAMEPAD_AXIS_STEERING, "Y1A1");
    c.GamepadInvertAxis[0] = readBool(ConfigData::KEY_GAMEPAD_INVERT_FORWARD, false);
    c.GamepadInvertAxis[1] = readBool(ConfigData::KEY_GAMEPAD_INVERT_STEERING, false);
    c.QualityLevel = readEnum(ConfigData::KEY_GFX_QUALITY, EQualityLevel::High);
    c.TargetFrameRate = readEnum(ConfigData::KEY_GFX_FRAMERATE, ConfigData::ETargetFrameRate::UseVSync);
    c.MobileResolution = readEnum(ConfigData::KEY_GFX_RESOLUTION_MOBILE, ConfigData::EResolution::Auto);
    c.DesktopResolution = p.GetString(ConfigData::KEY_GFX_RESOLUTION_DESKTOP, "");
    c.DesktopFullscreen = readBool(ConfigData::KEY_GFX_DESKTOP_FULLSCREEN, true);
    // On platforms without support the stored preference is ignored and the effect is off. As
    // SaveConfig writes the field as it stands, the next save there also stores it as off.
    c.EnablePostprocessing = IsPostProcessingSupported() ? readBool(ConfigData::KEY_GFX_POSTPROCESSING, true) : false;
    c.CustomTextureQuality = readEnum(ConfigData::KEY_GFX_TEXTURE_QUALITY, ConfigData::ETextureQuality::High);
    c.CustomHighViewDistance = p.GetFloat(ConfigData::KEY_GFX_VIEW_DISTANCE, 1.0f);
    c.CustomTreeDetails = p.GetFloat(ConfigData::KEY_GFX_TREE_DETAILS, 1.0f);
    c.CustomObjectDistance = p.GetFloat(ConfigData::KEY_GFX_OBJECT_DISTANCE, 1.0f);
    c.CustomUse3dTrees = readBool(ConfigData::KEY_GFX_TREES_3D, true);
    c.CustomUse3dSpectators = readBool(ConfigData::KEY_GFX_CROWD_3D, true);
    c.CustomEnableTrackmarks = readBool(ConfigData::KEY_GFX_TRACKMARKS, true);
    c.SoundEnabled = readBool(ConfigData::KEY_SOUND_ENABLED, true);
    c.EffectsVolume = p.GetFloat(ConfigData::KEY_EFFECTS_VOLUME, 1.0f);
    c.MusicVolume = p.GetFloat(ConfigData::KEY_MUSIC_VOLUME, 1.0f);
    c.Login = p.GetString(ConfigData::KEY_BASE_LOGIN, "");
    // The remembered password (encrypted text) is kept only in the owner-only credential store.
    c.Password = mCredentials != nullptr ? mCredentials->Get(engine::CredentialStore::PASSWORD).value_or("") : "";
    c.AutoLogin = readBool(ConfigData::KEY_BASE_AUTOLOGIN, false);
    c.Server = p.GetInt(ConfigData::KEY_BASE_SERVER, 0);
    c.EnableBoui = readBool(ConfigData::KEY_BASE_BOUI, false);
    c.DisplayDebug = readBool(ConfigData::KEY_BASE_DEBUG_DISPLAY, false);
    // A missing key means a first start, which lets FirstTimeSetup choose the quality. SaveConfig
    // writes 0 here, so this is true only until the first save.
    c.FirstStart = readBool(ConfigData::KEY_BASE_FIRSTSTART, true);
    c.SelectedArea = p.GetInt(ConfigData::KEY_BASE_CURRENT_AREA, 0);
    c.ReplaySelection = readEnum(ConfigData::KEY_BASE_CURRENT_REPLAY_SELECTION, EReplaySelection::Leader);
    c.HideRaceGhost = readBool(ConfigData::KEY_BASE_HIDE_GHOST, false);
    c.VisitedPages = p.GetInt(ConfigData::KEY_BASE_VISITED_PAGES, 0);
    c.LastReadNews = p.GetString(ConfigData::KEY_BASE_LAST_READ_NEWS, "");
    c.DisableRatingDialog = readBool(ConfigData::KEY_BASE_DISABLE_RATING_POPUP, false);
    // The time is kept as text, written by FormatDateTime in SaveConfig and read by ParseDateTime
    // here; the two formats must stay in step.
    c.LastRatingQuestion = ConfigData::ParseDateTime(p.GetString(ConfigData::KEY_BASE_LAST_RATING_TIME, ""));
    c.CountryCode = p.GetString(ConfigData::KEY_COUNTRY, "");
    c.LicenseAccepted = readBool(ConfigData::KEY_BASE_LICENSE_ACCEPTED, false);
    c.DataUsageAccepted = readBool(ConfigData::KEY_BASE_DATA_USAGE_ACCEPTED, false);
    // Runs last because it reads the fields filled above. It may also write back to them,
    // replacing an unusable desktop resolution with the current one.
    Apply();
}

// Copies each setting into the preferences and then saves once. Failures are logged and not
// returned, so a caller cannot tell that a save did not succeed.
void ConfigService::SaveConfig()
{
    const ConfigData& c = State().ConfigState;
    engine::Prefs& p = *mPrefs;
    auto writeEnum = [&p](std::string_view key, auto value) { p.SetInt(key, static_cast<std::int32_t>(value)); };
    writeEnum(ConfigData::KEY_INPUT_TYPE, c.InputType);
    p.SetFloat(ConfigData::KEY_MOTION_SENSITIVITY, c.MotionInputSensitivity);
    p.SetFloat(ConfigData::KEY_MOTION_SMOOTHING, c.MotionInputSmoothing);
    for (std::size_t i = 0; i < c.MotionInputButtons.size(); ++i)
    {
        writeEnum(Key(ConfigData::KEY_MOTION_BUTTON) + std::to_string(i), c.MotionInputButtons[i]);
    }
    writeEnum(ConfigData::KEY_MOTION_DEFAULT_HOCKE, c.MotionMode);
    p.SetInt(ConfigData::KEY_LOWER_RESTART, ToInt(c.LowerRestartButton));
    p.SetFloat(ConfigData::KEY_CAMERA_DISTANCE, c.CameraDistance);
    p.SetFloat(ConfigData::KEY_TOUCH_SCALING, c.TouchInputScaling);
    writeEnum(ConfigData::KEY_TOUCH_MODE, c.TouchMode);
    writeEnum(ConfigData::KEY_TOUCH_STEERING_SIDE, c.TouchSteeringSide);
    p.SetInt(ConfigData::KEY_TOUCH_DEFAULT_HOCKE, ToInt(c.TouchClassicDefaultHocke));
    p.SetFloat(ConfigData::KEY_TOUCH_BORDER, c.TouchInputBorder);
    p.SetFloat(ConfigData::KEY_KEYBOARD_DEFLECT, c.KeyboardDeflectDuration);
    p.SetFloat(ConfigData::KEY_KEYBOARD_RECENTER, c.KeyboardRecenterDuration);
    p.SetFloat(ConfigData::KEY_KEYBOARD_SMOOTH, c.KeyboardSmoothing);
    // Must keep the same order as the list in LoadConfig, since the index selects the entry of
    // KeyboardKeys.
    static constexpr std::string_view KEYBOARD_KEYS[6] = {
        ConfigData::KEY_KEYBOARD_BUTTON_HOCKE,     ConfigData::KEY_KEYBOARD_BUTTON_BRAKE,
        ConfigData::KEY_KEYBOARD_BUTTON_LEFT,      ConfigData::KEY_KEYBOARD_BUTTON_RIGHT,
        ConfigData::KEY_KEYBOARD_BUTTON_PRESSJUMP, ConfigData::KEY_KEYBOARD_BUTTON_RESTART};
    for (std::size_t i = 0; i < 6; ++i)
    {
        p.SetInt(KEYBOARD_KEYS[i], c.KeyboardKeys[i]);
    }
    p.SetInt(ConfigData::KEY_GAMEPAD_BUTTON_PRESSJUMP, c.GamepadKeys[0]);
    p.SetInt(ConfigData::KEY_GAMEPAD_BUTTON_RESTART, c.GamepadKeys[1]);
    p.SetString(ConfigData::KEY_GAMEPAD_AXIS_FORWARD, c.GamepadAxis[0]);
    p.SetString(ConfigData::KEY_GAMEPAD_AXIS_STEERING, c.GamepadAxis[1]);
    p.SetInt(ConfigData::KEY_GAMEPAD_INVERT_FORWARD, ToInt(c.GamepadInvertAxis[0]));
    p.SetInt(ConfigData::KEY_GAMEPAD_INVERT_STEERING, ToInt(c.GamepadInvertAxis[1]));
    writeEnum(ConfigData::KEY_GFX_QUALITY, c.QualityLevel);
    writeEnum(ConfigData::KEY_GFX_FRAMERATE, c.TargetFrameRate);
    writeEnum(ConfigData::KEY_GFX_RESOLUTION_MOBILE, c.MobileResolution);
    p.SetString(ConfigData::KEY_GFX_RESOLUTION_DESKTOP, c.DesktopResolution);
    p.SetInt(ConfigData::KEY_GFX_DESKTOP_FULLSCREEN, ToInt(c.DesktopFullscreen));
    p.SetInt(ConfigData::KEY_GFX_POSTPROCESSING, ToInt(c.EnablePostprocessing));
    writeEnum(ConfigData::KEY_GFX_TEXTURE_QUALITY, c.CustomTextureQuality);
    p.SetFloat(ConfigData::KEY_GFX_VIEW_DISTANCE, c.CustomHighViewDistance);
    p.SetFloat(ConfigData::KEY_GFX_TREE_DETAILS, c.CustomTreeDetails);
    p.SetFloat(ConfigData::KEY_GFX_OBJECT_DISTANCE, c.CustomObjectDistance);
    p.SetInt(ConfigData::KEY_GFX_TREES_3D, ToInt(c.CustomUse3dTrees));
    p.SetInt(ConfigData::KEY_GFX_CROWD_3D, ToInt(c.CustomUse3dSpectators));
    p.SetInt(ConfigData::KEY_GFX_TRACKMARKS, ToInt(c.CustomEnableTrackmarks));
    p.SetInt(ConfigData::KEY_SOUND_ENABLED, ToInt(c.SoundEnabled));
    p.SetFloat(ConfigData::KEY_EFFECTS_VOLUME, c.EffectsVolume);
    p.SetFloat(ConfigData::KEY_MUSIC_VOLUME, c.MusicVolume);
    p.SetString(ConfigData::KEY_BASE_LOGIN, c.Login);
    // The remembered password lives only in the credential store (encrypted); the preferences file never holds it.
    if (p.HasKey(ConfigData::KEY_BASE_PASSWORD))
    {
        // Removes an entry that an existing preferences file may still contain; the Save at the
        // end then writes the file without it.
        p.DeleteKey(ConfigData::KEY_BASE_PASSWORD);
    }
    if (mCredentials != nullptr)
    {
        // An empty password means nothing is to be remembered, so the entry is deleted. Merely
        // skipping the write would leave the previous password in place, and LoadConfig would
        // bring it back.
        auto stored = c.Password.empty() ? mCredentials->Delete(engine::CredentialStore::PASSWORD)
                                         : mCredentials->Set(engine::CredentialStore::PASSWORD, c.Password);
        if (!stored)
        {
            Log::Error("remembered password could not be stored");
        }
    }
    p.SetInt(ConfigData::KEY_BASE_AUTOLOGIN, ToInt(c.AutoLogin));
    p.SetInt(ConfigData::KEY_BASE_SERVER, c.Server);
    p.SetInt(ConfigData::KEY_BASE_BOUI, ToInt(c.EnableBoui));
    p.SetInt(ConfigData::KEY_BASE_DEBUG_DISPLAY, ToInt(c.DisplayDebug));
    // Written as 0 whatever c.FirstStart holds: once the settings have been saved, the next
    // LoadConfig reads false and FirstTimeSetup returns at once.
    p.SetInt(ConfigData::KEY_BASE_FIRSTSTART, 0);
    p.SetInt(ConfigData::KEY_BASE_CURRENT_AREA, c.SelectedArea);
    writeEnum(ConfigData::KEY_BASE_CURRENT_REPLAY_SELECTION, c.ReplaySelection);
    p.SetInt(ConfigData::KEY_BASE_HIDE_GHOST, ToInt(c.HideRaceGhost));
    p.SetInt(ConfigData::KEY_BASE_VISITED_PAGES, c.VisitedPages);
    p.SetString(ConfigData::KEY_BASE_LAST_READ_NEWS, c.LastReadNews);
    p.SetInt(ConfigData::KEY_BASE_DISABLE_RATING_POPUP, ToInt(c.DisableRatingDialog));
    p.SetString(ConfigData::KEY_BASE_LAST_RATING_TIME, ConfigData::FormatDateTime(c.LastRatingQuestion));
    p.SetInt(ConfigData::KEY_BASE_LICENSE_ACCEPTED, ToInt(c.LicenseAccepted));
    p.SetInt(ConfigData::KEY_BASE_DATA_USAGE_ACCEPTED, ToInt(c.DataUsageAccepted));
    p.SetString(ConfigData::KEY_COUNTRY, c.CountryCode);
    // A single save covers the whole batch of values set above.
    auto saved = p.Save();
    if (!saved)
    {
        Log::Error("preferences could not be written: " + saved.Error());
    }
}

// Pushes the current settings to the engine and can be called again after any change. It works on
// the live ConfigState and does not save, so a corrected resolution is stored only by a later
// SaveConfig.
void ConfigService::Apply()
{
    ConfigData& c = State().ConfigState;
    engine::Screen& screen = engine::Screen::Get();
    engine::QualitySettings& quality = engine::QualitySettings::Get();
    if (IsSetResolutionSupported())
    {
        int width = 0;
        int height = 0;
        c.GetDesktopResolution(width, height);
        // A zero side means there is no usable stored size. In fullscreen the size must also be
        // one the screen lists, while a window may have any size: 1000x700 is accepted windowed
        // but refused in fullscreen if it is not listed.
        if (width == 0 || height == 0 || (!IsResolutionSupported(width, height) && c.DesktopFullscreen))
        {
            // Takes over what the screen shows now instead of switching modes, so that the
            // settings describe the real display.
            const engine::Resolution& current = screen.GetCurrentResolution();
            c.SetDesktopResolution(current.width, current.height);
            c.DesktopFullscreen = screen.IsFullScreen();
        }
        else
        {
            screen.SetResolution(width, height,
                                 c.DesktopFullscreen ? engine::FullScreenMode::ExclusiveFullScreen
                                                     : engine::FullScreenMode::Windowed);
        }
    }
    // Custom has no engine level of its own and uses High as its base. c.QualityLevel itself stays
    // Custom, which OnLowMemory depends on.
    const EQualityLevel level = c.QualityLevel == EQualityLevel::Custom ? EQualityLevel::High : c.QualityLevel;
    quality.SetQualityLevel(static_cast<int>(level));
    // OnLowMemory sets the limit through the same function, so both places follow the same rule.
    quality.SetMasterTextureLimit(c.GetAutoreducedTextureQualityLimit());
    // Low renders at 0.7 of the normal factor; the other resolution choices use the full 1.0.
    quality.SetResolutionScalingFixedDPIFactor(c.MobileResolution == ConfigData::EResolution::Low ? 0.7f : 1.0f);
    // The renderer queues at most one frame already; there is no deeper queue to limit.
    switch (c.TargetFrameRate)
    {
    // With vsync the target returns to the engine default, which clears a fixed rate left by an
    // earlier choice. The other cases do the reverse: vsync count 0 and a target of their own.
    case ConfigData::ETargetFrameRate::UseVSync:
        quality.SetTargetFrameRate(engine::QualitySettings::DEFAULT_TARGET_FRAME_RATE);
        quality.SetVSyncCount(1);
        break;
    case ConfigData::ETargetFrameRate::Target30:
        quality.SetVSyncCount(0);
        quality.SetTargetFrameRate(30);
        break;
    case ConfigData::ETargetFrameRate::Target60:
        quality.SetVSyncCount(0);
        quality.SetTargetFrameRate(60);
        break;
    case ConfigData::ETargetFrameRate::Target90:
        quality.SetVSyncCount(0);
        quality.SetTargetFrameRate(90);
        break;
    case ConfigData::ETargetFrameRate::Unlimited:
        quality.SetVSyncCount(0);
        // Unlimited is still a number to the engine: a target of 400.
        quality.SetTargetFrameRate(400);
        break;
    }
    // Without an audio service the whole block is skipped, including the listener volume.
    if (AudioService* audio = ServiceManager::Get<AudioService>())
    {
        audio->SetEffectsVolume(c.EffectsVolume);
        audio->SetMusicVolume(c.MusicVolume);
        // Muting acts on the listener and leaves both volumes alone, so switching sound back on
        // restores the player's levels without having to remember them elsewhere.
        engine::AudioListener::SetVolume(c.SoundEnabled ? 1.0f : 0.0f);
    }
}

// ---- Statistics and caches ----

void ConfigService::SaveStats()
{
    const PlayerData& player = State().PlayerState;
    const std::string id = player.PlayerId.value_or("");
    // Without a player id the prefix is just "Stats_", giving keys such as
    // "Stats__DownhillFinishes". LoadStats builds its names in the same way and must match letter
    // for letter.
    const std::string prefix = "Stats_" + id;
    const PlayerStats& stats = player.UnsavedStats;
    mPrefs->SetInt(prefix + "_DownhillFinishes", stats.FinishesDownhill());
    mPrefs->SetInt(prefix + "_DownhillStarts", stats.StartsDownhill());
    mPrefs->SetInt(prefix + "_SuperGFinishes", stats.FinishesSuperG());
    mPrefs->SetInt(prefix + "_SuperGStarts", stats.StartsSuperG());
    mPrefs->SetInt(prefix + "_TimeOnTrack", stats.TimeOnTrack());
    auto saved = mPrefs->Save();
    if (!saved)
    {
        Log::Error("statistics could not be written: " + saved.Error());
    }
}

// Overwrites UnsavedStats completely: a counter with no stored key becomes 0, and counts not yet
// saved are lost. PlayerId must already be set, because it selects the keys.
void ConfigService::LoadStats()
{
    PlayerData& player = State().PlayerState;
    const std::string prefix = "Stats_" + player.PlayerId.value_or("");
    PlayerStats& stats = player.UnsavedStats;
    stats.SetFinishesDownhill(mPrefs->GetInt(prefix + "_DownhillFinishes", 0));
    stats.SetStartsDownhill(mPrefs->GetInt(prefix + "_DownhillStarts", 0));
    stats.SetFinishesSuperG(mPrefs->GetInt(prefix + "_SuperGFinishes", 0));
    stats.SetStartsSuperG(mPrefs->GetInt(prefix + "_SuperGStarts", 0));
    stats.SetTimeOnTrack(mPrefs->GetInt(prefix + "_TimeOnTrack", 0));
}

// Without a player id the shared file is used. Otherwise the id becomes part of the file name, so
// only UUID text is accepted; any other id gives an empty path, which SaveCache and LoadCache take
// as a refusal.
std::filesystem::path ConfigService::TrackCachePath() const
{
    const auto& id = State().PlayerState.PlayerId;
    if (!id || id->empty())
    {
        return mDataFolder / "trackcache.bin";
    }
    if (!UUID::IsUuidString(*id))
    {
        return {};
    }
    return mDataFolder / ("trackcache_" + *id + ".bin");
}

// Follows the same id rules as TrackCachePath, so for one player both paths are usable or both are
// empty.
std::filesystem::path ConfigService::SkiSettingsCachePath() const
{
    const auto& id = State().PlayerState.PlayerId;
    if (!id || id->empty())
    {
        return mDataFolder / "skisettingscache.bin";
    }
    if (!UUID::IsUuidString(*id))
    {
        return {};
    }
    return mDataFolder / ("skisettingscache_" + *id + ".bin");
}

void ConfigService::SaveCache()
{
    StateService& state = State();
    const std::filesystem::path trackPath = TrackCachePath();
    const std::filesystem::path skiPath = SkiSettingsCachePath();
    // Checked before the first write, so an unusable id leaves both files untouched.
    if (trackPath.empty() || skiPath.empty())
    {
        Log::Error("cache files not written: the player id is not a UUID");
        return;
    }
    // Mode 0600 lets only the owning user read and write the file. A failure here is logged and
    // the ski settings are still attempted, as the two files do not depend on each other.
    auto track = engine::AtomicFile::Write(trackPath, state.TrackCache.Serialize(), 0600);
    if (!track)
    {
        Log::Error("could not write course cache: " + track.Error());
    }
    auto ski = engine::AtomicFile::Write(skiPath, state.SkiSettingsCache.Serialize(), 0600);
    if (!ski)
    {
        Log::Error("could not write ski-settings cache: " + ski.Error());
    }
}

// Restores both caches for the current player, so PlayerId has to be set first. Each cache is
// handled separately, and one that yields no text keeps its present contents in memory.
void ConfigService::LoadCache()
{
    StateService& state = State();
    // Tries the player's own file first and then the shared one without an id. A player who has no
    // personal file yet thus starts with what was cached before an id was known.
    auto load = [this](const std::filesystem::path& own, const char* fallbackName) -> std::string
    {
        if (own.empty())
        {
            Log::Error("cache files not read: the player id is not a UUID");
            return {};
        }
        // Saves cut short by a crash leave their temporary files; those of ours whose writer is gone go now.
        engine::AtomicFile::RemoveStaleTemporaries(own);
        bool exists = false;
        std::string text = ReadTextFile(own, exists);
        if (!exists)
        {
            // Also reached when the player's own file exists but could not be read, because
            // ReadTextFile reports that as absent. This call sets exists again, so the return
            // below judges the shared file.
            text = ReadTextFile(mDataFolder / fallbackName, exists);
        }
        return exists ? text : std::string();
    };
    const std::string track = load(TrackCachePath(), "trackcache.bin");
    if (!track.empty())
    {
        (void)state.TrackCache.Deserialize(track);
    }
    const std::string ski = load(SkiSettingsCachePath(), "skisettingscache.bin");
    if (!ski.empty())
    {
        (void)state.SkiSettingsCache.Deserialize(ski);
    }
}

// ---- Device queries ----

std::array<bool, 4> ConfigService::GetInputAvailability() const
{
    const Platform& platform = Platform::Get();
    const engine::DeviceInfo& device = platform.Device();
    std::array<bool, 4> flags{};
    // The editor reports motion and touch as available whatever hardware it runs on, so these
    // modes can be selected there.
    flags[0] = platform.IsEditor() || device.supportsGyroscope || device.supportsAccelerometer;
    // Touch control needs several fingers at once, so a touch screen with multi-touch disabled
    // does not count.
    flags[1] = platform.IsEditor() || (device.touchSupported && device.multiTouchEnabled);
    flags[2] = true;
    flags[3] = true;
    return flags;
}

std::vector<ConfigData::EInputType> ConfigService::GetSupportedInputs() const
{
    std::vector<EInputType> out;
    const auto flags = GetInputAvailability();
    for (int i = 0; i < 4; ++i)
    {
        if (flags[static_cast<std::size_t>(i)])
        {
            out.push_back(static_cast<EInputType>(i));
        }
    }
    return out;
}

bool ConfigService::IsInputSupported(EInputType type) const
{
    const int index = static_cast<int>(type);
    // The range test must come before the array access. A value cast from a stored number may lie
    // outside 0 to 3, and it then counts as unsupported.
    return index >= 0 && index < 4 && GetInputAvailability()[static_cast<std::size_t>(index)];
}

// Not the same list as IsSetResolutionSupported: this one includes the Windows editor and leaves
// out WSAPlayerARM, so the two cannot be merged.
bool ConfigService::IsPostProcessingSupported() const
{
    switch (Platform::Get().Identity())
    {
    case RuntimePlatform::LinuxPlayer:
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::WSAPlayerX86:
    case RuntimePlatform::WSAPlayerX64:
        return true;
    default:
        return false;
    }
}

// Covers standalone players only. In the editor and on platforms not listed, Apply leaves the
// resolution alone.
bool ConfigService::IsSetResolutionSupported() const
{
    switch (Platform::Get().Identity())
    {
    case RuntimePlatform::LinuxPlayer:
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::WSAPlayerX86:
    case RuntimePlatform::WSAPlayerX64:
    case RuntimePlatform::WSAPlayerARM:
        return true;
    default:
        return false;
    }
}

bool ConfigService::IsDesktop() const
{
    return !Platform::Get().IsMobile();
}

bool ConfigService::IsFullscreen() const
{
    // Mobile counts as fullscreen whatever the screen object reports.
    return Platform::Get().IsMobile() || engine::Screen::Get().IsFullScreen();
}

// Needs an exact match of both sides and ignores the refresh rate, so a size listed at several
// rates matches any of them.
bool ConfigService::IsResolutionSupported(int width, int height) const
{
    for (const auto& r : engine::Screen::Get().GetResolutions())
    {
        if (r.width == width && r.height == height)
        {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ConfigService::GetSupportedResolutions() const
{
    std::vector<std::string> out;
    int lastWidth = -1;
    int lastHeight = -1;
    for (const auto& r : engine::Screen::Get().GetResolutions())
    {
        if (r.width != lastWidth && r.height != lastHeight)
        {
            out.push_back(std::to_string(r.width) + "x" + std::to_string(r.height));
            lastWidth = r.width;
            lastHeight = r.height;
        }
    }
    return out;
}

bool ConfigService::ApplyResolution(const std::string& resolution)
{
    (void)resolution;
    if (!IsSetResolutionSupported())
    {
        return false;
    }
    ConfigData& c = State().ConfigState;
    int width = 0;
    int height = 0;
    c.GetDesktopResolution(width, height);
    engine::Screen& screen = engine::Screen::Get();
    // The same acceptance rule as in Apply: both sides non-zero, and a listed size unless the game
    // runs in a window.
    if (width != 0 && height != 0 && (IsResolutionSupported(width, height) || !c.DesktopFullscreen))
    {
        screen.SetResolution(width, height,
                             c.DesktopFullscreen ? engine::FullScreenMode::ExclusiveFullScreen
                                                 : engine::FullScreenMode::Windowed);
        return true;
    }
    // Puts the setting back to the size in use, so a refused choice does not stay in ConfigState.
    // Unlike Apply, it leaves the fullscreen flag unchanged.
    c.SetDesktopResolution(screen.GetCurrentResolution().width, screen.GetCurrentResolution().height);
    return false;
}

// Takes the largest listed mode as the shape of the display. With 1280x1024 and 1920x1080 listed,
// the second wins and the result is about 1.78. An empty list gives 1.0 and avoids a division by
// zero.
float ConfigService::GetNativeAspect() const
{
    int width = 0;
    int height = 0;
    for (const auto& r : engine::Screen::Get().GetResolutions())
    {
        // Both sides must be at least as large as the best so far, so a mode that is taller but
        // narrower does not replace it.
        if (r.width >= width && r.height >= height)
        {
            width = r.width;
            height = r.height;
        }
    }
    return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
}

// Forces the display's own shape only in real desktop fullscreen, where the chosen mode may have
// other proportions than the display. In a window, on mobile and in the Windows editor the camera
// goes back to its automatic aspect.
void ConfigService::SetAspect(engine::Camera& camera) const
{
    const Platform& platform = Platform::Get();
    if (!engine::Screen::Get().IsFullScreen() || platform.IsMobile() ||
        platform.Identity() == RuntimePlatform::WindowsEditor)
    {
        camera.ResetAspect();
    }
    else
    {
        camera.SetAspect(GetNativeAspect());
    }
}

// Gives the diagonal in inches, or 0 if the density is unknown. On mobile the density is capped at
// 300: 2400x1080 pixels at 400 dpi count as 8 by 3.6 inches, a diagonal of about 8.8. Elsewhere
// the cap equals the dpi and has no effect.
float ConfigService::GetScreenSizeInch() const
{
    const engine::Screen& screen = engine::Screen::Get();
    const float dpi = screen.GetDpi();
    if (dpi <= 0.0f)
    {
        return 0.0f;
    }
    const float cap = Platform::Get().IsMobile() ? 300.0f : dpi;
    const float density = std::min(cap, dpi);
    const float w = static_cast<float>(screen.GetWidth()) / density;
    const float h = static_cast<float>(screen.GetHeight()) / density;
    return std::sqrt(w * w + h * h);
}

// ---- Audio ----

void ConfigService::SetEffectsVolume(float volume)
{
    State().ConfigState.EffectsVolume = volume;
    if (AudioService* audio = ServiceManager::Get<AudioService>())
    {
        audio->SetEffectsVolume(volume);
    }
}

void ConfigService::SetMusicVolume(float volume)
{
    State().ConfigState.MusicVolume = volume;
    if (AudioService* audio = ServiceManager::Get<AudioService>())
    {
        audio->SetMusicVolume(volume);
    }
}

// Sends both volumes again along with the mute state, so the service matches the settings whatever
// it held before. The stored levels are not changed by muting.
void ConfigService::SetAudioEnabled(bool enabled)
{
    ConfigData& c = State().ConfigState;
    c.SoundEnabled = enabled;
    if (AudioService* audio = ServiceManager::Get<AudioService>())
    {
        audio->SetEffectsVolume(c.EffectsVolume);
        audio->SetMusicVolume(c.MusicVolume);
        engine::AudioListener::SetVolume(enabled ? 1.0f : 0.0f);
    }
}

// ---- Quality and memory ----

void ConfigService::FirstTimeSetup(float frameTime)
{
    ConfigData& c = State().ConfigState;
    if (!c.FirstStart)
    {
        return;
    }
    // The bounds are exclusive, checked from fastest to slowest: 1.4 gives Epic, exactly 1.5 gives
    // High, 2.2 gives Medium, and 3.5 or more gives Lowest.
    if (frameTime < 1.5f)
    {
        c.QualityLevel = EQualityLevel::Epic;
    }
    else if (frameTime < 2.0f)
    {
        c.QualityLevel = EQualityLevel::High;
    }
    else if (frameTime < 2.5f)
    {
        c.QualityLevel = EQualityLevel::Medium;
    }
    else if (frameTime < 3.5f)
    {
        c.QualityLevel = EQualityLevel::Low;
    }
    else
    {
        c.QualityLevel = EQualityLevel::Lowest;
    }
    // Devices with less than 1300 MB are held to Medium however fast they drew. The comparison
    // uses the numeric enum values, so it depends on better levels having higher numbers.
    if (Platform::Get().Device().systemMemoryMB < 1300 &&
        static_cast<int>(c.QualityLevel) > static_cast<int>(EQualityLevel::Medium))
    {
        c.QualityLevel = EQualityLevel::Medium;
    }
    // Without a known density the screen size would come out as 0 and look like a tiny screen, so
    // the existing scaling is kept instead.
    if (engine::Screen::Get().GetDpi() > 0.0f)
    {
        // Maps 6 to 13 inches onto 0 to 1 and clamps outside that range. The scaling then falls
        // from 1.0 to 0.3: a 9.5 inch screen gives s = 0.5 and a scaling of 0.65.
        const float s = engine::Mathf::Clamp01((GetScreenSizeInch() - 6.0f) / (13.0f - 6.0f));
        c.TouchInputScaling = 1.0f + (0.3f - 1.0f) * s;
    }
    c.FirstStart = false;
    // Makes the chosen level take effect now. Nothing is saved here; that needs a SaveConfig.
    Apply();
}

// Works in stages: the first event switches on low memory mode, and each later one lowers texture
// quality by a step until the limits are reached.
engine::Task<void> ConfigService::OnLowMemory()
{
    // The handler can be suspended while the scene service works, so a second event could arrive
    // in between. The semaphore makes it wait; otherwise it would see LowMemMode already set and
    // cut textures before the first stage had finished.
    co_await mLowMemSemaphore.Acquire();
    ConfigData& c = State().ConfigState;
    if (!c.LowMemMode)
    {
        // Set before OnConfigChange and the race refresh, so that code reading the flag during
        // those calls already sees the new mode.
        c.LowMemMode = true;
        Log::Info("low memory event, switching to lowMemMode");
        if (SceneService* scenes = ServiceManager::Get<SceneService>())
        {
            co_await scenes->OnConfigChange();
        }
        if (IRaceController* race = ControllerManager::TryGetController<IRaceController>())
        {
            race->RefreshQualitySettings();
        }
    }
    else
    {
        // For custom quality the player's own texture setting is lowered first. Once that is at
        // Low, or with any preset level, the separate TextureReduction counter rises instead, up
        // to MAX_TEXTURE_REDUCTIONS.
        if (c.QualityLevel != EQualityLevel::Custom || c.CustomTextureQuality == ConfigData::ETextureQuality::Low)
        {
            Log::Info("low memory event, reducing master texture quality");
            c.TextureReduction = std::min(c.TextureReduction + 1, MAX_TEXTURE_REDUCTIONS);
        }
        else
        {
            Log::Info("low memory event, reducing custom texture quality");
            // Adding 1 moves towards lower quality because Low has the highest number allowed
            // here; the min keeps the cast from going past it.
            c.CustomTextureQuality = static_cast<ConfigData::ETextureQuality>(std::min(
                static_cast<int>(c.CustomTextureQuality) + 1, static_cast<int>(ConfigData::ETextureQuality::Low)));
        }
        // Only the texture limit is renewed, which avoids a full Apply with its resolution change.
        engine::QualitySettings::Get().SetMasterTextureLimit(c.GetAutoreducedTextureQualityLimit());
    }
    mLowMemSemaphore.Release();
}

// True from the third automatic reduction on. Steps taken from CustomTextureQuality are not
// counted.
bool ConfigService::MemoryReductionLimitReached() const
{
    return State().ConfigState.TextureReduction > 2;
}

// ---- Remote values and versions ----

std::string ConfigService::GetConfigValue(const std::string& key) const
{
    const StateService& state = State();
    if (auto value = state.AppConfig.Get(key))
    {
        return *value;
    }
    const engine::RemoteConfig& remote = Platform::Get().Remote();
    if (remote.LastFetchSucceeded())
    {
        return remote.GetString(key, "");
    }
    return {};
}

// Returns the number after the last dot: "1.4.27" gives 27, and "27" without a dot also gives 27.
// Text that is empty, too large for an int or not fully numeric, as in "1.4.27b", gives -1.
int ConfigService::GetBuildFromVersion(const std::string& version)
{
    const std::size_t dot = version.rfind('.');
    const std::string last = dot == std::string::npos ? version : version.substr(dot + 1);
    int build = 0;
    const char* begin = last.data();
    const char* end = begin + last.size();
    auto [ptr, ec] = std::from_chars(begin, end, build);
    // from_chars stops at the first character that does not fit and still reports success, so ptr
    // must also have reached the end; otherwise "27b" would pass as 27.
    if (last.empty() || ec != std::errc() || ptr != end)
    {
        return -1;
    }
    return build;
}

// Compares only the last version component, so build numbers have to keep rising across releases.
// Own build 41 against 42 is below; equal builds are not. A missing or unreadable value on either
// side gives false, so no update is reported without a known version.
bool ConfigService::VersionBelow(const std::string& key) const
{
    const int own = GetBuildFromVersion(InstallationSettings::Current().ApplicationVersion);
    const int other = GetBuildFromVersion(GetConfigValue(key));
    return own >= 0 && other >= 0 && own < other;
}

bool ConfigService::NewReleaseVersionAvailabe() const
{
    return VersionBelow("CurrentVersion");
}

bool ConfigService::NewTestVersionAvailabe() const
{
    return VersionBelow("TestVersion");
}

bool ConfigService::VersionTooOld() const
{
    return VersionBelow("MinimumVersion");
}

// Returns a pointer into the server list itself, valid only while that list is unchanged, or null
// if there are no servers. It may also change ConfigState.Server to match the entry it picks.
const ServerDB::ServerConfig* ConfigService::GetServerConfig()
{
    StateService& state = State();
    ServerDB* servers = state.GetServerList();
    if (servers == nullptr || servers->ServerConfigs.empty())
    {
        return nullptr;
    }
    const auto& entries = servers->ServerConfigs;
    ConfigData& c = state.ConfigState;
    if (Platform::Get().IsDevelopmentBuild())
    {
        // Development builds keep the player's choice but force it into the list: index 7 with
        // three servers becomes 2. The empty check above matters here, as clamp needs an upper
        // bound that is not below 0.
        c.Server = std::clamp(c.Server, 0, static_cast<int>(entries.size()) - 1);
        return &entries[static_cast<std::size_t>(c.Server)];
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // Other builds ignore the stored choice and take the first live entry, recording its index
        // so the settings agree with the server in use.
        if (entries[i].Live)
        {
            c.Server = static_cast<int>(i);
            return &entries[i];
        }
    }
    return &entries[0];
}

// ---- Diagnostics ----

std::string ConfigService::ColorToHex(const engine::Color& color)
{
    auto channel = [](float value)
    {
        // The fraction is cut off, not rounded: 0.5 gives 127 and so "7f". The clamp below keeps
        // each channel at two digits, which with the terminator exactly fill the buffer.
        const int byte = static_cast<int>(value * 255.0f);
        char text[3];
        std::snprintf(text, sizeof(text), "%02x", static_cast<unsigned>(std::clamp(byte, 0, 255)));
        return std::string(text);
    };
    return channel(color.r) + channel(color.g) + channel(color.b) + channel(color.a);
}

// Builds one block of text with color tags for a display that understands such markup. Each tag
// opened must be closed in the same chain, so take care when moving pieces around.
std::string ConfigService::GetSystemInfo() const
{
    const Platform& platform = Platform::Get();
    const engine::DeviceInfo& d = platform.Device();
    const engine::Screen& screen = engine::Screen::Get();
    const std::string green = ColorToHex(engine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    const std::string cyan = ColorToHex(engine::Color(0.0f, 1.0f, 1.0f, 1.0f));
    const std::string yellow = ColorToHex(engine::Color(1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f));
    auto flag = [](bool value) { return std::string(value ? "True" : "False"); };
    auto number = [](float value)
    {
        char text[32];
        // Prints a whole number without trailing zeros, so 96 dpi shows as "96", where
        // std::to_string would give "96.000000".
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return std::string(text);
    };
    const engine::Resolution& current = screen.GetCurrentResolution();
    return "<color=#" + green + ">OS:" + d.operatingSystem + "</color>\n<color=#" + cyan + ">CPU:" + d.processorType +
           " [" + std::to_string(d.processorCount) + " cores]</color>\n<color=#" + green +
           ">GRAPHICS:" + d.graphicsDeviceName + "\nAPI:" + d.graphicsDeviceVersion +
           "\nShader Level:" + std::to_string(d.graphicsShaderLevel) +
           ", Video RAM:" + std::to_string(d.graphicsMemoryMB) + " MB</color>\n<color=#" + cyan +
           ">SYSTEM RAM:" + std::to_string(d.systemMemoryMB) + " MB</color>\n<color=#" + green +
           ">SCREEN:" + std::to_string(current.width) + " x " + std::to_string(current.height) + " @" +
           std::to_string(current.refreshRate) + "Hz,\nwindow size:" + std::to_string(screen.GetWidth()) + " x " +
           std::to_string(screen.GetHeight()) + " " + number(screen.GetDpi()) + "dpi</color>\n<color=#" + yellow +
           ">Debug=" + flag(platform.IsDevelopmentBuild()) +
           ", Platform = " + std::string(engine::RuntimePlatformName(platform.Identity())) + "</color>\n<color=#" +
           green + ">Gyro Support:" + flag(d.supportsGyroscope) + "</color>";
}

} // namespace korveld
