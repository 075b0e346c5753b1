#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace korveld::test
{

/// Starts `argv[0]` with `envp`, its stdout and stderr on the given descriptors (-1 keeps the test's), as a child
/// that dies with the test process. Answers its process id, or -1.
pid_t SpawnTiedChild(char* const argv[], char* const envp[], int stdoutFd, int stderrFd);

/// One HTTP answer seen by a test.
struct HttpResult
{
    /// 0 when the request failed on the transport (refused, reset, time-out).
    int Status = 0;
    std::string Body;
    /// The body parsed as JSON; discarded when it is not JSON.
    nlohmann::json Json;
    /// Text of the transport failure, if any.
    std::string Error;
};

/// A korveld-server process for one test: its own temporary folder (configuration, SQLite data file, the user
/// folders it sees through XDG_*), an ephemeral loopback port and, by default, test mode. The process is stopped
/// (SIGTERM, then SIGKILL) and the folder removed when the object dies, and it dies with the thread that started it
/// when that ends first (a killed test leaves no server behind). Never touches the real user folders.
///
///     ServerProcess server;               // starts at once; ASSERT_TRUE(server.IsRunning()) << server.Log();
///     auto token = server.Login("anna.berg@example.com", "s3cretpass", true, "skier42");
///     auto reply = server.Rpc(*token, "ping", "{}");
class ServerProcess
{
public:
    struct Options
    {
        bool TestMode = true;
        /// Start in the constructor.
        bool StartNow = true;
        /// HTTP worker threads.
        int Threads = 4;
        /// Cheap password hashing for tests.
        int BcryptCost = 4;
        /// Keys merged into the generated configuration (for example "admins" or "token_expiry_sec").
        nlohmann::json ExtraConfig = nlohmann::json::object();
        /// Another server whose configuration (keys) and data file this one shares: a second node.
        const ServerProcess* ShareWith = nullptr;
    };

    ServerProcess();
    explicit ServerProcess(Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    /// Spawns the server and waits until it reports its port (at most 60 s). False with the reason in `Log()`.
    bool Start();
    /// SIGTERM and wait. Safe when not running.
    void Stop();
    /// SIGKILL and wait: the server dies without any chance to clean up.
    void Kill();
    bool IsRunning() const { return mPid > 0; }
    /// The server's process id (-1 when not running).
    pid_t Pid() const { return mPid; }
    /// CPU time the server process has used so far (user and system), seconds; 0 when not running.
    double CpuSeconds() const;

    int Port() const { return mPort; }
    /// "http://127.0.0.1:<port>".
    std::string BaseUrl() const;
    std::string ServerKey() const;
    std::string HttpKey() const;
    /// The temporary folder and the files in it.
    const std::filesystem::path& Root() const { return mRoot; }
    std::filesystem::path ConfigFile() const { return mConfigFile; }
    std::filesystem::path DataFile() const { return mDataFile; }
    /// The game's installation settings the server writes on first start.
    std::filesystem::path InstallationFile() const { return mInstallationFile; }
    /// What the server wrote to stdout and stderr so far.
    std::string Log() const;
    /// Time the last Start took until the server reported its port, seconds.
    double StartSeconds() const { return mStartSeconds; }

    /// Plain requests. `headers` as "Name: value" lines.
    HttpResult Get(const std::string& path, const std::string& authorization = "") const;
    HttpResult Post(const std::string& path, const std::string& body, const std::string& authorization = "") const;
    HttpResult Put(const std::string& path, const std::string& body, const std::string& authorization = "") const;
    HttpResult Delete(const std::string& path, const std::string& authorization = "") const;

    /// "Basic base64(server key:)" and "Bearer <token>".
    std::string BasicAuth() const;
    static std::string Bearer(const std::string& token);

    /// POST /v2/account/authenticate/email; `username` empty leaves it out.
    HttpResult Authenticate(const std::string& email, const std::string& password, bool create,
                            const std::string& username = "") const;
    /// The session token of a successful authentication, or none.
    std::optional<std::string> Login(const std::string& email, const std::string& password, bool create,
                                     const std::string& username = "") const;
    /// POST /v2/rpc/<id> with the payload sent as a JSON string, as the game client sends it.
    HttpResult Rpc(const std::string& token, const std::string& id, const std::string& payload) const;
    /// The "payload" text of a successful RPC; none otherwise.
    std::optional<std::string> RpcPayload(const std::string& token, const std::string& id,
                                          const std::string& payload) const;
    /// POST /test/<path> with a JSON body (test mode).
    HttpResult TestControl(const std::string& path, const nlohmann::json& body) const;

private:
    HttpResult Send(const std::string& method, const std::string& path, const std::string& body,
                    const std::string& authorization) const;
    void Reap();

    Options mOptions;
    std::filesystem::path mRoot;
    std::filesystem::path mConfigFile;
    std::filesystem::path mDataFile;
    std::filesystem::path mInstallationFile;
    std::filesystem::path mLogFile;
    pid_t mPid = -1;
    int mPort = 0;
    double mStartSeconds = 0.0;
};

} // namespace korveld::test
