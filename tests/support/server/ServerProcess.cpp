/*
 * Runs the server executable as a child process and talks to it over HTTP on the loopback address.
 * The constructor prepares a temporary folder and the configuration, Start spawns the child and
 * reads its stdout until a port appears, and the request methods go through Send to that port. A
 * positive mPid marks a running child and guards Start, Stop and Kill. mPort outlives a stop, so
 * that a restart can ask for the same address. Keys are read from the configuration file on every
 * use and not kept in memory.
 */
#include "tests/support/server/ServerProcess.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <poll.h>
#include <sys/prctl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves the declaration of environ to the program; Start copies the test's environment from
// it.
extern char** environ;

namespace korveld::test
{

namespace
{

// Budget for the whole wait in Start, not for a single read: each poll gets only what is left of
// it.
constexpr int START_TIMEOUT_MS = 60000;
// How long Reap waits for the process to exit before it sends SIGKILL.
constexpr int STOP_TIMEOUT_MS = 15000;

// Creates a folder of its own for each server. An empty path means failure, and the destructor
// checks for it before deleting.
std::filesystem::path MakeTempRoot()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korveld-server-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
    {
        return {};
    }
    return std::filesystem::path(buffer.data());
}

// Encodes three bytes as four characters of six bits each, with '=' filling up the last group.
// "Man" gives the values 19, 22, 5 and 46, so "TWFu".
std::string Base64(const std::string& text)
{
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for texts shorter than two
    // bytes.
    for (; i + 2 < text.size(); i += 3)
    {
        const unsigned v = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8) |
                           static_cast<unsigned char>(text[i + 2]);
        out += {ALPHABET[(v >> 18) & 63], ALPHABET[(v >> 12) & 63], ALPHABET[(v >> 6) & 63], ALPHABET[v & 63]};
    }
    // One leftover byte gives two characters and "==", two give three characters and "=". A lone
    // ":" (0x3A) gives the values 14 and 32, so "Og==".
    if (i < text.size())
    {
        unsigned v = static_cast<unsigned char>(text[i]) << 16;
        if (i + 1 < text.size())
        {
            v |= static_cast<unsigned char>(text[i + 1]) << 8;
        }
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += i + 1 < text.size() ? ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Percent-encodes every byte but letters, digits and "-._~": a blank (0x20) becomes "%20". The
// bytes are taken as unsigned because isalnum and the DIGITS index need non-negative values.
std::string QueryEncode(const std::string& text)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~')
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            out += {'%', DIGITS[c >> 4], DIGITS[c & 15]};
        }
    }
    return out;
}

// A file that is missing or can't be opened reads as empty text, which the JSON callers then see
// as a discarded value.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ServerProcess::ServerProcess() : ServerProcess(Options{}) {}

ServerProcess::ServerProcess(Options options) : mOptions(std::move(options))
{
    mRoot = MakeTempRoot();
    mLogFile = mRoot / "server.log";
    if (mOptions.ShareWith != nullptr)
    {
        // The shared files lie in the other server's folder, which its destructor deletes, so that
        // object must outlive this one. The root folder and the log stay separate.
        mConfigFile = mOptions.ShareWith->mConfigFile;
        mDataFile = mOptions.ShareWith->mDataFile;
        mInstallationFile = mOptions.ShareWith->mInstallationFile;
    }
    else
    {
        mConfigFile = mRoot / "server.json";
        mDataFile = mRoot / "data" / "server.sqlite";
        mInstallationFile = mRoot / "config" / "korveld" / "installation.json";
        nlohmann::json config = {
            {"address", "127.0.0.1"},
            {"port", 0},
            {"data", mDataFile.string()},
            {"installation_settings", mInstallationFile.string()},
            {"bcrypt_cost", mOptions.BcryptCost},
            {"threads", mOptions.Threads},
        };
        // Runs after the defaults, so an extra key replaces a generated one of the same name, such
        // as "threads". Whole top-level values are replaced, not merged deeper.
        for (auto it = mOptions.ExtraConfig.begin(); it != mOptions.ExtraConfig.end(); ++it)
        {
            config[it.key()] = it.value();
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Start spawns the reader.
        std::ofstream(mConfigFile) << config.dump(2);
    }
    if (mOptions.StartNow)
    {
        // The result is dropped: after a failed start the object still exists, with IsRunning()
        // false.
        Start();
    }
}

ServerProcess::~ServerProcess()
{
    // The process must be gone before its folder is deleted, or it could still write there. The
    // error_code overload below keeps remove_all from throwing file system errors out of the
    // destructor.
    Stop();
    std::error_code ignored;
    if (!mRoot.empty())
    {
        std::filesystem::remove_all(mRoot, ignored);
    }
}

bool ServerProcess::Start()
{
    if (mPid > 0)
    {
        return true;
    }
    // Started again, the server answers where it did before: the installation settings it wrote on its first start
    // name that address.
    if (mPort > 0 && mOptions.ShareWith == nullptr)
    {
        // A node that shares its configuration skips this step: the file belongs to the other
        // server, and a fixed port there would apply to both.
        std::ifstream in(mConfigFile);
        nlohmann::json config = nlohmann::json::parse(in, nullptr, false);
        in.close();
        if (config.is_object())
        {
            config["port"] = mPort;
            std::ofstream(mConfigFile) << config.dump(2);
        }
    }
    int pipeFds[2];
    // Close-on-exec keeps these descriptors out of the started program; only the copy that dup2
    // makes on stdout survives there.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        return false;
    }
    // The server sees only folders inside the test's root: its defaults never reach the real user folders.
    std::vector<std::string> environment;
    // The old entries are dropped rather than just followed by new ones, since a name listed twice
    // may resolve to the first. rfind(prefix, 0) == 0 means "starts with".
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        if (text.rfind("XDG_", 0) != 0 && text.rfind("HOME=", 0) != 0)
        {
            environment.push_back(text);
        }
    }
    environment.push_back("HOME=" + mRoot.string());
    environment.push_back("XDG_CONFIG_HOME=" + (mRoot / "config").string());
    environment.push_back("XDG_DATA_HOME=" + (mRoot / "data").string());
    environment.push_back("XDG_CACHE_HOME=" + (mRoot / "cache").string());
    // Built only once `environment` is complete: a later push_back could move the strings and
    // leave these pointers dangling.
    std::vector<char*> envp;
    for (std::string& text : environment)
    {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    std::string exe = KORVELD_SERVER_EXE;
    std::string configArg = "--config";
    std::string configPath = mConfigFile.string();
    std::string testArg = "--test-mode";
    std::vector<char*> argv = {exe.data(), configArg.data(), configPath.data()};
    if (mOptions.TestMode)
    {
        argv.push_back(testArg.data());
    }
    argv.push_back(nullptr);

    // Taken before the spawn, so that both the time limit and StartSeconds include creating the
    // process.
    const auto started = std::chrono::steady_clock::now();
    // Append mode keeps the log of earlier starts and lets the messages this class writes itself
    // land behind the server's.
    const int logFd = open(mLogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t pid = SpawnTiedChild(argv.data(), envp.data(), pipeFds[1], logFd);
    if (logFd >= 0)
    {
        close(logFd);
    }
    // The parent has to give up its write end. Otherwise read would never report end of file when
    // the server exits early, and Start would sit out the full time limit.
    close(pipeFds[1]);
    // Only a failed fork shows up here. If execve fails, the child exits with 127 and the loop
    // below sees the end of the pipe.
    if (pid < 0)
    {
        close(pipeFds[0]);
        std::ofstream(mLogFile, std::ios::app) << "could not start " << exe << ": " << std::strerror(errno) << "\n";
        return false;
    }
    // Set before the wait, because the Kill on the failure path needs it.
    mPid = pid;

    // Read stdout until the server names its address; give up when it exits or the time runs out.
    std::string output;
    bool ready = false;
    while (!ready)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   started);
        // After 1500 ms, for example, the next poll may take 58500 ms.
        const int left = START_TIMEOUT_MS - static_cast<int>(elapsed.count());
        if (left <= 0)
        {
            break;
        }
        pollfd watch{pipeFds[0], POLLIN, 0};
        // Zero is a time-out and a negative value an error; both end the wait.
        if (poll(&watch, 1, left) <= 0)
        {
            break;
        }
        char buffer[512];
        const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        if (got <= 0)
        {
            break;
        }
        // One read may deliver only part of the line, so the text is collected and the port taken
        // only once the newline has arrived. Otherwise "...:401" could pass for the port when "23"
        // is still to come.
        output.append(buffer, static_cast<std::size_t>(got));
        const std::size_t line = output.find("listening on ");
        if (line != std::string::npos && output.find('\n', line) != std::string::npos)
        {
            const std::size_t end = output.find('\n', line);
            const std::string url = output.substr(line + 13, end - line - 13);
            mPort = std::atoi(url.substr(url.rfind(':') + 1).c_str());
            ready = mPort > 0;
        }
    }
    close(pipeFds[0]);
    mStartSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!ready)
    {
        std::ofstream(mLogFile, std::ios::app) << "server did not report its port; stdout: " << output << "\n";
        Kill();
        return false;
    }
    return true;
}

// Collects the exit status so that no zombie stays behind. waitpid has no time limit, so it runs
// on a second thread while this one waits with a limit; SIGKILL then makes the pending waitpid
// return. mPid is cleared last, since the system may give the number to another process
// afterwards.
void ServerProcess::Reap()
{
    const pid_t pid = mPid;
    auto exited = std::async(std::launch::async,
                             [pid]
                             {
                                 int status = 0;
                                 return waitpid(pid, &status, 0);
                             });
    if (exited.wait_for(std::chrono::milliseconds(STOP_TIMEOUT_MS)) != std::future_status::ready)
    {
        kill(pid, SIGKILL);
    }
    exited.wait();
    mPid = -1;
}

// Leaves mPort and the files alone, so Start can bring the server back at the same address with
// its data.
void ServerProcess::Stop()
{
    if (mPid <= 0)
    {
        return;
    }
    kill(mPid, SIGTERM);
    Reap();
}

void ServerProcess::Kill()
{
    if (mPid <= 0)
    {
        return;
    }
    kill(mPid, SIGKILL);
    Reap();
}

double ServerProcess::CpuSeconds() const
{
    if (mPid <= 0)
    {
        return 0.0;
    }
    // Fields 14 and 15 of /proc/<pid>/stat are user and system time in clock ticks; the name before them is in
    // parentheses and may hold blanks.
    std::ifstream in("/proc/" + std::to_string(mPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last parenthesis is the right one, as the name itself may contain ")".
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
    {
        return 0.0;
    }
    // Skips ") ", so the first field read is number 3, where the index starts.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14 || index == 15)
        {
            ticks += std::stod(field);
        }
        if (index == 15)
        {
            break;
        }
    }
    // With 100 ticks per second, 150 user and 50 system ticks make 2.0 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ServerProcess::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(mPort);
}

// Empty when the file can't be read or has no such key. The constructor writes none itself, apart
// from what ExtraConfig brings.
std::string ServerProcess::ServerKey() const
{
    nlohmann::json config = nlohmann::json::parse(ReadFile(mConfigFile), nullptr, false);
    return config.is_object() ? config.value("server_key", "") : "";
}

std::string ServerProcess::HttpKey() const
{
    nlohmann::json config = nlohmann::json::parse(ReadFile(mConfigFile), nullptr, false);
    return config.is_object() ? config.value("http_key", "") : "";
}

std::string ServerProcess::Log() const
{
    return ReadFile(mLogFile);
}

// The key is the user name and the password stays empty, hence the trailing colon.
std::string ServerProcess::BasicAuth() const
{
    return "Basic " + Base64(ServerKey() + ":");
}

std::string ServerProcess::Bearer(const std::string& token)
{
    return "Bearer " + token;
}

// Uses a new client and connection for each request, so nothing carries over a restart. A
// transport failure leaves Status at 0 and fills Error; any HTTP status, 500 included, counts as
// an answer.
HttpResult ServerProcess::Send(const std::string& method, const std::string& path, const std::string& body,
                               const std::string& authorization) const
{
    HttpResult result;
    httplib::Client client("127.0.0.1", mPort);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(60, 0);
    client.set_keep_alive(false);
    httplib::Headers headers;
    if (!authorization.empty())
    {
        headers.emplace("Authorization", authorization);
    }
    auto call = [&]() -> httplib::Result
    {
        if (method == "GET")
        {
            return client.Get(path.c_str(), headers);
        }
        if (method == "POST")
        {
            return client.Post(path.c_str(), headers, body, "application/json");
        }
        if (method == "PUT")
        {
            return client.Put(path.c_str(), headers, body, "application/json");
        }
        // Whatever is not GET, POST or PUT ends up here; the callers pass four fixed method names.
        return client.Delete(path.c_str(), headers);
    };
    httplib::Result response = call();
    if (!response)
    {
        result.Error = httplib::to_string(response.error());
        return result;
    }
    result.Status = response->status;
    result.Body = response->body;
    // Parses without exceptions, so a body that is not JSON gives a discarded value. Callers check
    // is_object() before they look up keys.
    result.Json = nlohmann::json::parse(result.Body, nullptr, false);
    return result;
}

HttpResult ServerProcess::Get(const std::string& path, const std::string& authorization) const
{
    return Send("GET", path, "", authorization);
}

HttpResult ServerProcess::Post(const std::string& path, const std::string& body,
                               const std::string& authorization) const
{
    return Send("POST", path, body, authorization);
}

HttpResult ServerProcess::Put(const std::string& path, const std::string& body, const std::string& authorization) const
{
    return Send("PUT", path, body, authorization);
}

HttpResult ServerProcess::Delete(const std::string& path, const std::string& authorization) const
{
    return Send("DELETE", path, "", authorization);
}

HttpResult ServerProcess::Authenticate(const std::string& email, const std::string& password, bool create,
                                       const std::string& username) const
{
    std::string path = std::string("/v2/account/authenticate/email?create=") + (create ? "true" : "false");
    if (!username.empty())
    {
        // Encoded because it travels in the URL, unlike the e-mail and password in the JSON body.
        path += "&username=" + QueryEncode(username);
    }
    return Post(path, nlohmann::json({{"email", email}, {"password", password}}).dump(), BasicAuth());
}

std::optional<std::string> ServerProcess::Login(const std::string& email, const std::string& password, bool create,
                                                const std::string& username) const
{
    HttpResult result = Authenticate(email, password, create, username);
    if (result.Status != 200 || !result.Json.is_object() || !result.Json.contains("token"))
    {
        return std::nullopt;
    }
    return result.Json["token"].get<std::string>();
}

// Wrapping the payload in a json value turns it into a quoted, escaped string: {"a":"1"} is sent
// as "{\"a\":\"1\"}". An empty token sends no Authorization header.
HttpResult ServerProcess::Rpc(const std::string& token, const std::string& id, const std::string& payload) const
{
    return Post("/v2/rpc/" + id, nlohmann::json(payload).dump(), token.empty() ? "" : Bearer(token));
}

std::optional<std::string> ServerProcess::RpcPayload(const std::string& token, const std::string& id,
                                                     const std::string& payload) const
{
    HttpResult result = Rpc(token, id, payload);
    if (result.Status != 200 || !result.Json.is_object() || !result.Json.contains("payload"))
    {
        return std::nullopt;
    }
    return result.Json["payload"].get<std::string>();
}

// Sends the body as the JSON it is, not wrapped in a string as Rpc does, and without
// authorization.
HttpResult ServerProcess::TestControl(const std::string& path, const nlohmann::json& body) const
{
    return Post("/test/" + path, body.dump());
}

pid_t SpawnTiedChild(char* const argv[], char* const envp[], int stdoutFd, int stderrFd)
{
    // fork and exec rather than posix_spawn: the child asks to die with its parent, so a test process that is
    // killed or crashes leaves no child behind. Only async-signal-safe calls happen in the child; the descriptors
    // the parent opened close on exec.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Covers a parent that died between fork and prctl: its death signal would never come, but
        // the child already has another parent by then.
        if (getppid() != parent)
        {
            _exit(127);
        }
        if (stdoutFd >= 0)
        {
            // The copy made by dup2 does not inherit close-on-exec, so it stays open in the new
            // program.
            dup2(stdoutFd, STDOUT_FILENO);
        }
        if (stderrFd >= 0)
        {
            dup2(stderrFd, STDERR_FILENO);
        }
        execve(argv[0], argv, envp);
        // Reached only when execve fails. _exit skips the exit handlers and stream buffers the
        // child copied from the test process.
        _exit(127);
    }
    return pid;
}

} // namespace korveld::test
