/*
 * Drives interface tests without a window: a host owns the manual clock, frame loop and scene, a
 * driver turns gestures into scripted input, and two finders look up objects by name path. Driver
 * calls only queue frames on the host's script; nothing reaches the widgets until Frame, Flush or
 * Wait runs the loop. Widget positions are worked out when a driver call is made, not when its
 * frames run, so flush first if earlier input or layout moves the target. Gestures queue in call
 * order, which lets calls be chained.
 */
#include "tests/support/ui/UiTestHost.h"

#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <cstdlib>

namespace korveld::uitest
{

using namespace engine;

// The loop takes the clock and the services take the loop, so the members must stay declared in
// that order in the class.
UiTestHost::UiTestHost(int width, int height) : mLoop(mClock), mServices(mLoop)
{
    // The render system is shared by the whole process, so state from an earlier test is cleared
    // before this test's screen size is set.
    RenderSystem::Get().Reset();
    RenderSystem::Get().GetScreen().SetSize(width, height);
    mLoop.MakeCurrent();
    mScene = &mLoop.GetScenes().CreateScene("ui-test");
    mLoop.GetScenes().SetActiveScene(*mScene);
}

UiTestHost::~UiTestHost()
{
    // Runs while the loop and services still exist, since members are destroyed only after this
    // body.
    mLoop.GetScenes().UnloadScene(*mScene);
}

Canvas& UiTestHost::MakeCanvas(const std::string& name)
{
    // Further canvases in the same scene reuse the event system made for the first.
    if (mScene->FindFirst<EventSystem>(true) == nullptr)
    {
        mScene->CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    }
    GameObject* object = mScene->CreateGameObject(name);
    object->AddComponent<RectTransform>();
    Canvas* canvas = object->AddComponent<Canvas>();
    object->AddComponent<GraphicRaycaster>();
    canvas->ApplyTargetSize();
    return *canvas;
}

RectTransform& UiTestHost::MakeRect(GameObject& parent, const std::string& name, const Vector2& size,
                                    const Vector2& position)
{
    GameObject* object = parent.CreateChild(name);
    RectTransform* rt = object->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return *rt;
}

void UiTestHost::Frame(float seconds)
{
    // Time moves before the loop runs, so this frame already sees the new clock value.
    mClock.Advance(seconds);
    mLoop.RunFrame();
}

void UiTestHost::Flush(int extra)
{
    while (Script().PendingFrames() > 0)
    {
        Frame();
    }
    for (int i = 0; i < extra; ++i)
    {
        Frame();
    }
}

void UiTestHost::Wait(float seconds)
{
    // Rounds up to whole frames: 0.02 s is 1.2 frames and runs 2, while zero or a negative time
    // runs none.
    const int frames = static_cast<int>(std::ceil(seconds / FRAME_SECONDS));
    for (int i = 0; i < frames; ++i)
    {
        Frame();
    }
}

// ---- UiDriver ----

Vector2 UiDriver::CenterOf(const RectTransform& widget)
{
    // Corners 0 and 2 are taken as diagonal opposites, so their midpoint is the centre even for a
    // rotated widget.
    const auto corners = widget.GetWorldCorners();
    return Vector2((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
}

Vector2 UiDriver::CenterOf(const GameObject& widget)
{
    const RectTransform* rt = RectTransform::Of(widget);
    // An object without a rect transform gives (0, 0), so a click aimed at it lands in the
    // screen's bottom-left corner instead of failing.
    return rt != nullptr ? CenterOf(*rt) : Vector2();
}

UiDriver& UiDriver::MoveTo(const Vector2& position)
{
    mHost.Script().AddFrame().MouseAt(position);
    mMouse = position;
    return *this;
}

UiDriver& UiDriver::Click(const Vector2& position)
{
    MoveTo(position);
    mHost.Script().AddFrame().Hold(KeyCode::Mouse0);
    mHost.Script().AddFrame().Release(KeyCode::Mouse0);
    return *this;
}

UiDriver& UiDriver::Drag(const Vector2& from, const Vector2& delta, int steps)
{
    MoveTo(from);
    mHost.Script().AddFrame().Hold(KeyCode::Mouse0);
    for (int i = 1; i <= steps; ++i)
    {
        // Runs from 1/steps to exactly 1, so the last move lands on from + delta before the
        // release. With 8 steps the whole drag queues 11 frames: move, press, 8 moves, release.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        mHost.Script().AddFrame().MouseAt(from + delta * t);
    }
    mHost.Script().AddFrame().Release(KeyCode::Mouse0);
    mMouse = from + delta;
    return *this;
}

UiDriver& UiDriver::Scroll(const Vector2& position, float notches)
{
    MoveTo(position);
    mHost.Script().AddFrame().Scroll(notches);
    return *this;
}

UiDriver& UiDriver::Key(KeyCode key)
{
    mHost.Script().AddFrame().KeyDown(key);
    mHost.Script().AddFrame().Release(key);
    return *this;
}

UiDriver& UiDriver::KeyWith(KeyCode modifier, KeyCode key)
{
    mHost.Script().AddFrame().Hold(modifier).KeyDown(key);
    // The key goes up before the modifier in the chain, both within one frame.
    mHost.Script().AddFrame().Release(key).Release(modifier);
    return *this;
}

UiDriver& UiDriver::Type(const std::string& text)
{
    mHost.Script().AddFrame().Type(text);
    return *this;
}

UiDriver& UiDriver::Axis(const std::string& name, float value, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        mHost.Script().AddFrame().Axis(name, value);
    }
    // The closing zero frame brings the axis back to rest, so a call queues frames + 1 frames.
    mHost.Script().AddFrame().Axis(name, 0.0f);
    return *this;
}

UiDriver& UiDriver::GamepadButton(int button)
{
    // The button is pressed on joystick numbers 1 and 0 alike, so a binding that reads either one
    // sees it.
    mHost.Script().AddFrame().Hold(JoystickButtonKey(1, button)).Hold(JoystickButtonKey(0, button));
    mHost.Script().AddFrame().Release(JoystickButtonKey(1, button)).Release(JoystickButtonKey(0, button));
    return *this;
}

UiDriver& UiDriver::Tap(const Vector2& position, int finger)
{
    mHost.Script().AddFrame().FingerDown(finger, position);
    mHost.Script().AddFrame().FingerUp(finger, position);
    mHost.Script().AddFrame();
    return *this;
}

UiDriver& UiDriver::Hold(const Vector2& position, int frames, int finger)
{
    mHost.Script().AddFrame().FingerDown(finger, position);
    for (int i = 0; i < frames; ++i)
    {
        // Empty frames leave the finger down where it was, as nothing lifts it until FingerUp.
        mHost.Script().AddFrame();
    }
    mHost.Script().AddFrame().FingerUp(finger, position);
    mHost.Script().AddFrame();
    return *this;
}

UiDriver& UiDriver::Pinch(const Vector2& center, float startGap, float endGap, float degrees, int steps)
{
    // Places finger 0 or 1 at half the gap on opposite sides of the centre, along a line turned by
    // the angle. A gap of 100 at 0 degrees gives centre - (50, 0) and centre + (50, 0).
    const auto place = [&center](float gap, float angle, int which)
    {
        const float radians = angle * 3.14159265f / 180.0f;
        const Vector2 half(std::cos(radians) * gap * 0.5f, std::sin(radians) * gap * 0.5f);
        return which == 0 ? center - half : center + half;
    };
    mHost.Script().AddFrame().FingerDown(11, place(startGap, 0.0f, 0)).FingerDown(12, place(startGap, 0.0f, 1));
    for (int i = 1; i <= steps; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // Gap and angle advance together: from 100 to 200 with a 90 degree turn, the halfway frame
        // has a gap of 150 at 45 degrees.
        const float gap = startGap + (endGap - startGap) * t;
        const float angle = degrees * t;
        mHost.Script().AddFrame().FingerMove(11, place(gap, angle, 0)).FingerMove(12, place(gap, angle, 1));
    }
    mHost.Script().AddFrame().FingerUp(11, place(endGap, degrees, 0)).FingerUp(12, place(endGap, degrees, 1));
    mHost.Script().AddFrame();
    return *this;
}

// ---- Node finder ----

GameObject* FindByPath(const GameObject& root, std::string_view path)
{
    // Each pass takes one name off the path and steps into the first child bearing it. There is no
    // backtracking: with two siblings of the same name, only the first is searched. An empty path
    // answers the root itself.
    const GameObject* current = &root;
    while (!path.empty())
    {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const GameObject* next = nullptr;
        const Transform* transform = current->GetTransform();
        for (std::size_t i = 0; i < transform->ChildCount() && next == nullptr; ++i)
        {
            const GameObject* child = transform->GetChild(i)->GetGameObject();
            if (child->GetName() == name)
            {
                next = child;
            }
        }
        if (next == nullptr)
        {
            return nullptr;
        }
        current = next;
    }
    return const_cast<GameObject*>(current);
}

GameObject* FindByPath(const Scene& scene, std::string_view path)
{
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
    {
        GameObject* root = scene.GetRoot(i);
        if (root->GetName() == first)
        {
            // The first root with a matching name decides the result, even when the rest of the
            // path is not found below it.
            return slash == std::string_view::npos ? root : FindByPath(*root, path.substr(slash + 1));
        }
    }
    return nullptr;
}

std::filesystem::path ArtifactFolder()
{
    const char* env = std::getenv("KORVELD_ARTIFACT_DIR");
    // KORVELD_ARTIFACT_DIR picks the base folder; unset or empty, the system's temporary folder is
    // used.
    std::filesystem::path folder =
        (env != nullptr && *env != '\0') ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "korveld-artifacts";
    folder /= "ui";
    std::error_code ec;
    // The error code overload keeps a failed creation from throwing; the path is returned either
    // way, so a failure shows up only when a picture is written.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

} // namespace korveld::uitest
