#pragma once

#include "engine/async/AsyncOperation.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{

class Scene;
class SceneManager;
class Scheduler;

/// An additive scene load in progress. Progress stops at 0.9 while activation is held back; once activation is
/// allowed the scene is loaded into the manager (its objects awake and enable) and the operation is done.
class SceneLoadOperation
{
public:
    struct State
    {
        float progress = 0.0f;
        bool done = false;
        bool allowActivation = true;
        std::string error;
        Scene* scene = nullptr;
    };

    SceneLoadOperation() : mState(std::make_shared<State>()) {}
    explicit SceneLoadOperation(std::shared_ptr<State> state) : mState(std::move(state)) {}

    float Progress() const { return mState->progress; }
    bool IsDone() const { return mState->done; }
    /// Empty unless the load failed.
    const std::string& Error() const { return mState->error; }
    /// The loaded scene once done (nullptr on failure).
    Scene* GetScene() const { return mState->scene; }
    bool GetAllowSceneActivation() const { return mState->allowActivation; }
    void SetAllowSceneActivation(bool allow) { mState->allowActivation = allow; }

private:
    std::shared_ptr<State> mState;
};

/// Scene loading from open bundles and from the built-in scenes of the installation.
///
/// The built-in scene list ("build settings") is the list of scenes shipped with the application itself; their
/// files live in the built-in resources folder under "scenes/<name>.json".
class SceneLoader
{
public:
    /// The built-in scene names.
    static void SetBuiltInScenes(std::vector<std::string> names);
    static const std::vector<std::string>& BuiltInScenes();

    /// Reads scene `name` from the newest open bundle that lists it, else from the built-in scenes.
    static Result<std::unique_ptr<Scene>> ReadScene(const std::string& name);

    /// Starts an additive load: the scene file is read in the next frame (progress 0.9), then activated once
    /// allowed. The work runs as a task on `scheduler` and completes on the main thread.
    static SceneLoadOperation LoadSceneAsync(SceneManager& manager, Scheduler& scheduler, const std::string& name,
                                             bool allowActivation = true);
    /// Unloads the loaded scene `name` in the next frame; done at once (with nothing to do) when not loaded.
    static AsyncOperation<bool> UnloadSceneAsync(SceneManager& manager, Scheduler& scheduler,
                                                 const std::string& name);
};

} // namespace korveld::engine
