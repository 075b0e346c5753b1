#pragma once

#include "game/model/ITrackViewSettings.h"
#include "game/model/ModelEnums.h"
#include "game/model/util/DateTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korveld
{

/// The user settings: input, graphics quality, audio, remembered login, chosen server and small interface state,
/// plus the tables that turn the quality level into view distances and detail levels. Every quality property
/// reads the current fields on each call (nothing cached). The course renderers read their view distances through
/// ITrackViewSettings.
class ConfigData : public ITrackViewSettings
{
public:
    enum class EInputType : std::int32_t
    {
        Accelerometer = 0,
        TouchKeys = 1,
        Keyboard = 2,
        Gamepad = 3,
    };
    enum class EActionButton : std::int32_t
    {
        None = 0,
        Hocke = 1,
        Upright = 2,
        PressJump = 3,
        Neutral = 4,
    };
    enum class EMotionMode : std::int32_t
    {
        DefaultNeutral = 0,
        DefaultHocke = 1,
        FullRangeSteering = 2,
    };
    enum class ETouchMode : std::int32_t
    {
        Classic = 0,
        Continuous = 1,
    };
    enum class ETouchSteeringSide : std::int32_t
    {
        Left = 0,
        Right = 1,
    };
    enum class EKeyboardKey : std::int32_t
    {
        Hocke = 0,
        Brake = 1,
        Left = 2,
        Right = 3,
        PressJump = 4,
        Restart = 5,
    };
    enum class EGamepadKey : std::int32_t
    {
        PressJump = 0,
        Restart = 1,
    };
    enum class EGamepadAxis : std::int32_t
    {
        Forward = 0,
        Steering = 1,
    };
    enum class EQualityLevel : std::int32_t
    {
        Lowest = 0,
        Low = 1,
        Medium = 2,
        High = 3,
        Epic = 4,
        Custom = 5,
    };
    enum class ETargetFrameRate : std::int32_t
    {
        UseVSync = 0,
        Target30 = 1,
        Target60 = 2,
        Target90 = 3,
        Unlimited = 4,
    };
    /// Texture-resolution reduction step: 0 full, 1 half, 2 quarter.
    enum class ETextureQuality : std::int32_t
    {
        High = 0,
        Medium = 1,
        Low = 2,
    };
    enum class EResolution : std::int32_t
    {
        Auto = 0,
        High = 1,
        Low = 2,
    };
    /// Bit flags of menu pages.
    enum class EMenuPageId : std::int32_t
    {
        None = 0,
        Login = 1,
        Register = 2,
        Main = 4,
        Challenges = 8,
        Tracks = 16,
        TrackCreate = 32,
        Race = 64,
        ChallengeCreate = 128,
        ChallengeDetails = 256,
        Tutorials = 512,
        TutorialDetails = 1024,
        Collections = 2048,
        CollectionDetails = 4096,
    };

    // ---- Preferences keys ----
    static constexpr std::string_view KEY_INPUT_TYPE = "InputType";
    static constexpr std::string_view KEY_MOTION_SENSITIVITY = "InputSensitivity";
    static constexpr std::string_view KEY_MOTION_SMOOTHING = "MotionSmoothing";
    /// Prefix; the button index 0..3 is appended.
    static constexpr std::string_view KEY_MOTION_BUTTON = "MotionButton";
    static constexpr std::string_view KEY_MOTION_DEFAULT_HOCKE = "MotionDefaultHocke";
    static constexpr std::string_view KEY_LOWER_RESTART = "LowerRestart";
    static constexpr std::string_view KEY_CAMERA_DISTANCE = "CameraDistance";
    static constexpr std::string_view KEY_TOUCH_SCALING = "InputScaling";
    static constexpr std::string_view KEY_TOUCH_BORDER = "InputBorder";
    static constexpr std::string_view KEY_TOUCH_MODE = "TouchMode";
    static constexpr std::string_view KEY_TOUCH_STEERING_SIDE = "TouchSteeringSide";
    static constexpr std::string_view KEY_TOUCH_DEFAULT_HOCKE = "TouchDefaultHocke";
    static constexpr std::string_view KEY_KEYBOARD_DEFLECT = "KeyboardDeflect";
    static constexpr std::string_view KEY_KEYBOARD_RECENTER = "KeyboardRecenter";
    static constexpr std::string_view KEY_KEYBOARD_SMOOTH = "KeyboardSmooth";
    static constexpr std::string_view KEY_KEYBOARD_BUTTON_HOCKE = "KbKeyHocke";
    static constexpr std::string_view KEY_KEYBOARD_BUTTON_BRAKE = "KbKeyBrake";
    static constexpr std::string_view KEY_KEYBOARD_BUTTON_LEFT = "KbKeyLeft";
    static constexpr std::string_view KEY_KEYBOARD_BUTTON_RIGHT = "KbKeyRight";
    static constexpr std::string_view KEY_KEYBOARD_BUTTON_PRESSJUMP = "KbKeyPressJump";
    static constexpr std::string_view KEY_KEYBOARD_BUTTON_RESTART = "KbKeyRestart";
    static constexpr std::string_view KEY_GAMEPAD_BUTTON_PRESSJUMP = "GpPressJump";
    static constexpr std::string_view KEY_GAMEPAD_BUTTON_RESTART = "GpRestart";
    static constexpr std::string_view KEY_GAMEPAD_AXIS_FORWARD = "GpAxisForward";
    static constexpr std::string_view KEY_GAMEPAD_AXIS_STEERING = "GpAxisSteering";
    static constexpr std::string_view KEY_GAMEPAD_INVERT_FORWARD = "GpInvertForward";
    static constexpr std::string_view KEY_GAMEPAD_INVERT_STEERING = "GpInvertSteering";
    static constexpr std::string_view KEY_GFX_QUALITY = "QualityLevel";
    static constexpr std::string_view KEY_GFX_FRAMERATE = "TargetFramerate";
    static constexpr std::string_view KEY_GFX_RESOLUTION_MOBILE = "MobileResolution";
    static constexpr std::string_view KEY_GFX_RESOLUTION_DESKTOP = "DesktopResolution";
    static constexpr std::string_view KEY_GFX_DESKTOP_FULLSCREEN = "DesktopFullscreen";
    static constexpr std::string_view KEY_GFX_POSTPROCESSING = "EnablePostprocessing";
    static constexpr std::string_view KEY_GFX_TEXTURE_QUALITY = "TextureQuality";
    static constexpr std::string_view KEY_GFX_VIEW_DISTANCE = "CustomViewDistance";
    static constexpr std::string_view KEY_GFX_TREE_DETAILS = "CustomTreeDetails";
    static constexpr std::string_view KEY_GFX_OBJECT_DISTANCE = "CustomObjectDistance";
    static constexpr std::string_view KEY_GFX_TREES_3D = "CustomUse3dTrees";
    static constexpr std::string_view KEY_GFX_CROWD_3D = "CustomUse2dSpectators";
    static constexpr std::string_view KEY_GFX_TRACKMARKS = "CustomEnableTrackmarks";
    static constexpr std::string_view KEY_SOUND_ENABLED = "SoundEnabled";
    static constexpr std::string_view KEY_EFFECTS_VOLUME = "EffectsVolume";
    static constexpr std::string_view KEY_MUSIC_VOLUME = "MusicVolume";
    static constexpr std::string_view KEY_BASE_LOGIN = "Login";
    static constexpr std::string_view KEY_BASE_PASSWORD = "Password";
    static constexpr std::string_view KEY_BASE_AUTOLOGIN = "AutoLogin";
    static constexpr std::string_view KEY_BASE_SERVER = "Server";
    static constexpr std::string_view KEY_BASE_BOUI = "boui";
    static constexpr std::string_view KEY_BASE_DEBUG_DISPLAY = "DebugDisplay";
    static constexpr std::string_view KEY_BASE_FIRSTSTART = "FirstStart";
    static constexpr std::string_view KEY_BASE_VISITED_PAGES = "VisitedPages";
    static constexpr std::string_view KEY_BASE_CURRENT_AREA = "Area";
    static constexpr std::string_view KEY_BASE_CURRENT_REPLAY_SELECTION = "ReplaySelection";
    static constexpr std::string_view KEY_BASE_HIDE_GHOST = "HideGhost";
    static constexpr std::string_view KEY_BASE_LAST_READ_NEWS = "LastReadNews";
    static constexpr std::string_view KEY_BASE_DISABLE_RATING_POPUP = "DisableRatingPopup";
    static constexpr std::string_view KEY_BASE_LAST_RATING_TIME = "LastRatingTime";
    static constexpr std::string_view KEY_BASE_LICENSE_ACCEPTED = "LicenseAccepted";
    static constexpr std::string_view KEY_BASE_DATA_USAGE_ACCEPTED = "DataUsageAccepted";
    static constexpr std::string_view KEY_COUNTRY = "Country";

    /// The "New" defaults.
    ConfigData();

    // ---- Stored fields (declaration order) ----
    EInputType InputType = EInputType::Accelerometer;
    float MotionInputSensitivity = 0.5f;
    float MotionInputSmoothing = 0.2f;
    std::array<EActionButton, 4> MotionInputButtons{EActionButton::Upright, EActionButton::Hocke,
                                                    EActionButton::PressJump, EActionButton::None};
    EMotionMode MotionMode = EMotionMode::DefaultNeutral;
    bool LowerRestartButton = false;
    /// Race camera distance, 0..1.
    float CameraDistance = 0.5f;
    /// Size of the on-screen steering controls, 0..1.
    float TouchInputScaling = 1.0f;
    ETouchMode TouchMode = ETouchMode::Classic;
    ETouchSteeringSide TouchSteeringSide = ETouchSteeringSide::Left;
    bool TouchClassicDefaultHocke = false;
    float TouchInputBorder = 0.2f;
    /// Seconds to full deflection.
    float KeyboardDeflectDuration = 0.2f;
    /// Seconds back to centre.
    float KeyboardRecenterDuration = 0.5f;
    float KeyboardSmoothing = 0.3f;
    /// Key codes by EKeyboardKey: up, down, left, right, space, R.
    std::array<std::int32_t, 6> KeyboardKeys{273, 274, 276, 275, 32, 114};
    /// Key codes by EGamepadKey.
    std::array<std::int32_t, 2> GamepadKeys{330, 331};
    /// Axis names by EGamepadAxis.
    std::array<std::string, 2> GamepadAxis{"Y1A2", "Y1A1"};
    std::array<bool, 2> GamepadInvertAxis{false, false};
    EQualityLevel QualityLevel = EQualityLevel::High;
    ETargetFrameRate TargetFrameRate = ETargetFrameRate::UseVSync;
    EResolution MobileResolution = EResolution::Auto;
    /// "W" + "x" + "H"; empty = not chosen.
    std::string DesktopResolution;
    bool DesktopFullscreen = true;
    /// Desktop build (not stored); set by the constructor from the platform (Linux counts as desktop).
    bool IsDesktop = true;
    bool EnablePostprocessing = true;
    ETextureQuality CustomTextureQuality = ETextureQuality::High;
    float CustomHighViewDistance = 1.0f;
    float CustomTreeDetails = 1.0f;
    float CustomObjectDistance = 1.0f;
    bool CustomUse3dTrees = true;
    bool CustomUse3dSpectators = true;
    bool CustomEnableTrackmarks = true;
    bool SoundEnabled = true;
    float EffectsVolume = 1.0f;
    float MusicVolume = 1.0f;
    /// Remembered e-mail address.
    std::string Login;
    /// Remembered password in its encrypted text form only; empty when not remembered. Never logged.
    std::string Password;
    bool AutoLogin = false;
    std::int32_t Server = 0;
    bool EnableBoui = false;
    bool DisplayDebug = false;
    bool FirstStart = true;
    std::int32_t SelectedArea = 0;
    EReplaySelection ReplaySelection = EReplaySelection::None;
    bool HideRaceGhost = false;
    /// EMenuPageId bits of pages whose help was shown.
    std::int32_t VisitedPages = 0;
    /// Texture steps dropped after low-memory notices (not stored).
    std::int32_t TextureReduction = 0;
    /// Low-memory mode of this run (not stored).
    bool LowMemMode = false;
    std::string LastReadNews;
    bool DisableRatingDialog = false;
    /// When the rating question was last asked; the earliest date (ticks 0) when never.
    DateTime LastRatingQuestion{};
    std::int32_t LastPlayerFinishes = 0;
    bool ExperimentalPhysics = false;
    /// ISO 3166-1 alpha-2.
    std::string CountryCode;
    bool LicenseAccepted = false;
    bool DataUsageAccepted = false;

    // ---- Interface state ----
    bool IsPageVisited(EMenuPageId page) const;
    void VisitPage(EMenuPageId page);

    // ---- Desktop resolution text ----
    void SetDesktopResolution(int width, int height);
    bool DesktopResolutionEquals(int width, int height) const;
    /// 0, 0 for empty text or a text without exactly one "x"; a part that does not parse gives 0.
    void GetDesktopResolution(int& width, int& height) const;

    /// Frames per second the choice aims at; UseVSync answers the screen's refresh rate (60 when unknown).
    int TargetFrameRateAsInt() const;

    // ---- Quality tables ----
    ETextureQuality GetTextureQualitySetting() const;
    float GetViewDistanceSetting() const;
    /// Metres.
    float TrackHighVisibleDistance() const override;
    float TrackLowVisibleDistance() const override;
    float TreeDetailLevel() const;
    float TreeBlendBillboard() const;
    float TreeBlendNear() const;
    float TreeBlendFar() const;
    float SegmentVisibleDistance() const;
    float SlopeObjectLowVisibleDistance() const;
    float SlopeObjectHighVisibleDistance() const;
    bool TrackMarksEnabled() const;

    /// Texture halvings the device applies: texture quality + TextureReduction (may exceed 2).
    int GetAutoreducedTextureQualityLimit() const;
    float TreeDetailLevelNearby() const;
    float TreeDetailLevelDistant() const;
    bool Tree3dEnabled() const;
    bool Crowd3dEnabled() const;

    /// Text form of LastRatingQuestion (round-trip ISO 8601) and its reader (unreadable text gives the earliest
    /// date).
    static std::string FormatDateTime(const DateTime& value);
    static DateTime ParseDateTime(std::string_view text);
};

} // namespace korveld
