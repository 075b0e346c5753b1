/*
 * Wires physics, scripted input, silent audio and rendering into a frame loop for as long as the
 * object lives. The constructor sets each backend before adding the hook that uses it.
 */
#include "engine/headless/HeadlessServices.h"

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/FrameLoop.h"

namespace korveld::engine
{

HeadlessServices::HeadlessServices(FrameLoop& loop)
    : mLoop(loop), mPhysics(std::make_unique<BulletPhysicsWorld>()), mInput(std::make_unique<ScriptedInputBackend>()),
      mAudio(std::make_unique<NullAudioBackend>())
{
    mPhysics->Attach(loop);
    Input::SetBackend(mInput.get());
    mInputHook = loop.InputHooks().Add([] { Input::Update(); });
    // Cameras render first, then sounds advance with the frame's time.
    mRenderHook = RenderSystem::Get().InstallInto(loop);
    AudioSystem::SetBackend(mAudio.get());
    mAudioHook = AudioSystem::InstallInto(loop);
}

HeadlessServices::~HeadlessServices()
{
    // Hooks go first so the loop can no longer call into these services, then the global backend
    // pointers are cleared, all before the members they point to are destroyed.
    mLoop.RenderHooks().Remove(mAudioHook);
    mLoop.RenderHooks().Remove(mRenderHook);
    mLoop.InputHooks().Remove(mInputHook);
    AudioSystem::SetBackend(nullptr);
    Input::SetBackend(nullptr);
    mPhysics->Detach();
}

} // namespace korveld::engine
