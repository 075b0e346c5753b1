#pragma once

// Scripted play of the real game executable (`korveld --script FILE`): end-to-end checks and tools drive the game
// as a player would, with the mouse and keyboard, aimed at interface elements by their path, and keep pictures of
// what the player saw.

#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{
class GameObject;
class SceneManager;
class ScriptedInputBackend;
} // namespace korveld::engine

namespace korveld::gamescript
{

/// One line of a script. The text form, one command per line ('#' starts a comment; a text with spaces is written
/// in double quotes):
///
///     frames N                   lets N frames pass
///     wait-for PATH [FRAMES]     waits until the object at PATH is active and not faded out by its groups
///                                ("MenuCanvas/Pages/LoginPage")
///     wait-log TEXT [FRAMES]     waits for a log line containing TEXT, written after the line the previous
///                                wait-log matched
///     wait-text PATH TEXT [FRAMES]
///                                waits until a shown text at or below PATH contains TEXT
///     click PATH [FRAMES]        waits for the object to take clicks, then a left click at its centre
///     click-at PATH FX FY [FRAMES]
///                                the same click at a point of the object's rect given as fractions of its width
///                                from the left and of its height from the top (0 0 the top-left corner, 1 1 the
///                                bottom-right one, as read off a picture): a point on a map or a view
///     drag PATH FX1 FY1 FX2 FY2 [FRAMES]
///                                waits like click, then the left button pressed at the first point, the pointer
///                                moved to the second over DRAG_FRAMES frames, and let go there
///     key KEY                    a key pressed and released ("Return", "Escape", "UpArrow", "A")
///     hold KEY FRAMES            a key held for FRAMES frames
///     type TEXT                  typed text
///     power-start [FRAMES]       waits until the power bar of the race start is on its marker, then presses the
///                                start key (the up arrow), so every run starts with the full start factor
///     ski [FRAMES]               skis the live racer with the arrow keys until its race is over or FRAMES frames
///                                have passed (a later `ski` goes on): each frame the keys a driver picks from the
///                                racer and the course; fails when no race starts within FRAMES frames
///     screenshot NAME.png        a picture of the last frame into the output folder
///     mark TEXT                  writes the log line "script mark: TEXT" (tools that read the game's output as
///                                it comes time the road's steps by these lines)
///     quit                       ends the game (exit code 0)
///
/// A wait that times out (FRAMES, DEFAULT_TIMEOUT_FRAMES when none is given) ends the game with exit code 1 and a
/// log line naming the script line. The game also ends with 0 after the last command.
struct Command
{
    enum class Kind
    {
        Frames,
        WaitFor,
        WaitLog,
        WaitText,
        Click,
        ClickAt,
        Drag,
        Key,
        Hold,
        Type,
        PowerStart,
        Ski,
        Screenshot,
        Mark,
        Quit,
    };

    Kind kind = Kind::Frames;
    /// Path, log text, typed text, picture name or mark.
    std::string text;
    /// The text `wait-text` looks for.
    std::string expected;
    engine::KeyCode key = engine::KeyCode::None;
    /// Where `click`, `click-at` and `drag` press, and where `drag` lets go: fractions of the element's rect from
    /// its top-left corner.
    engine::Vector2 at = engine::Vector2(0.5f, 0.5f);
    engine::Vector2 to = engine::Vector2(0.5f, 0.5f);
    /// Frames to let pass, to hold, or to wait at most.
    int frames = 0;
    /// Line in the script (1-based), for messages.
    int line = 0;
};

/// What the game tells `ski` each frame: whether the live racer's race is on, and how a driver would steer it.
struct SkiAdvice
{
    enum class Phase
    {
        /// No live race running yet (the race page is still coming).
        Waiting,
        Racing,
        /// The live racer's race ended.
        Over,
    };
    Phase phase = Phase::Waiting;
    /// Steering -1 (left) .. 1 (right) and forward pose -1 (back) .. 1 (tuck).
    float steer = 0.0f;
    float pose = 0.0f;
};

/// The arrow keys held for one frame of advice.
struct SkiKeys
{
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
};

/// Turns the advice of frame after frame into arrow keys. A side key is held on a share of the frames equal to the
/// size of the steering, the part not yet given carried on to the next frame (a sigma-delta modulator), so the
/// keyboard's smoothing hands the racer about the steering asked for rather than full lock; the up key is held for a
/// forward pose, the down key for a backward one.
class SkiKeyer
{
public:
    SkiKeys Next(const SkiAdvice& advice);
    /// Forgets the carried steering (a new race).
    void Reset() { mSteerCarry = 0.0f; }

private:
    float mSteerCarry = 0.0f;
};

/// Frames a wait lasts at most when the script names none.
inline constexpr int DEFAULT_TIMEOUT_FRAMES = 1800;
/// Frames a `drag` moves the pointer over, the press and the release not counted: at the scripted 40 ms a frame
/// the gesture lasts longer than a tap may.
inline constexpr int DRAG_FRAMES = 12;

/// Reads a script. A malformed line fails the whole script with its line number, so nothing half-runs.
engine::Result<std::vector<Command>> ParseScript(std::string_view text);

/// The object at `path` in the loaded scenes: the first part names a root object of any scene, the others child
/// names below it. Null when there is none.
engine::GameObject* FindObject(const engine::SceneManager& scenes, std::string_view path);

/// Plays a script, one step at the start of every frame before input is read: queues the input frames of each
/// command into `input` and moves on once they are used up and the command's condition holds.
class Runner final : public engine::ILogSink
{
public:
    struct Hooks
    {
        /// Writes a picture of the last frame to the path; false when it could not.
        std::function<bool(const std::filesystem::path&)> screenshot;
        /// Ends the game with the exit code.
        std::function<void(int)> quit;
        /// The live race as `ski` steers it; without it `ski` fails.
        std::function<SkiAdvice()> ski;
        /// Whether the start key, pressed now, reaches the power start with its bar on the marker; without it
        /// `power-start` fails.
        std::function<bool()> powerOnMark;
    };

    /// `input` and `scenes` must outlive the runner. Pictures go into `outputFolder` (created when needed).
    Runner(std::vector<Command> commands, engine::ScriptedInputBackend& input, const engine::SceneManager& scenes,
           std::filesystem::path outputFolder, Hooks hooks);
    ~Runner() override;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    /// Advances the script by one frame.
    void Step();
    bool Finished() const { return mFinished; }
    /// 0 after the last command or `quit`, 1 after a failure.
    int ExitCode() const { return mExitCode; }

    void Write(engine::LogLevel level, std::string_view text) override;

private:
    /// True when the command is done (the next one may start in the same frame).
    bool Run(const Command& command);
    void Fail(const Command& command, const std::string& why);
    void End(int code);
    /// The object at the path when it is active (and, for a control, interactable).
    engine::GameObject* Ready(const std::string& path, bool needInteractable) const;
    bool FoundLogLine(const std::string& text);
    /// Whether a shown text at or below the object at `path` contains `expected`.
    bool ShowsText(const std::string& path, const std::string& expected) const;

    std::vector<Command> mCommands;
    engine::ScriptedInputBackend& mInput;
    const engine::SceneManager& mScenes;
    std::filesystem::path mOutput;
    Hooks mHooks;
    std::size_t mNext = 0;
    /// Frames the current command has waited or let pass.
    int mWaited = 0;
    /// The current command queued its input and waits for it to be used up.
    bool mQueued = false;
    /// `ski` saw the race on.
    bool mSkiing = false;
    SkiKeyer mSkiKeyer;
    bool mFinished = false;
    int mExitCode = 0;

    /// Log lines since the start (the newest MAX_LOG_LINES), written from any thread.
    static constexpr std::size_t MAX_LOG_LINES = 20000;
    std::mutex mLogMutex;
    std::vector<std::string> mLog;
    /// Lines dropped from the front of mLog.
    std::size_t mLogDropped = 0;
    /// First line (counted from the start) the next wait-log searches.
    std::size_t mLogCursor = 0;
};

} // namespace korveld::gamescript
