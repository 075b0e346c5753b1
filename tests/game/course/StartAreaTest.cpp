/*
 * Drives a start hut and its two audio sources in a headless scene, and judges them by the calls a
 * recording audio backend receives. The fixture installs the backend before it builds the hut, and
 * each test assigns sources and clip lists, triggers the sounds and reads back the names of the
 * played clips in call order.
 */
#include "game/course/StartArea.h"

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
    // 4800 silent mono frames at 48000 Hz last 0.1 s; the tests tell clips apart by name alone.
    return engine::AudioClip::Create(name, std::vector<float>(4800, 0.0f), 1, 48000).Value();
}

class StartAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine::AudioSystem::SetBackend(&backend);
        object = host.GetScenes().CreateScene("start").CreateGameObject("hut");
        hut = object->AddComponent<StartArea>();
        beep = object->CreateChild("beep")->AddComponent<engine::AudioSource>();
        beep->SetClip(Clip("beep"));
        beep->SetPlayOnAwake(false);
        crowd = object->CreateChild("crowd")->AddComponent<engine::AudioSource>();
        crowd->SetPlayOnAwake(false);
        hut->SetInUse(true);
        hut->SetVisible(false, true);
        // Must follow SetVisible(false, true), so that the hut starts out hidden and IsVisible()
        // can prove that PlayStartSounds shows it.
        object->SetActive(true); // keep the sources playable; the hut's own flag says hidden
    }
    void TearDown() override { engine::AudioSystem::Reset(); }

    std::vector<std::string> PlayedClips() const
    {
        std::vector<std::string> names;
        for (const auto& call : backend.Calls())
        {
            if (call.kind == engine::NullAudioBackend::Call::Kind::Play)
            {
                names.push_back(call.clip);
            }
        }
        return names;
    }

    // Declared before the host and therefore destroyed after it, so the backend outlives the scene
    // and its sources.
    engine::NullAudioBackend backend;
    engine::HeadlessHost host;
    engine::GameObject* object = nullptr;
    StartArea* hut = nullptr;
    engine::AudioSource* beep = nullptr;
    engine::AudioSource* crowd = nullptr;
};

TEST_F(StartAreaTest, StartSoundsWithEmptyListsOnlyShowTheHut)
{
    hut->SoundStartBeep = beep;
    hut->SourceStarting = crowd;
    hut->PlayStartSounds();
    EXPECT_TRUE(hut->IsVisible());
    // The beep source does hold a clip here, which shows that PlayStartSounds does not fall back
    // to it when the lists are empty.
    EXPECT_TRUE(PlayedClips().empty());
}

TEST_F(StartAreaTest, StartSoundsPlayACrowdAndATrainerClip)
{
    hut->SoundStartBeep = beep;
    hut->SourceStarting = crowd;
    hut->SoundClipsStartingCrowd = {Clip("cheer")};
    hut->SoundClipsStartingTrainers = {Clip("go")};
    hut->PlayStartSounds();
    // One entry per list leaves a single possible choice, so the names and their order are fixed.
    EXPECT_EQ(PlayedClips(), (std::vector<std::string>{"cheer", "go"}));
    EXPECT_EQ(crowd->GetClip()->Name(), "cheer");
    EXPECT_EQ(beep->GetClip()->Name(), "beep") << "the trainer clip plays once over the beep source";

    // Without the sources nothing plays and nothing fails.
    backend.ClearCalls();
    hut->SoundStartBeep = nullptr;
    hut->SourceStarting = nullptr;
    hut->PlayStartSounds();
    hut->PlayStartBeep();
    EXPECT_TRUE(PlayedClips().empty());
}

TEST_F(StartAreaTest, BeepRestarts)
{
    hut->SoundStartBeep = beep;
    hut->PlayStartBeep();
    hut->PlayStartBeep();
    EXPECT_EQ(PlayedClips(), (std::vector<std::string>{"beep", "beep"}));
    // Two Play calls but one playing voice: the second beep replaces the first instead of
    // overlapping it.
    EXPECT_EQ(backend.PlayingCount(), 1u);
}

} // namespace
} // namespace korveld
