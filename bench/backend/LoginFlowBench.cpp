// Login to the application configuration applied, on loopback against the local game server (its own process,
// so its work counts in the wall time only): the client's e-mail login, then the login controller's "appconfig"
// request with the statistics, and the reply applied to the application constants, the competition overview and
// the advert placements. A second benchmark runs the login controller's whole flow to its callback (statistics and
// caches, configuration, inventory, stored outfit, shop set-up). Frames step as the game's do, waiting on the
// sockets in between.
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/StandInStoreClient.h"
#include "game/backend/NakamaV2Core.h"
#include "game/backend/controllers/LoginControllerNakamaV1.h"
#include "game/backend/controllers/PlayerControllerNakamaV1.h"
#include "game/backend/controllers/PurchaseControllerNakama.h"
#include "game/core/StateService.h"
#include "tests/support/backend/ControllerRig.h"
#include "tests/support/server/ServerProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace
{
using namespace korveld;

constexpr const char* EMAIL = "bench@example.com";
constexpr const char* PASSWORD = "bench-password";

/// One server, one device (state, client, controllers) for all benchmarks of this file.
class LoginBench
{
public:
    LoginBench()
    {
        engine::Log::SetStderrEnabled(false);
        mServer = std::make_unique<test::ServerProcess>();
        if (!mServer->IsRunning())
        {
            return;
        }
        mRig = std::make_unique<testing::ControllerRig>("loginbench");
        mRig->Backend.FrameSeconds = 0.001;
        mRig->Backend.UnixNow =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        mEntry.Description = "bench";
        mEntry.Hostnames = {"127.0.0.1"};
        mEntry.Port = static_cast<std::uint32_t>(mServer->Port());
        mEntry.ServerKey = mServer->ServerKey();
        mRig->Servers->ServerConfigs = {mEntry};
        mCore = std::make_unique<NakamaV2Core>(mRig->Backend.Environment());
        mCore->Init(mRig->Backend.State.get(), &mEntry, {}, {}, {});
        mRig->Registry().Init(nullptr, mCore.get(), mRig->Backend.State.get(), mRig->Config);
        mRig->Add(std::make_unique<PlayerControllerNakamaV1>(&mRig->Backend.Host.GetScheduler()));
        mLogin = mRig->Add(std::make_unique<LoginControllerNakamaV1>(mRig->Environment()));
        mRig->Add(std::make_unique<PurchaseControllerNakama>(&mStore));
        auto registered = mRig->Run(mCore->RegisterEmailPassword(EMAIL, PASSWORD, "bench"), 100000);
        mReady = registered && registered->Success();
    }
    ~LoginBench()
    {
        ControllerManager::Reset();
        mCore.reset();
        mRig.reset();
        mServer.reset();
    }

    bool Ready() const { return mReady; }

    /// The e-mail login and the configuration applied; false when either failed.
    bool LoginAndConfiguration()
    {
        mCore->Logout();
        auto login = mRig->Run(mCore->LoginEmailPassword(EMAIL, PASSWORD), 100000);
        if (!login || !login->Success())
        {
            return false;
        }
        auto config = mRig->Run(mLogin->GetAppConfig(), 100000);
        return config && config->Success();
    }

    /// The login controller's whole login to its callback.
    bool FullLogin()
    {
        mCore->Logout();
        std::optional<bool> answer;
        mLogin->Login(EMAIL, PASSWORD, [&](bool ok, const std::string&) { answer = ok; });
        mRig->PumpUntil([&] { return answer.has_value(); }, 100000);
        return answer.value_or(false);
    }

private:
    std::unique_ptr<test::ServerProcess> mServer;
    std::unique_ptr<testing::ControllerRig> mRig;
    engine::StandInStoreClient mStore;
    ServerDB::ServerConfig mEntry;
    std::unique_ptr<NakamaV2Core> mCore;
    LoginControllerNakamaV1* mLogin = nullptr;
    bool mReady = false;
};

LoginBench& Bench()
{
    static LoginBench bench;
    return bench;
}

void BM_LoginToAppConfigApplied(benchmark::State& state)
{
    if (!Bench().Ready())
    {
        state.SkipWithError("local game server not available");
        return;
    }
    for (auto _ : state)
    {
        if (!Bench().LoginAndConfiguration())
        {
            state.SkipWithError("login or configuration failed");
            return;
        }
    }
}
BENCHMARK(BM_LoginToAppConfigApplied)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30)->Repetitions(5);

void BM_LoginControllerWholeLogin(benchmark::State& state)
{
    if (!Bench().Ready())
    {
        state.SkipWithError("local game server not available");
        return;
    }
    for (auto _ : state)
    {
        if (!Bench().FullLogin())
        {
            state.SkipWithError("login failed");
            return;
        }
    }
}
BENCHMARK(BM_LoginControllerWholeLogin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30)->Repetitions(5);

} // namespace
