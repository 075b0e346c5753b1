/*
 * Loads scenes additively and unloads them by name, as scheduler tasks that report back through
 * shared state. LoadSceneAsync hands one State to both RunLoad and the returned handle, so polling
 * and activation changes meet there. RunLoad waits a frame, gets a detached scene from ReadScene,
 * holds it until activation is allowed, then gives it to the manager. The manager is kept as a raw
 * pointer and must outlive the tasks.
 */
#include "engine/assets/SceneLoader.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/assets/TextAsset.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>

namespace korveld::engine
{

namespace
{
std::vector<std::string>& BuiltIn()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static std::vector<std::string> names;
    return names;
}

/// Ends a load that stops without finishing (its task cancelled, or a fault escaping the reader) as a failure,
/// so a waiting caller learns of it at once instead of watching progress stand still.
class FailUnlessDone
{
public:
    FailUnlessDone(std::shared_ptr<SceneLoadOperation::State> state, std::string name)
        : mState(std::move(state)), mName(std::move(name))
    {
    }
    FailUnlessDone(const FailUnlessDone&) = delete;
    FailUnlessDone& operator=(const FailUnlessDone&) = delete;
    ~FailUnlessDone()
    {
        // Both regular endings of RunLoad set done, which makes this a no-op for them.
        if (mState->done)
            return;
        mState->error = "loading scene " + mName + " stopped before it finished";
        mState->progress = 1.0f;
        mState->done = true;
        Log::Error("scene load failed: " + mState->error);
    }

private:
    std::shared_ptr<SceneLoadOperation::State> mState;
    std::string mName;
};

// The name is taken by value because the coroutine frame must own it across suspensions; a
// reference could dangle.
Task<void> RunLoad(SceneManager* manager, std::string name, std::shared_ptr<SceneLoadOperation::State> state)
{
    FailUnlessDone guard(state, name);
    // Reading happens a frame after the request, as a background load would finish at the earliest.
    co_await NextFrame();
    auto scene = SceneLoader::ReadScene(name);
    if (!scene)
    {
        state->error = scene.Error();
        state->done = true;
        state->progress = 1.0f;
        Log::Error("scene load failed: " + scene.Error());
        co_return;
    }
    state->progress = 0.9f;
    // Polled once per frame; at progress 0.9 the scene is read but not yet in the manager.
    while (!state->allowActivation)
        co_await NextFrame();
    co_await NextFrame();
    // Ownership moves to the manager here, so state keeps only a plain pointer. done is set
    // afterwards, so a poller that sees it also finds the scene.
    state->scene = &manager->LoadScene(std::move(scene).Value());
    state->progress = 1.0f;
    state->done = true;
}

Task<void> RunUnload(SceneManager* manager, std::string name, AsyncOperation<bool> operation)
{
    co_await NextFrame();
    // Looked up again after the wait, since the scene may have gone in the meantime; the operation
    // then completes with false.
    Scene* scene = manager->GetSceneByName(name);
    bool unloaded = scene != nullptr && manager->UnloadScene(*scene);
    operation.Complete(unloaded);
}
} // namespace

void SceneLoader::SetBuiltInScenes(std::vector<std::string> names)
{
    BuiltIn() = std::move(names);
}

const std::vector<std::string>& SceneLoader::BuiltInScenes()
{
    return BuiltIn();
}

Result<std::unique_ptr<Scene>> SceneLoader::ReadScene(const std::string& name)
{
    // A bundle listing the name wins over a built-in scene, and its read error is returned without
    // trying the built-in one.
    if (AssetBundle* bundle = AssetBundle::FindSceneBundle(name))
        return bundle->ReadScene(name);
    const auto& builtIn = BuiltIn();
    if (std::find(builtIn.begin(), builtIn.end(), name) != builtIn.end())
    {
        auto text = Resources::LoadText("scenes/" + name);
        if (text == nullptr)
            return Result<std::unique_ptr<Scene>>::Fail("built-in scene file missing: " + name);
        auto scene = std::make_unique<Scene>(name);
        auto read = SceneFile::ReadText(text->GetText(), *scene, nullptr);
        // Objects read before the error are discarded with the local scene.
        if (!read)
            return Result<std::unique_ptr<Scene>>::Fail("scene " + name + ": " + read.Error());
        return Result<std::unique_ptr<Scene>>::Ok(std::move(scene));
    }
    return Result<std::unique_ptr<Scene>>::Fail("scene " + name + " is in no open bundle and not built in");
}

SceneLoadOperation SceneLoader::LoadSceneAsync(SceneManager& manager, Scheduler& scheduler, const std::string& name,
                                              bool allowActivation)
{
    auto state = std::make_shared<SceneLoadOperation::State>();
    state->allowActivation = allowActivation;
    scheduler.Start(RunLoad(&manager, name, state));
    return SceneLoadOperation(state);
}

AsyncOperation<bool> SceneLoader::UnloadSceneAsync(SceneManager& manager, Scheduler& scheduler,
                                                   const std::string& name)
{
    AsyncOperation<bool> operation;
    if (manager.GetSceneByName(name) == nullptr)
    {
        // Already complete on return, so awaiting it continues without suspending.
        operation.Complete(false);
        return operation;
    }
    scheduler.Start(RunUnload(&manager, name, operation));
    return operation;
}

} // namespace korveld::engine
