#pragma once

// Headless interface tests: a frame loop on a manual clock with the headless services (scripted input, null
// renderer), a screen of a chosen size, a loaded scene, and scripted input aimed at widgets. Shared by the
// toolkit's tests, the screens' tests and the interface benchmarks.

#include "engine/core/Clock.h"
#include "engine/headless/HeadlessServices.h"
#include "engine/input/KeyCode.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/math/Vector2.h"
#include "engine/scene/FrameLoop.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace korveld::engine
{
class Canvas;
class GameObject;
class RectTransform;
class Scene;
} // namespace korveld::engine

namespace korveld::uitest
{

/// The loop, services and scene of one test. Resets the render system and input on construction; the scene is
/// unloaded with the host.
class UiTestHost
{
public:
    static constexpr float FRAME_SECONDS = 1.0f / 60.0f;

    explicit UiTestHost(int width = 1280, int height = 720);
    ~UiTestHost();
    UiTestHost(const UiTestHost&) = delete;
    UiTestHost& operator=(const UiTestHost&) = delete;

    engine::FrameLoop& Loop() { return mLoop; }
    engine::Scene& GetScene() { return *mScene; }
    engine::ScriptedInputBackend& Script() { return mServices.InputScript(); }
    engine::ManualClock& Clock() { return mClock; }

    /// A root overlay canvas (constant pixel size) with a graphic raycaster, and the scene's event system.
    engine::Canvas& MakeCanvas(const std::string& name = "Canvas");
    /// A child object of `parent` with a rect transform of `size` at `position` (anchored at the parent's centre).
    engine::RectTransform& MakeRect(engine::GameObject& parent, const std::string& name,
                                    const engine::Vector2& size = engine::Vector2(100.0f, 30.0f),
                                    const engine::Vector2& position = engine::Vector2());

    /// Runs one frame `seconds` after the previous one (queued scripted input is consumed one frame per call).
    void Frame(float seconds = FRAME_SECONDS);
    /// Runs frames until the script is empty, then `extra` more.
    void Flush(int extra = 0);
    /// Runs frames covering `seconds`.
    void Wait(float seconds);

private:
    engine::ManualClock mClock;
    engine::FrameLoop mLoop;
    engine::HeadlessServices mServices;
    engine::Scene* mScene = nullptr;
};

/// Scripted mouse, keyboard, gamepad and touch input aimed at widgets (positions in screen pixels, origin
/// bottom-left). Every call queues frames; run them with the host's Frame or Flush.
class UiDriver
{
public:
    explicit UiDriver(UiTestHost& host) : mHost(host) {}

    /// Centre of a widget on screen, from its current geometry.
    static engine::Vector2 CenterOf(const engine::RectTransform& widget);
    static engine::Vector2 CenterOf(const engine::GameObject& widget);

    /// Moves the mouse (one frame).
    UiDriver& MoveTo(const engine::Vector2& position);
    UiDriver& MoveTo(const engine::GameObject& widget) { return MoveTo(CenterOf(widget)); }
    /// Press and release of the left button at the position: move, down, up (three frames).
    UiDriver& Click(const engine::Vector2& position);
    UiDriver& Click(const engine::GameObject& widget) { return Click(CenterOf(widget)); }
    /// Left button drag from `from` by `delta` in `steps` moves, then release.
    UiDriver& Drag(const engine::Vector2& from, const engine::Vector2& delta, int steps = 8);
    /// Wheel notches at the position (positive away from the user).
    UiDriver& Scroll(const engine::Vector2& position, float notches);
    /// A key down for one frame, then up (as a keyboard types it: Backspace and Return also type their
    /// characters).
    UiDriver& Key(engine::KeyCode key);
    /// A key held together with `modifier` (Shift+Tab, Ctrl+C).
    UiDriver& KeyWith(engine::KeyCode modifier, engine::KeyCode key);
    /// Typed text in one frame.
    UiDriver& Type(const std::string& text);
    /// A gamepad axis ("Y1A1") held at `value` for `frames` frames, then released.
    UiDriver& Axis(const std::string& name, float value, int frames = 1);
    /// A gamepad button (0 = A) pressed for one frame.
    UiDriver& GamepadButton(int button);
    /// A finger tapping the position (down, up).
    UiDriver& Tap(const engine::Vector2& position, int finger = 1);
    UiDriver& Tap(const engine::GameObject& widget) { return Tap(CenterOf(widget)); }
    /// A finger held at the position for `frames` frames without moving, then lifted.
    UiDriver& Hold(const engine::Vector2& position, int frames, int finger = 1);
    /// Two fingers around `center`, `startGap` apart horizontally, moving to `endGap` apart and turning by
    /// `degrees` over `steps` frames.
    UiDriver& Pinch(const engine::Vector2& center, float startGap, float endGap, float degrees, int steps = 6);

private:
    UiTestHost& mHost;
    engine::Vector2 mMouse;
};

/// The object at `path` below `root` ("Panel/Buttons/Ok", child names separated by '/'), inactive ones included;
/// null when there is none. For tests only: screens bind their widgets instead of searching.
engine::GameObject* FindByPath(const engine::GameObject& root, std::string_view path);
/// The same from the roots of a scene ("Canvas/Panel/Ok").
engine::GameObject* FindByPath(const engine::Scene& scene, std::string_view path);

/// Folder for pictures of interface tests: build/<preset>/artifacts/ui (created).
std::filesystem::path ArtifactFolder();

} // namespace korveld::uitest
