/*
 * Checks the scene component that wraps the backend core: how it is found, that it passes calls on
 * to the core, and how it reacts to application events. Get searches the scenes and keeps what it
 * found in a static instance, which outlives a single test and therefore has to be reset around
 * each one. Pause, resume and quit reach the service through the platform's events for as long as
 * the component exists.
 */
#include "game/backend/NakamaV2Service.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "tests/support/backend/BackendRig.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;

class NakamaV2ServiceTest : public ::testing::Test
{
protected:
    NakamaV2ServiceTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        NakamaV2Service::ResetInstance();
        mScene = &mRig.Host.GetScenes().CreateScene("Menu");
    }
    // Runs before the members are destroyed, so the static instance is let go while the rig and
    // its scene still exist.
    ~NakamaV2ServiceTest() override { NakamaV2Service::ResetInstance(); }

    // The game object owns the component; the returned pointer is valid until that object is
    // destroyed.
    NakamaV2Service* AddService()
    {
        return mScene->CreateGameObject("NakamaV2Service")->AddComponent<NakamaV2Service>(mRig.Environment());
    }

    testing::BackendRig mRig;
    engine::Scene* mScene = nullptr;
};

TEST_F(NakamaV2ServiceTest, GetKeepsTheComponentItFoundAndSearchesAgainUntilThen)
{
    {
        LogCapture log;
        // A failed search is not remembered, which is why the service added below is found by the
        // next call.
        EXPECT_EQ(NakamaV2Service::Get(), nullptr);
        EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find Nakama Service"));
    }
    NakamaV2Service* service = AddService();
    EXPECT_EQ(NakamaV2Service::Get(), service);
    EXPECT_EQ(NakamaV2Service::Get(), service);
    // Found by its interface too, which is how the menu bootstrap looks for it.
    EXPECT_EQ(engine::FindFirst<IBackendService>(), service);
}

TEST_F(NakamaV2ServiceTest, ForwardsToItsCoreAndPassesPauseAndQuitOn)
{
    NakamaV2Service* service = AddService();
    const ServerDB::ServerConfig entry = testing::BackendRig::Entry({"127.0.0.1", "127.0.0.2"}, 9);
    service->Init(mRig.State.get(), &entry, {}, {}, {});
    EXPECT_TRUE(service->Core().IsInitialized());
    EXPECT_EQ(service->GetServerNode(), service->Core().GetServerNode());
    EXPECT_EQ(service->Core().ActiveServerConfig().Hostnames, entry.Hostnames);
    EXPECT_EQ(service->IsLoggedIn(), service->Core().IsLoggedIn());

    LogCapture log;
    auto& events = engine::Platform::Get().Events();
    events.SetPaused(true);
    EXPECT_EQ(service->IsLoggedIn(), service->Core().IsLoggedIn());
    events.SetPaused(false);
    events.RequestQuit();
    std::size_t pauses = 0;
    for (const auto& line : log.Lines())
    {
        pauses += line.text == "disconnecting due to application pause" ? 1 : 0;
    }
    // Of pause, resume and quit, just the pause may write this line.
    EXPECT_EQ(pauses, 1u);

    // A destroyed service no longer listens.
    engine::DestroyImmediate(service->GetGameObject());
    // The log still holds the line of the first pause and would fail the last check. From here on,
    // service points to a destroyed component.
    log.Clear();
    events.Reset();
    events.SetPaused(true);
    EXPECT_FALSE(log.Contains("application pause"));
}

} // namespace
} // namespace korveld
