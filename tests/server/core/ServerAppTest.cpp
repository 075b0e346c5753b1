// Start-up of korveld-server: configuration and keys, first-start seed and installation settings, restarts,
// two servers on one data file, and no committed request lost when the process is killed.

#include "tests/support/server/GameClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace korveld::test
{
namespace
{

using Json = nlohmann::json;

// Starts real server processes and judges them from outside, by their exit or survival, their log,
// the files they write and their answers over HTTP. Each test creates its own process object, so
// keys, accounts and ports don't carry over from one test to the next. Within a test, stopping or
// killing the server and calling Start on the same object brings it back on the same files, which
// is what the restart and kill tests rely on. ReadJson and ModeOf inspect the written files, and
// GameClient makes the calls a player would make.
Json ReadJson(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, unreadable text gives a discarded value instead of a throw.
    // Such a value is not an object, so the is_object check in the first test catches it and
    // prints the log.
    return Json::parse(text.str(), nullptr, false);
}

mode_t ModeOf(const std::filesystem::path& file)
{
    // Zeroed first, so a file that can't be examined yields mode 0, which never equals the
    // expected 0600.
    struct stat info{};
    ::stat(file.c_str(), &info);
    // st_mode also holds the file type. The mask keeps the nine permission bits: 0100600 for a
    // regular file becomes 0600.
    return info.st_mode & 0777;
}

TEST(ServerAppTest, FirstStartWritesKeysAndInstallationSettings)
{
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    // Keys the configuration lacked are generated and kept, owner-only.
    const Json config = ReadJson(server.ConfigFile());
    // The file is read after the start, so these are the values the server wrote back, each at
    // least 32 characters long.
    for (const char* key : {"server_key", "http_key", "session_encryption_key", "session_refresh_encryption_key"})
    {
        EXPECT_GE(config.value(key, "").size(), 32u) << key;
    }
    EXPECT_EQ(ModeOf(server.ConfigFile()), 0600);
    EXPECT_EQ(server.Log().find(config.value("server_key", "")), std::string::npos) << "a key reached the log";

    const Json settings = ReadJson(server.InstallationFile());
    // A fatal check, because the lookups below use operator[] on a constant value, which needs an
    // object with the key present.
    ASSERT_TRUE(settings.is_object()) << server.Log();
    EXPECT_EQ(ModeOf(server.InstallationFile()), 0600);
    const Json& entry = settings["servers"][0];
    EXPECT_EQ(entry["hosts"][0], "127.0.0.1");
    // The entry must carry the port this process really listens on, and the same two keys as the
    // configuration, or a client set up from these settings could not connect.
    EXPECT_EQ(entry["port"], server.Port());
    EXPECT_EQ(entry["serverKey"], config["server_key"]);
    EXPECT_EQ(entry["httpKey"], config["http_key"]);
    EXPECT_EQ(settings["contentHost"], server.BaseUrl() + "/bundles/");
    EXPECT_EQ(settings["encryptionIv"].get<std::string>().size(), 16u);
    EXPECT_EQ(server.Log().find(config.value("http_key", "")), std::string::npos) << "a key reached the log";
    EXPECT_EQ(server.Log().find(settings.value("guestPass", "")), std::string::npos);

    // The guest account logs in with what the settings hold; the trainer is the one the game configuration names.
    GameClient client(server);
    const Player guest = client.Guest();
    ASSERT_FALSE(guest.Token.empty());
    EXPECT_EQ(server.Get("/v2/account", ServerProcess::Bearer(guest.Token)).Json["user"]["username"], "Guest");
    // 36 is the length of a UUID in text form: 32 digits and 4 hyphens.
    EXPECT_EQ(client.TrainerId().size(), 36u);

    // The page addresses of the entry answer.
    const std::string check = entry["userNameCheckUrl"];
    // {0} and {1} must appear literally in the address, as placeholders for the name and the
    // server.
    EXPECT_NE(check.find("/account/usernamecheck?name={0}&server={1}"), std::string::npos);
    EXPECT_EQ(server.Get("/news/rss").Status, 200);
}

TEST(ServerAppTest, RestartKeepsDataAndSettings)
{
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    GameClient client(server);
    const Player player = client.Register("returner");
    // Parsed and dumped again, so the later comparison is about content: the JSON library sorts
    // object keys, and spacing in the file plays no part.
    const std::string settingsBefore = ReadJson(server.InstallationFile()).dump();
    const std::string guestPassword = ReadJson(server.InstallationFile()).value("guestPass", "");
    server.Stop();
    ASSERT_TRUE(server.Start()) << server.Log();
    // Same data, same keys: the player's token still works; the seed is not applied twice.
    EXPECT_EQ(server.Get("/v2/account", ServerProcess::Bearer(player.Token)).Status, 200);
    RpcAnswer list = client.Call(player, "track_getlist", {{"areaid", "0"}, {"filter", "Popularity"}, {"count", "100"},
                                                          {"offset", "0"}, {"racetype", "0"}});
    // A fresh data file lists one course. A second seeding that added to it would show up here as
    // a larger count.
    EXPECT_EQ(list.Json.size(), 1u);
    EXPECT_EQ(ReadJson(server.InstallationFile()).dump(), settingsBefore) << "existing settings are not rewritten";

    // Settings that went missing are written again, and the guest account gets a new password with them.
    server.Stop();
    // Removed while the server is stopped, since the settings are written during start-up. The
    // guest account still exists in the data file at that point, so a new password must also
    // replace the stored one.
    std::filesystem::remove(server.InstallationFile());
    ASSERT_TRUE(server.Start()) << server.Log();
    const std::string guestEmail = ReadJson(server.InstallationFile()).value("guestUser", "");
    const std::string newPassword = ReadJson(server.InstallationFile()).value("guestPass", "");
    EXPECT_NE(newPassword, guestPassword);
    // Both directions are checked: the old password has stopped working, and the one in the new
    // file is the one the account really has.
    EXPECT_FALSE(server.Login(guestEmail, guestPassword, false));
    EXPECT_TRUE(server.Login(guestEmail, newPassword, false));
}

TEST(ServerAppTest, RefusesBadStarts)
{
    ServerProcess::Options options;
    // Without this the constructor would start the server itself. Here the result of Start is what
    // the test is about.
    options.StartNow = false;
    options.ExtraConfig = {{"address", "0.0.0.0"}};
    ServerProcess open(options);
    EXPECT_FALSE(open.Start());
    EXPECT_NE(open.Log().find("test mode needs a loopback address"), std::string::npos) << open.Log();

    // Replaces the whole extra configuration, so the address of the first case is gone and only
    // the wrong type of "threads" can cause the refusal.
    options.ExtraConfig = {{"threads", "many"}};
    ServerProcess garbled(options);
    EXPECT_FALSE(garbled.Start());
    EXPECT_NE(garbled.Log().find("\"threads\" must be an integer"), std::string::npos) << garbled.Log();
}

TEST(ServerAppTest, TwoServersShareOneDataFile)
{
    ServerProcess first;
    ASSERT_TRUE(first.IsRunning()) << first.Log();
    ServerProcess::Options options;
    // Passed as a pointer, so the first server has to outlive the second. The order of declaration
    // ensures this, because locals are destroyed in reverse.
    options.ShareWith = &first;
    ServerProcess second(options);
    ASSERT_TRUE(second.IsRunning()) << second.Log();
    EXPECT_NE(first.Port(), second.Port());

    GameClient one(first);
    GameClient two(second);
    const Player player = one.Register("twonodes");
    // A session of one node works on the other, and so does what it wrote.
    EXPECT_EQ(second.Get("/v2/account", ServerProcess::Bearer(player.Token)).Status, 200);
    // Written through the first node and read through the second, which must list exactly this one
    // favourite.
    ASSERT_TRUE(one.Call(player, "track_syncbookmarks", {{"added", {GameClient::SAMPLE_DOWNHILL}}}).Ok());
    RpcAnswer favourites = two.Call(player, "track_getlist", {{"areaid", "0"}, {"filter", "Favourites"}, {"count", "100"},
                                                             {"offset", "0"}, {"racetype", "0"}});
    EXPECT_EQ(favourites.Json.size(), 1u);
    // Invalidating sessions on one node reaches the other.
    first.TestControl("sessions/invalidate", Json::object());
    EXPECT_EQ(second.Get("/v2/account", ServerProcess::Bearer(player.Token)).Status, 401);
}

TEST(ServerAppTest, KillDuringWritesLosesNoCommittedRequest)
{
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    GameClient client(server);
    const Player player = client.Register("survivor");

    constexpr int THREADS = 4;
    // About 60 answers from each of the 4 writers. With one course in every four requests that is
    // roughly 180 objects and 60 courses, enough to need more than one batch when reading back.
    constexpr int ACKS_BEFORE_KILL = 240;
    std::mutex mutex;
    std::condition_variable progress;
    // Both lists hold only what the server has confirmed. The writers fill them under the mutex;
    // after the joins they are read without it.
    std::vector<std::string> storedKeys;
    std::vector<std::string> savedCourses;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t)
    {
        writers.emplace_back(
            [&, t]
            {
                // A writer ends when stop is set or when a request comes back with status 0,
                // meaning no answer. Other failures are not recorded and the loop goes on.
                for (int n = 0; !stop; ++n)
                {
                    // Thread and counter together make the key unique, such as "w2-7". The final
                    // count depends on this, since a repeated key would be confirmed twice but
                    // found once.
                    const std::string key = "w" + std::to_string(t) + "-" + std::to_string(n);
                    // Storage objects through the API, courses through the modules.
                    if (n % 4 == 3)
                    {
                        RpcAnswer saved = client.Call(player, "track_update",
                                                      {{"trackid", ""}, {"areaid", "0"}, {"userid", player.Id},
                                                       {"racetype", "0"}, {"name", key},
                                                       {"data", GameClient::TestCourse()}});
                        if (saved.Ok())
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            // Recorded only after the answer has arrived. A request cut off by the
                            // kill may or may not have been stored, so nothing is claimed about
                            // it.
                            savedCourses.push_back(saved.Json.value("id", ""));
                        }
                        else if (saved.Status == 0)
                        {
                            return;
                        }
                    }
                    else
                    {
                        HttpResult put = server.Put(
                            "/v2/storage",
                            Json({{"objects", {{{"collection", "burst"}, {"key", key}, {"value", Json({{"n", n}}).dump()}}}}})
                                .dump(),
                            ServerProcess::Bearer(player.Token));
                        if (put.Status == 200)
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            storedKeys.push_back(key);
                        }
                        else if (put.Status == 0)
                        {
                            return;
                        }
                    }
                    // Sent without holding the mutex, which is enough: the lists change under it,
                    // so the waiting thread either sees the new size or is already waiting for
                    // this signal.
                    progress.notify_all();
                }
            });
    }
    {
        // The extra block releases the lock before the kill. If it were still held, a writer with
        // an answer to record would block on it and the join below would never return.
        std::unique_lock<std::mutex> lock(mutex);
        progress.wait(lock, [&] { return storedKeys.size() + savedCourses.size() >= ACKS_BEFORE_KILL; });
    }
    // Killed while the writers keep going: some requests are cut off, none that was answered may be lost.
    server.Kill();
    // Set only after the kill. In the other order the writers could finish their requests and
    // leave, and the kill would hit an idle server.
    stop = true;
    for (std::thread& writer : writers)
    {
        // All writers must have ended before the restart, or they could send new requests to the
        // new process and change the lists while they are read.
        writer.join();
    }
    ASSERT_TRUE(server.Start()) << server.Log();

    std::vector<Json> ids;
    for (const std::string& key : storedKeys)
    {
        ids.push_back({{"collection", "burst"}, {"key", key}, {"user_id", player.Id}});
    }
    std::size_t found = 0;
    // Reads back in batches of at most 100: 250 keys would give 100, 100 and 50, with std::min
    // cutting the last one short.
    for (std::size_t start = 0; start < ids.size(); start += 100)
    {
        Json batch = Json::array();
        for (std::size_t i = start; i < std::min(ids.size(), start + 100); ++i)
        {
            batch.push_back(ids[i]);
        }
        HttpResult read = server.Post("/v2/storage", Json({{"object_ids", batch}}).dump(),
                                      ServerProcess::Bearer(player.Token));
        ASSERT_EQ(read.Status, 200) << read.Body;
        // An answer without "objects" counts as none found, so the loss shows in the total and not
        // as an exception.
        found += read.Json.value("objects", Json::array()).size();
    }
    // As the keys are distinct, equal numbers mean that no confirmed object is missing.
    EXPECT_EQ(found, storedKeys.size());
    for (const std::string& id : savedCourses)
    {
        EXPECT_TRUE(client.Call(player, "track_get", {{"id", id}}).Ok()) << id;
    }
    // The target of 240 counts both kinds together, so this makes sure that the course loop above
    // had something to check.
    EXPECT_GT(savedCourses.size(), 0u);
}

} // namespace
} // namespace korveld::test
