#pragma once

#include "engine/scene/HookList.h"

#include <memory>

namespace korveld::engine
{

class BulletPhysicsWorld;
class FrameLoop;
class NullAudioBackend;
class ScriptedInputBackend;

/// The engine services of a game run without a window: the physics world (Bullet) stepped in the loop's fixed
/// steps, scripted input polled at the start of every frame, the silent audio backend advanced after rendering,
/// and the render system (null backend unless another is set) rendering the cameras. Tests and tools that run
/// game code headless install these into their loop; the window does the same with its real backends.
class HeadlessServices
{
public:
    /// Installs everything into `loop`, which must outlive this object.
    explicit HeadlessServices(FrameLoop& loop);
    /// Detaches from the loop and hands input and audio back their defaults.
    ~HeadlessServices();
    HeadlessServices(const HeadlessServices&) = delete;
    HeadlessServices& operator=(const HeadlessServices&) = delete;

    BulletPhysicsWorld& Physics() { return *mPhysics; }
    ScriptedInputBackend& InputScript() { return *mInput; }
    NullAudioBackend& Audio() { return *mAudio; }

private:
    FrameLoop& mLoop;
    std::unique_ptr<BulletPhysicsWorld> mPhysics;
    std::unique_ptr<ScriptedInputBackend> mInput;
    std::unique_ptr<NullAudioBackend> mAudio;
    HookId mInputHook = 0;
    HookId mAudioHook = 0;
    HookId mRenderHook = 0;
};

} // namespace korveld::engine
