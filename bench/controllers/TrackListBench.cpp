// A course list of 100 courses with their listing data from the local game server to the controller's state:
// "track_getlist" for the player's own courses, then "track_getlistdata" for all 100 positions, through the real
// game-server client on loopback, the frame loop stepping between polls as the game's does. The server runs in its
// own process; the figure is the wall time until the list and every record are in place. Target: 100 ms.
#include "engine/core/Log.h"
#include "game/backend/NakamaV2Core.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/StateService.h"
#include "tests/support/backend/BackendRig.h"
#include "tests/support/server/GameClient.h"
#include "tests/support/server/ServerProcess.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace
{

using korveld::BackendReply;
using korveld::NakamaV2Core;
using korveld::TrackFilter;
using korveld::TrackRaceType;
using korveld::TracksControllerNakamaV1;

constexpr int COURSES = 100;

/// One server holding 100 courses of one player, that player logged in, and the controller on the client.
class Rig
{
public:
    Rig() : mRig("bench-track-list")
    {
        korveld::engine::Log::SetStderrEnabled(false);
        mRig.FrameSeconds = 0.001;
        if (!mServer.IsRunning())
        {
            mError = "the local game server did not start";
            return;
        }
        mRig.UnixNow =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        mEntry = korveld::testing::BackendRig::Entry({"127.0.0.1"}, static_cast<std::uint32_t>(mServer.Port()));
        mEntry.ServerKey = mServer.ServerKey();
        mEntry.HttpKey = mServer.HttpKey();
        mCore = std::make_unique<NakamaV2Core>(mRig.Environment());
        mCore->Init(mRig.State.get(), &mEntry, [](const std::string&) {}, {}, {});
        auto registered = mRig.Run(mCore->RegisterEmailPassword("bench@example.com", "bench-password", "bench"));
        if (!registered || !registered->Success())
        {
            mError = "could not register";
            return;
        }
        for (int i = 0; i < COURSES; ++i)
        {
            const nlohmann::json payload = {{"trackid", ""},
                                            {"areaid", "0"},
                                            {"userid", mRig.State->PlayerState.PlayerId.value_or("")},
                                            {"racetype", "0"},
                                            {"name", "Bench Run " + std::to_string(i)},
                                            {"description", ""},
                                            {"version", "1"},
                                            {"flags", "0"},
                                            {"data", korveld::test::GameClient::TestCourse()}};
            auto saved = mRig.Run(mCore->CallRpcAsync("track_update", payload.dump()));
            if (!saved || !saved->Success())
            {
                mError = "could not save course " + std::to_string(i);
                return;
            }
        }
        mController = std::make_unique<TracksControllerNakamaV1>(&mRig.Host.GetScheduler());
        mController->Init(mCore.get(), mRig.State.get());
    }

    const std::string& Error() const { return mError; }

    /// The list and every listing record; false when a step failed.
    bool Load()
    {
        std::optional<bool> listed;
        mController->UpdateTrackList(0, TrackFilter::Own, TrackRaceType::Downhill, "",
                                     [&](bool ok, const std::string&) { listed = ok; });
        mRig.PumpUntil([&] { return listed.has_value(); }, 100000);
        if (!listed.value_or(false) || mController->GetTrackList().Count() != COURSES)
        {
            return false;
        }
        std::optional<bool> fetched;
        mController->GetTracks(0, COURSES, [&](bool ok, const std::string&) { fetched = ok; });
        mRig.PumpUntil([&] { return fetched.has_value(); }, 100000);
        return fetched.value_or(false) && mController->GetTrackList().Data.back().TrackData != nullptr;
    }

private:
    korveld::test::ServerProcess mServer;
    korveld::testing::BackendRig mRig;
    korveld::ServerDB::ServerConfig mEntry;
    std::unique_ptr<NakamaV2Core> mCore;
    std::unique_ptr<TracksControllerNakamaV1> mController;
    std::string mError;
};

void BM_TrackListOf100WithListingData(benchmark::State& state)
{
    static Rig rig;
    if (!rig.Error().empty())
    {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    for (auto _ : state)
    {
        if (!rig.Load())
        {
            state.SkipWithError("the list did not load");
            return;
        }
    }
}
BENCHMARK(BM_TrackListOf100WithListingData)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
