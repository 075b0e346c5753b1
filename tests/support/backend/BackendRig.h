#pragma once

#include "engine/async/Task.h"
#include "engine/net/HttpClient.h"
#include "engine/null/HeadlessHost.h"
#include "engine/prefs/CredentialStore.h"
#include "game/backend/NakamaV2Core.h"
#include "game/core/StateService.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::testing
{

/// What the game-server client tests stand on: a headless frame loop on a manual clock, a credential store and a
/// platform in a temporary folder, an application state, and a client environment whose clocks are the loop's
/// (time-outs and waits run on the manual clock, so no test depends on how fast the machine is) and whose network
/// switch and Unix time the test sets.
///
/// Frames advance the clock by `FrameSeconds`; between frames the rig waits on the HTTP sockets (never a sleep)
/// so real loopback transfers complete in few frames.
class BackendRig
{
public:
    /// Unix time the client sees at the start (2030-01-01); the server's tokens expire relative to its own clock.
    static constexpr std::int64_t START_UNIX_SECONDS = 1893456000;

    explicit BackendRig(std::string name);
    ~BackendRig();
    BackendRig(const BackendRig&) = delete;
    BackendRig& operator=(const BackendRig&) = delete;

    /// A client environment on the rig's clocks and switches (`seed` picks the first node).
    NakamaV2Core::Environment Environment(std::uint64_t seed = 1);
    /// A client on Environment(seed), initialised with `entry` (none: no entry) and the state.
    std::unique_ptr<NakamaV2Core> MakeCore(const ServerDB::ServerConfig* entry, std::uint64_t seed = 1);

    /// One frame: waits up to a few milliseconds for socket activity, then steps the loop.
    void Frame();
    /// Frames until `done` holds; false after `maxFrames`.
    bool PumpUntil(const std::function<bool()>& done, int maxFrames = 3000);
    /// Starts `task` on the loop and pumps until it returns; the result, or none after `maxFrames`.
    template <class T> std::optional<T> Run(engine::Task<T> task, int maxFrames = 3000)
    {
        auto result = std::make_shared<std::optional<T>>();
        Host.GetScheduler().Start(Capture(std::move(task), result));
        PumpUntil([&] { return result->has_value(); }, maxFrames);
        return *result;
    }

    /// A loopback port nothing listens on (connections are refused).
    static std::uint32_t UnusedPort();
    /// An entry of `hosts` at `port` with test keys.
    static ServerDB::ServerConfig Entry(std::vector<std::string> hosts, std::uint32_t port);

    engine::HeadlessHost Host;
    std::filesystem::path Root;
    std::unique_ptr<engine::CredentialStore> Credentials;
    std::unique_ptr<StateService> State;
    std::shared_ptr<engine::HttpClient> Http;
    /// The device's network switch as the client sees it.
    bool NetworkUp = true;
    /// The client's Unix time.
    std::int64_t UnixNow = START_UNIX_SECONDS;
    /// Clock step of one frame, seconds.
    double FrameSeconds = 0.05;
    /// How long one frame waits for socket activity, milliseconds. With the default a quiet frame takes a tenth of
    /// its clock step, so client time-outs pass ten times faster than real time.
    int PollMilliseconds = 5;
    /// Frames stepped so far.
    int Frames = 0;

private:
    template <class T> static engine::Task<void> Capture(engine::Task<T> task, std::shared_ptr<std::optional<T>> into)
    {
        into->emplace(co_await std::move(task));
    }
};

/// A loopback socket that accepts connections (the kernel completes them) and never answers: every request to it
/// runs into the client's time-out.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::uint32_t Port() const { return mPort; }

private:
    int mSocket = -1;
    std::uint32_t mPort = 0;
};

} // namespace korveld::testing
