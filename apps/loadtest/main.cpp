// korveld-loadtest: a bounded, seeded load test of the game server with many simulated players.
//
//     korveld-loadtest [--installation FILE] [--players N] [--seconds S] [--ramp S] [--seed N] [--prefix NAME]
//                      [--verbose]
//
// The players join over the ramp, play for the given time (registering their accounts on first use, browsing,
// creating and racing courses), then stop; the run prints requests per second and the duration figures per
// request name, and exits 1 when a call failed or ran into its time-out. The server comes from the installation
// settings (default: the user's, which korveld-server writes). Players keep their session files in a temporary
// folder, removed at the end.

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/null/HeadlessHost.h"
#include "engine/platform/Platform.h"
#include "game/core/InstallationSettings.h"
#include "game/testtools/LoadTestConsole.h"
#include "game/testtools/LoadTestReport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>

namespace
{
using namespace korveld;

void Usage()
{
    std::cout << "usage: korveld-loadtest [--installation FILE] [--players N] [--seconds S] [--ramp S] [--seed N]\n"
                 "                        [--prefix NAME] [--verbose]\n"
                 "  --installation FILE  installation settings naming the server (default: the user's)\n"
                 "  --players N          simulated players (default 100)\n"
                 "  --seconds S          length of the run after the ramp (default 300)\n"
                 "  --ramp S             seconds over which the players join (default 30)\n"
                 "  --seed N             seed of the players' behaviour (default 1)\n"
                 "  --prefix NAME        account name prefix: letters, digits, '-' (default loadtest)\n"
                 "  --verbose            every log line, not only errors\n";
}

/// Prints each distinct error once (every line with --verbose); the run's own output is the report.
class ConsoleSink final : public engine::ILogSink
{
public:
    explicit ConsoleSink(bool verbose) : mVerbose(verbose) {}
    void Write(engine::LogLevel level, std::string_view text) override
    {
        if (mVerbose || (level == engine::LogLevel::Error && mSeen.insert(std::string(text)).second))
        {
            std::cerr << engine::Log::Prefix(level) << text << "\n";
        }
    }

private:
    bool mVerbose;
    std::set<std::string> mSeen;
};

bool PlainName(const std::string& text)
{
    if (text.empty() || text.size() > 20)
    {
        return false;
    }
    for (char c : text)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
        {
            return false;
        }
    }
    return true;
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

/// Shortest frame of the run, seconds.
constexpr double FRAME_SECONDS = 0.005;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::string installation;
    int players = 100;
    double seconds = 300.0;
    double ramp = 30.0;
    unsigned long long seed = 1;
    std::string prefix = "loadtest";
    bool verbose = false;
    try
    {
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            const bool hasValue = i + 1 < argc;
            if (arg == "--installation" && hasValue)
            {
                installation = argv[++i];
            }
            else if (arg == "--players" && hasValue)
            {
                players = std::stoi(argv[++i]);
            }
            else if (arg == "--seconds" && hasValue)
            {
                seconds = std::stod(argv[++i]);
            }
            else if (arg == "--ramp" && hasValue)
            {
                ramp = std::stod(argv[++i]);
            }
            else if (arg == "--seed" && hasValue)
            {
                seed = std::stoull(argv[++i]);
            }
            else if (arg == "--prefix" && hasValue)
            {
                prefix = argv[++i];
            }
            else if (arg == "--verbose")
            {
                verbose = true;
            }
            else
            {
                Usage();
                return arg == "--help" || arg == "-h" ? 0 : 2;
            }
        }
    }
    catch (const std::exception&)
    {
        std::cerr << "korveld-loadtest: a number is not a number\n";
        return 2;
    }
    if (players < 1 || players > 10000 || !(seconds > 0.0) || seconds > 86400.0 || !(ramp >= 0.0) || ramp > 3600.0 ||
        !PlainName(prefix))
    {
        std::cerr << "korveld-loadtest: players 1-10000, seconds 0-86400, ramp 0-3600, prefix of letters, digits and "
                     "'-' (at most 20)\n";
        return 2;
    }

    char folderTemplate[] = "/tmp/korveld-loadtest-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr)
    {
        std::cerr << "korveld-loadtest: could not make a work folder\n";
        return 1;
    }
    const std::filesystem::path work = folderTemplate;
    // Read the user's installation settings before the process's platform points into the work folder.
    const InstallationSettings settings =
        installation.empty() ? InstallationSettings::LoadInstalled() : InstallationSettings::LoadFromFile(installation);
    if (settings.Servers.empty())
    {
        std::cerr << "korveld-loadtest: the installation settings name no server\n";
        return 1;
    }
    InstallationSettings::Install(settings);
    engine::Platform::Install(engine::Platform::CreateForTests(work / "platform"));
    (void)engine::Platform::Get().Folders().CreateAll();

    engine::Log::SetStderrEnabled(false);
    ConsoleSink sink(verbose);
    engine::Log::AddSink(sink);

    int result = 0;
    {
        engine::HeadlessHost host;
        auto http = std::make_shared<engine::HttpClient>();
        LoadTestUser::Setup setup;
        setup.Client.Http = http;
        setup.Client.Realtime = [&host] { return host.GetClock().NowSeconds(); };
        setup.Client.FocusedTime = [&host] { return host.GetTime().FocusedTimeAsDouble(); };
        setup.Client.UnixSeconds = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
        setup.Client.WallMilliseconds = [] { return static_cast<std::int64_t>(SteadySeconds() * 1000.0); };
        setup.Client.NetworkReachable = [] { return true; };
        setup.Client.Scheduler = &host.GetScheduler();
        setup.Client.AppVersion = settings.ApplicationVersion;
        setup.Server = settings.Servers.front();
        setup.WorkFolder = work;
        setup.Scheduler = &host.GetScheduler();

        StatsVisualizer display;
        NakamaLoadTests console(setup, seed, &display);
        console.InputUsername = prefix;
        console.InputUserCount = std::to_string(players);
        console.InputDuration = std::to_string(ramp);
        console.OnStartTest();
        console.OnSetUserCount();

        std::printf("korveld-loadtest: %d players joining over %.0f s, then %.0f s; load %s\n", players, ramp, seconds,
                    LoadAverage().c_str());
        const double start = SteadySeconds();
        double last = start;
        double measureStart = -1.0;
        std::size_t requestsBefore = 0;
        double nextLine = start + 10.0;
        const auto frame = [&] {
            // Frames of at least FRAME_SECONDS: the loop waits on the sockets, then sleeps out the rest, so it
            // neither spins a core nor hands the players steps too short to add up (their timers are floats).
            http->Poll(static_cast<int>(FRAME_SECONDS * 1000.0));
            const double rest = FRAME_SECONDS - (SteadySeconds() - last);
            if (rest > 0.0)
            {
                std::this_thread::sleep_for(std::chrono::duration<double>(rest));
            }
            const double now = SteadySeconds();
            const auto delta = static_cast<float>(now - last);
            last = now;
            host.Step(delta);
            console.Update(delta, host.GetClock().NowSeconds());
            if (now >= nextLine)
            {
                nextLine = now + 10.0;
                std::printf("  %5.0f s: %s players, %.0f%% busy, %d errors, %d time-outs\n", now - start,
                            console.CurrentUserCount.c_str(), console.SliderWorkload * 100.0f, console.Errors(),
                            console.Timeouts());
                std::fflush(stdout);
            }
            return now;
        };
        // The figures cover the time after the ramp, when every player is in.
        while (frame() - start < ramp)
        {
        }
        measureStart = SteadySeconds();
        requestsBefore = LoadTestReport::From(*display.Aggregator, 1.0).Requests;
        const std::string loadAtStart = LoadAverage();
        while (frame() - measureStart < seconds)
        {
        }
        const double measured = SteadySeconds() - measureStart;
        const LoadTestReport report = LoadTestReport::From(*display.Aggregator, SteadySeconds() - start);
        const std::string loadAtEnd = LoadAverage();
        console.OnStopTest();
        const double stopAt = SteadySeconds();
        while (console.SliderWorkload > 0.0f && frame() - stopAt < 30.0)
        {
        }

        std::printf("%s", report.Table().c_str());
        std::printf("requests after the ramp: %zu in %.1f s = %.1f per s (the table covers the ramp too)\n",
                    report.Requests - requestsBefore, measured,
                    static_cast<double>(report.Requests - requestsBefore) / measured);
        std::printf("actions %lld, errors %d, time-outs %d; load at start %s, at end %s\n",
                    static_cast<long long>(console.ActionsStarted()), console.Errors(), console.Timeouts(),
                    loadAtStart.c_str(), loadAtEnd.c_str());
        result = console.Errors() == 0 && console.Timeouts() == 0 ? 0 : 1;
    }
    engine::Log::RemoveSink(sink);
    engine::Platform::Reset();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return result;
}
