#pragma once

#include "engine/core/Clock.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korveld::engine::test
{

/// Ordered record of what happened, as "label:Event" lines.
struct Trace
{
    std::vector<std::string> lines;

    void Add(std::string line) { lines.push_back(std::move(line)); }
    /// The lines so far, forgetting them.
    std::vector<std::string> Take()
    {
        auto out = std::move(lines);
        lines.clear();
        return out;
    }
};

/// Component that writes every lifecycle call to a trace and can run an action inside any of them.
class Recorder : public Component
{
public:
    using Action = std::function<void(Recorder&)>;

    Recorder(Trace* trace, std::string label) : mTrace(trace), mLabel(std::move(label)) {}
    KV_COMPONENT_CLONE(Recorder)

    /// Game-code style set-up call (before Start on an inactive copy).
    void Init() { Note("Init"); }

    Trace* mTrace;
    std::string mLabel;
    Action onAwake, onEnable, onStart, onFixedUpdate, onUpdate, onLateUpdate, onDisable, onDestroy;

protected:
    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", onStart); }
    void FixedUpdate() override { Note("FixedUpdate", onFixedUpdate); }
    void Update() override { Note("Update", onUpdate); }
    void LateUpdate() override { Note("LateUpdate", onLateUpdate); }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }

private:
    void Note(const char* what, const Action& action = {})
    {
        mTrace->Add(mLabel + ":" + what);
        if (action)
        {
            // Copy: the action may destroy this component (and so the std::function).
            Action run = action;
            run(*this);
        }
    }
};

/// A plain labelled component for searches.
class Marker : public Component
{
public:
    explicit Marker(std::string label = {}) : mLabel(std::move(label)) {}
    KV_COMPONENT_CLONE(Marker)
    std::string mLabel;
};

/// A frame loop on a manual clock with one loaded scene.
struct LoopFixture
{
    // Declared first: components still write to it while the loop unloads its scenes.
    Trace trace;
    ManualClock clock;
    FrameLoop loop{clock};
    Scene& scene = loop.GetScenes().CreateScene("main");

    SceneManager& Scenes() { return loop.GetScenes(); }

    /// One frame of `seconds` real time.
    void Frame(double seconds = 0.02)
    {
        clock.Advance(seconds);
        loop.RunFrame();
    }

    Recorder* AddRecorder(GameObject* object, const std::string& label)
    {
        return object->AddComponent<Recorder>(&trace, label);
    }
};

} // namespace korveld::engine::test
