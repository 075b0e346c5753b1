#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

/// Where the game runs. Stored or compared only by name; Linux builds are `LinuxPlayer`.
enum class RuntimePlatform
{
    LinuxPlayer,
    LinuxEditor,
    WindowsPlayer,
    WindowsEditor,
    OSXPlayer,
    OSXEditor,
    WSAPlayerX86,
    WSAPlayerX64,
    WSAPlayerARM,
    Android,
    IPhonePlayer
};

/// The platform's name ("LinuxPlayer", ...).
std::string_view RuntimePlatformName(RuntimePlatform platform);
/// True for phones and tablets; Linux, Windows and macOS count as desktop.
bool IsMobilePlatform(RuntimePlatform platform);

/// One display mode the screen offers.
struct ScreenResolution
{
    int width = 0;
    int height = 0;
    /// Hz.
    int refreshRate = 0;
};

/// Screen and device facts the game reads. The window backend refreshes the screen part; QuerySystem fills the
/// machine part. Stand-in values where Linux has no such thing (sensors, touch).
struct DeviceInfo
{
    // Screen (pixels).
    int screenWidth = 1280;
    int screenHeight = 720;
    /// Refresh rate of the current mode in Hz.
    int refreshRate = 60;
    /// Dots per inch; 0 when unknown.
    float dpi = 96.0f;
    bool fullScreen = false;
    int windowWidth = 1280;
    int windowHeight = 720;
    /// Modes the screen offers, in the screen's order.
    std::vector<ScreenResolution> resolutions{{1280, 720, 60}};
    /// Safe area in pixels (x, y, width, height), the whole screen on desktop.
    float safeAreaX = 0.0f;
    float safeAreaY = 0.0f;
    float safeAreaWidth = 1280.0f;
    float safeAreaHeight = 720.0f;

    // Machine.
    std::string operatingSystem = "Linux";
    /// The machine's model name as its firmware reports it ("unknown" when it does not).
    std::string deviceModel = "unknown";
    std::string processorType = "unknown";
    int processorCount = 1;
    /// Megabytes of physical memory.
    int systemMemoryMB = 0;
    std::string graphicsDeviceName = "none";
    std::string graphicsDeviceVersion = "none";
    int graphicsShaderLevel = 0;
    /// Megabytes of video memory.
    int graphicsMemoryMB = 0;

    // Sensors and input hardware.
    bool supportsGyroscope = false;
    bool supportsAccelerometer = false;
    bool touchSupported = false;
    bool multiTouchEnabled = false;

    /// Defaults with the machine part read from this computer (uname, /proc/cpuinfo, sysconf).
    static DeviceInfo QuerySystem();
};

} // namespace korveld::engine
