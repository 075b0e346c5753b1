/*
 * Checks when the finish area plays a sound: it needs a mood source and a clip in the list for the
 * result. A null backend records the play calls, so silence shows as an empty list.
 */
#include "game/course/FinishArea.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

std::shared_ptr<const engine::AudioClip> Clip(const std::string& name)
{
    // 4800 mono samples at 48000 Hz make 0.1 s of silence.
    return engine::AudioClip::Create(name, std::vector<float>(4800, 0.0f), 1, 48000).Value();
}

TEST(FinishAreaTest, FinishSoundNeedsASourceAndClips)
{
    engine::NullAudioBackend backend;
    engine::AudioSystem::SetBackend(&backend);
    engine::HeadlessHost host;
    engine::GameObject* object = host.GetScenes().CreateScene("finish").CreateGameObject("finish");
    auto* finish = object->AddComponent<FinishArea>();
    finish->SoundFinishWin = {Clip("win")};

    // The win clip is already set, so only the missing source can keep this call silent.
    finish->PlayFinishSound(true);
    EXPECT_TRUE(backend.Calls().empty()) << "no mood source";

    finish->SourceFinishMood = object->CreateChild("mood")->AddComponent<engine::AudioSource>();
    finish->PlayFinishSound(false);
    EXPECT_TRUE(backend.Calls().empty()) << "empty lose list";

    finish->PlayFinishSound(true);
    ASSERT_EQ(backend.Calls().size(), 1u);
    EXPECT_EQ(backend.Calls()[0].clip, "win");
    // The backend is a local object, so the audio system has to let go of it before the test
    // returns.
    engine::AudioSystem::Reset();
}

} // namespace
} // namespace korveld
