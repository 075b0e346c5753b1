// The game as a player meets it: a local game server on an ephemeral port, the real game executable off screen
// with its own user folders, played by scripts with keyboard and mouse input aimed at the screens. Each script
// keeps a picture of every screen on the way in build/<preset>/artifacts/e2e.

#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korveld
{
namespace
{

namespace fs = std::filesystem;

/// Longest a scripted game run may take before it counts as hung.
constexpr auto GAME_TIMEOUT = std::chrono::minutes(20);

fs::path ArtifactFolder()
{
    const char* env = std::getenv("KORVELD_ARTIFACT_DIR");
    fs::path folder =
        (env != nullptr && *env != '\0') ? fs::path(env) : fs::temp_directory_path() / "korveld-artifacts";
    folder /= "e2e";
    fs::create_directories(folder);
    return folder;
}

/// One player's machine: user folders of its own, holding the installation settings the server wrote.
class PlayerHome
{
public:
    explicit PlayerHome(const test::ServerProcess& server)
    {
        char pattern[] = "/tmp/korveld-e2e-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        mRoot = made != nullptr ? fs::path(made) : fs::temp_directory_path() / "korveld-e2e";
        fs::create_directories(mRoot / "config" / "korveld");
        fs::copy_file(server.InstallationFile(), mRoot / "config" / "korveld" / "installation.json",
                      fs::copy_options::overwrite_existing);
    }
    ~PlayerHome()
    {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    PlayerHome(const PlayerHome&) = delete;
    PlayerHome& operator=(const PlayerHome&) = delete;

    const fs::path& Root() const { return mRoot; }

    /// Runs the game off screen with `script`; answers its exit code (-1 when it hung or could not start) and
    /// leaves its output in `log` and in the artifact folder.
    int Play(const std::string& script, std::string& log) const
    {
        const fs::path scriptFile = fs::path(KORVELD_SOURCE_DIR) / "tests/e2e/scripts" / script;
        const fs::path logFile = mRoot / (script + ".log");
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text = *entry;
            if (text.rfind("XDG_", 0) != 0 && text.rfind("HOME=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0 &&
                text.rfind("WAYLAND_DISPLAY=", 0) != 0)
            {
                environment.push_back(text);
            }
        }
        environment.push_back("HOME=" + mRoot.string());
        environment.push_back("XDG_CONFIG_HOME=" + (mRoot / "config").string());
        environment.push_back("XDG_DATA_HOME=" + (mRoot / "data").string());
        environment.push_back("XDG_CACHE_HOME=" + (mRoot / "cache").string());
        environment.push_back("XDG_STATE_HOME=" + (mRoot / "state").string());
        environment.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        std::vector<std::string> arguments = {KORVELD_GAME_EXE, "--offscreen", "--script", scriptFile.string(),
                                              "--artifacts", ArtifactFolder().string()};
        std::vector<char*> argv;
        for (std::string& text : arguments)
            argv.push_back(text.data());
        argv.push_back(nullptr);

        const int logFd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The game dies with the test: a killed test leaves no game behind.
        const pid_t pid = test::SpawnTiedChild(argv.data(), envp.data(), logFd, logFd);
        if (logFd >= 0)
            close(logFd);
        int code = -1;
        if (pid > 0)
        {
            auto exited = std::async(std::launch::async,
                                     [pid]
                                     {
                                         int status = 0;
                                         waitpid(pid, &status, 0);
                                         return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                                     });
            if (exited.wait_for(GAME_TIMEOUT) != std::future_status::ready)
                kill(pid, SIGKILL);
            code = exited.get();
        }
        std::ifstream in(logFile);
        std::stringstream text;
        text << in.rdbuf();
        log = text.str();
        // The game's output stays beside its pictures, for a look after the test.
        std::ofstream(ArtifactFolder() / (script + ".log")) << log;
        return code;
    }

private:
    fs::path mRoot;
};

/// The last lines of a game's output, for a failure message.
std::string Tail(const std::string& log, std::size_t lines = 60)
{
    std::size_t at = log.size();
    for (std::size_t n = 0; n < lines && at > 0; ++n)
        at = log.rfind('\n', at - 1);
    return at == std::string::npos ? log : log.substr(at);
}

/// A server for one end-to-end road, each request in its log for a failure's message.
test::ServerProcess::Options LoggingServer()
{
    test::ServerProcess::Options options;
    options.ExtraConfig = {{"log_requests", true}};
    return options;
}

/// Plays `script` in the player's home; a failure names the game's and the server's last lines.
testing::AssertionResult Played(const PlayerHome& home, const test::ServerProcess& server, const std::string& script)
{
    std::string log;
    const int code = home.Play(script, log);
    if (code == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << script << " ended with " << code << ":\n"
                                       << Tail(log) << "\nthe server's last lines:\n"
                                       << Tail(server.Log(), 30);
}

TEST(EndToEnd, FirstStartThenSecondStartOfOnePlayer)
{
    test::ServerProcess server(LoggingServer());
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    PlayerHome home(server);
    ASSERT_TRUE(Played(home, server, "first_start.script"));
    EXPECT_TRUE(Played(home, server, "second_start.script"));
}

/// Opens the address confirmation link of the newest confirmation mail the server recorded for `email`, as the
/// player does from the mail program; answers what went wrong, or nothing.
std::string OpenConfirmationLink(const test::ServerProcess& server, const std::string& email)
{
    const test::HttpResult outbox = server.Get("/test/mail?email=" + email);
    if (outbox.Status != 200 || !outbox.Json.contains("mails"))
        return "the mail outbox did not answer: " + std::to_string(outbox.Status) + " " + outbox.Body;
    std::string link;
    for (const auto& mail : outbox.Json["mails"])
    {
        if (mail.value("kind", "") == "verify")
            link = mail.value("link", "");
    }
    // The link names the server's public address; the path and its token are what the server reads.
    const std::size_t path = link.find("/account/verify?");
    if (path == std::string::npos)
        return "no confirmation mail for " + email + " in " + outbox.Body;
    const test::HttpResult opened = server.Get(link.substr(path));
    if (opened.Status != 200)
        return "the confirmation link answered " + std::to_string(opened.Status) + ": " + opened.Body;
    return "";
}

TEST(EndToEnd, ACourseBuiltInTheEditorIsSavedPublishedAndRaced)
{
    test::ServerProcess server(LoggingServer());
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    PlayerHome home(server);
    // Only a confirmed account builds courses: the player registers, confirms the address from the mail, and the
    // game learns it when the remembered account logs in on the next start.
    ASSERT_TRUE(Played(home, server, "editor_register.script"));
    ASSERT_EQ(OpenConfirmationLink(server, "e2e.builder@example.org"), "");
    EXPECT_TRUE(Played(home, server, "editor_course.script"));
}

TEST(EndToEnd, AStartWhileTheServerIsDownSaysSoAndTheNextStartRegistersOnceItIsBack)
{
    test::ServerProcess server(LoggingServer());
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    PlayerHome home(server);
    server.Stop();
    ASSERT_TRUE(Played(home, server, "server_down.script"));
    // Back on the address the player's installation settings name.
    ASSERT_TRUE(server.Start()) << server.Log();
    EXPECT_TRUE(Played(home, server, "server_back.script"));
}

} // namespace
} // namespace korveld
