// Start-up figures of the game as a player meets them: scripts/play.sh run as the README says, against the local
// game server it starts, with the game off screen and a script in place of the player. Two figures:
//   - from play.sh's start (once its build check is done) to the start page (the welcome popup over the login
//     page, ready for a click);
//   - from the main screen (settled, ready for a click) to the race start page of the sample downhill (the course
//     loaded and shown, its start button ready).
// Build the release preset first, so play.sh finds nothing to build; the first figure counts from the line play.sh
// writes once its set-up and build check are done (the whole command's time is the counter "from_command_s"). Every
// run has user folders of its own, so it is a player's first start on a fresh local server. The times are taken
// as the game's output arrives: the script writes a "script mark" line at each point.

#include "tests/support/server/ServerProcess.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korveld
{
namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The port of the local game server play.sh starts.
constexpr std::uint16_t LOCAL_SERVER_PORT = 7350;
/// Longest one scripted run may take.
constexpr auto RUN_TIMEOUT = std::chrono::minutes(3);
constexpr const char* MARK_PREFIX = "[info] script mark: ";
/// What play.sh says once its set-up and build check are done, just before it starts the server.
constexpr const char* AFTER_BUILD_LINE = "korveld: starting the local game server";
constexpr const char* AFTER_BUILD_MARK = "after-build";

constexpr const char* START_PAGE_SCRIPT = R"(wait-for "MenuCanvas/Popups/Welcome Popup/Panel/Column/Buttons/Register" 3600
mark start-page
quit
)";

// Registered as a new player, as on the end-to-end road; the main screen takes clicks once its camera has moved.
constexpr const char* RACE_START_SCRIPT = R"(wait-log "menumanager initialized" 3600
wait-for "MenuCanvas/Popups/Welcome Popup/Panel/Column/Buttons/Register" 3600
frames 20
click "MenuCanvas/Popups/Welcome Popup/Panel/Column/Buttons/Register"
wait-for "MenuCanvas/Popups/Register Popup/Panel/Column/Email" 900
click "MenuCanvas/Popups/Register Popup/Panel/Column/Username Row/Username"
type "benchskier"
click "MenuCanvas/Popups/Register Popup/Panel/Column/Email"
type "bench.skier@example.org"
click "MenuCanvas/Popups/Register Popup/Panel/Column/Password"
type "powder-line-42"
click "MenuCanvas/Popups/Register Popup/Panel/Column/Terms"
click "MenuCanvas/Popups/Register Popup/Panel/Column/Privacy"
click "MenuCanvas/Popups/Register Popup/Panel/Column/Buttons/Register" 900
wait-for "MenuCanvas/Popups/DialogPopup/Window/Column/Buttons/Option" 1800
click "MenuCanvas/Popups/DialogPopup/Window/Column/Buttons/Option"
wait-for "MenuCanvas/Popups/ErrorMessagePopup/Window/Column/Buttons/Ok" 1800
frames 30
click "MenuCanvas/Popups/ErrorMessagePopup/Window/Column/Buttons/Ok"
wait-for "MenuCanvas/Pages/Main Screen/Ways/Tracks" 1800
frames 40
mark main-screen
click "MenuCanvas/Pages/Main Screen/Ways/Tracks"
wait-for "MenuCanvas/Pages/Tracks/DetailPanel/Column/Actions/RaceButton" 1800
click "MenuCanvas/Pages/Tracks/DetailPanel/Column/Actions/RaceButton"
wait-for "MenuCanvas/Pages/RaceMenuStart/Buttons/Start" 3600
mark race-start
quit
)";

/// Whether something answers on the local server's port.
bool LocalServerAnswers()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(LOCAL_SERVER_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

/// One scripted run of play.sh: when each mark arrived, counted from the command's start.
struct Run
{
    std::map<std::string, double> MarkSeconds;
    int ExitCode = -1;
    /// The last lines of the output, for an error message.
    std::deque<std::string> Tail;

    std::string TailText() const
    {
        std::string text;
        for (const std::string& line : Tail)
            text += line + "\n";
        return text;
    }
};

Run PlayScript(const std::string& script)
{
    Run run;
    char pattern[] = "/tmp/korveld-playbench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr)
        return run;
    const fs::path home(made);
    for (const char* folder : {"config", "data", "cache", "state"})
        fs::create_directories(home / folder);
    const fs::path scriptFile = home / "road.script";
    std::ofstream(scriptFile) << script;

    // env(1) sets the run's own folders and drops the display over this process's environment.
    std::vector<std::string> arguments = {"/usr/bin/env",
                                          "-u",
                                          "DISPLAY",
                                          "-u",
                                          "WAYLAND_DISPLAY",
                                          "HOME=" + home.string(),
                                          "XDG_CONFIG_HOME=" + (home / "config").string(),
                                          "XDG_DATA_HOME=" + (home / "data").string(),
                                          "XDG_CACHE_HOME=" + (home / "cache").string(),
                                          "XDG_STATE_HOME=" + (home / "state").string(),
                                          "XDG_RUNTIME_DIR=" + home.string(),
                                          "SDL_AUDIODRIVER=dummy",
                                          "/bin/bash",
                                          std::string(KORVELD_SOURCE_DIR) + "/scripts/play.sh",
                                          "--offscreen",
                                          "--script",
                                          scriptFile.string()};
    std::vector<char*> argv;
    for (std::string& text : arguments)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = test::SpawnTiedChild(argv.data(), environ, pipeFds[1], pipeFds[1]);
    close(pipeFds[1]);
    // The game's log goes to an unbuffered stderr, so each line is timed as it is written.
    std::string pending;
    char buffer[4096];
    bool open = pid > 0;
    while (open && Clock::now() - start < RUN_TIMEOUT)
    {
        pollfd waiting{pipeFds[0], POLLIN, 0};
        if (poll(&waiting, 1, 1000) <= 0)
            continue;
        const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0)
        {
            open = false;
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
        {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind(MARK_PREFIX, 0) == 0)
                run.MarkSeconds.emplace(line.substr(std::string(MARK_PREFIX).size()), seconds);
            else if (line.rfind(AFTER_BUILD_LINE, 0) == 0)
                run.MarkSeconds.emplace(AFTER_BUILD_MARK, seconds);
            run.Tail.push_back(line);
            if (run.Tail.size() > 30)
                run.Tail.pop_front();
        }
    }
    close(pipeFds[0]);
    if (pid > 0)
    {
        if (open)
            kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return run;
}

/// Plays `script` once per iteration and reports the time from mark `from` to mark `to`; the counter
/// "from_command_s" holds the time from the command's start to `to`.
void TimeRoad(benchmark::State& state, const char* script, const std::string& from, const std::string& to)
{
    double fromCommand = 0.0;
    for (auto _ : state)
    {
        if (LocalServerAnswers())
        {
            state.SkipWithError("a game server already answers on port 7350; stop it, so each run starts its own");
            break;
        }
        const Run run = PlayScript(script);
        const auto end = run.MarkSeconds.find(to);
        const auto begin = run.MarkSeconds.find(from);
        if (run.ExitCode != 0 || end == run.MarkSeconds.end() || begin == run.MarkSeconds.end())
        {
            state.SkipWithError(("the scripted run failed:\n" + run.TailText()).c_str());
            break;
        }
        state.SetIterationTime(end->second - begin->second);
        fromCommand += end->second;
    }
    state.counters["from_command_s"] = benchmark::Counter(fromCommand, benchmark::Counter::kAvgIterations);
}

void BM_PlayShToStartPage(benchmark::State& state)
{
    TimeRoad(state, START_PAGE_SCRIPT, AFTER_BUILD_MARK, "start-page");
}
void BM_MainScreenToRaceStart(benchmark::State& state)
{
    TimeRoad(state, RACE_START_SCRIPT, "main-screen", "race-start");
}

BENCHMARK(BM_PlayShToStartPage)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainScreenToRaceStart)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korveld
