/*
 * Builds the surroundings of a game-server client and drives them frame by frame. The constructor
 * sets up folder, platform, credentials, state and HTTP client; Environment ties a client to them,
 * and MakeCore initialises one. Pumping then alternates socket polling with loop steps until a
 * condition holds. Clients keep pointers into the rig, so they must be destroyed before it.
 */
#include "tests/support/backend/BackendRig.h"

#include "engine/platform/Platform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace korveld::testing
{

namespace
{
/// Binds a loopback TCP socket to a free port; answers the socket and its port.
std::pair<int, std::uint32_t> BindLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        throw std::runtime_error("could not bind a loopback socket");
    }
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return {fd, ntohs(address.sin_port)};
}
} // namespace

BackendRig::BackendRig(std::string name)
    : Root(std::filesystem::temp_directory_path() / ("korveld-backend-" + std::to_string(::getpid()) + "-" + name))
{
    // Clears what an earlier run with the same process id and name may have left, so each rig
    // starts from an empty folder.
    std::filesystem::remove_all(Root);
    std::filesystem::create_directories(Root);
    engine::Platform::Install(engine::Platform::CreateForTests(Root / "platform"));
    (void)engine::Platform::Get().Folders().CreateAll();
    Credentials = std::make_unique<engine::CredentialStore>(Root / "credentials");
    (void)Credentials->Load();
    State = std::make_unique<StateService>();
    Http = std::make_shared<engine::HttpClient>();
}

BackendRig::~BackendRig()
{
    // Released by hand because members would otherwise be destroyed after this body, when the
    // platform is already reset.
    Http.reset();
    State.reset();
    engine::Platform::Reset();
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(Root, ec);
}

NakamaV2Core::Environment BackendRig::Environment(std::uint64_t seed)
{
    NakamaV2Core::Environment env;
    env.Credentials = Credentials.get();
    env.Http = Http;
    env.Realtime = [this] { return Host.GetClock().NowSeconds(); };
    env.FocusedTime = [this] { return Host.GetTime().FocusedTimeAsDouble(); };
    // Captures the rig, not the value, so a test can change UnixNow or NetworkUp while a client is
    // running.
    env.UnixSeconds = [this] { return UnixNow; };
    // Derived from the loop's clock, not from UnixNow: 1.5 s on the clock gives 1500.
    env.WallMilliseconds = [this] { return static_cast<std::int64_t>(Host.GetClock().NowSeconds() * 1000.0); };
    env.NetworkReachable = [this] { return NetworkUp; };
    env.Scheduler = &Host.GetScheduler();
    env.NodeSeed = seed;
    env.AppVersion = "2.0.118";
    return env;
}

std::unique_ptr<NakamaV2Core> BackendRig::MakeCore(const ServerDB::ServerConfig* entry, std::uint64_t seed)
{
    auto core = std::make_unique<NakamaV2Core>(Environment(seed));
    core->Init(State.get(), entry, {}, {}, {});
    return core;
}

void BackendRig::Frame()
{
    // Polling comes first, so whatever the sockets deliver is there for the loop step of the same
    // frame.
    Http->Poll(PollMilliseconds);
    Host.Step(FrameSeconds);
    ++Frames;
}

bool BackendRig::PumpUntil(const std::function<bool()>& done, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i)
    {
        if (done())
        {
            return true;
        }
        Frame();
    }
    // Checks once more because the last frame may have met the condition; with maxFrames 0 this is
    // the only check. At the default 0.05 s step, 3000 frames cover 150 s of client time.
    return done();
}

std::uint32_t BackendRig::UnusedPort()
{
    auto [fd, port] = BindLoopback();
    ::close(fd);
    // The socket was bound but never put into listening state, and is closed before the port is
    // handed out.
    return port;
}

ServerDB::ServerConfig BackendRig::Entry(std::vector<std::string> hosts, std::uint32_t port)
{
    ServerDB::ServerConfig entry;
    entry.Description = "test";
    entry.Hostnames = std::move(hosts);
    entry.Port = port;
    entry.ServerKey = "test-server-key";
    entry.HttpKey = "test-http-key";
    return entry;
}

SilentListener::SilentListener()
{
    // If binding throws, the constructor does not complete and the destructor does not run.
    auto [fd, port] = BindLoopback();
    mSocket = fd;
    mPort = port;
    ::listen(mSocket, 16);
}

SilentListener::~SilentListener()
{
    if (mSocket >= 0)
    {
        ::close(mSocket);
    }
}

} // namespace korveld::testing
