// Every RPC the modules register, called without a session, with only the HTTP key, and with payloads that are no
// JSON object: each refuses with a 4xx error and the database is left exactly as it was.

#include "server/store/Database.h"
#include "tests/support/server/GameClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace korveld::test
{
namespace
{

std::set<std::string> RegisteredRpcs()
{
    std::set<std::string> ids;
    const std::regex registration(R"re(nk\.register_rpc\(\s*[A-Za-z_.]+\s*,\s*"([a-z_]+)"\s*\))re");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KORVELD_SOURCE_DIR) / "server" / "modules"))
    {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (auto it = std::sregex_iterator(source.begin(), source.end(), registration);
             it != std::sregex_iterator(); ++it)
        {
            ids.insert((*it)[1].str());
        }
    }
    return ids;
}

/// Every table of the server's file with all its rows as one text.
std::map<std::string, std::string> Contents(const std::filesystem::path& file)
{
    std::map<std::string, std::string> contents;
    auto db = server::Database::Open(file, 5000);
    if (!db)
    {
        ADD_FAILURE() << db.Error();
        return contents;
    }
    std::vector<std::string> tables;
    server::Statement list = db.Value()->Prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (list.Step() == server::StepResult::Row)
    {
        tables.push_back(list.Text(0));
    }
    list.Reset();
    for (const std::string& table : tables)
    {
        std::string& rows = contents[table];
        server::Statement query = db.Value()->Prepare("SELECT * FROM \"" + table + "\" ORDER BY 1");
        while (query.Step() == server::StepResult::Row)
        {
            for (int column = 0; column < query.ColumnCount(); ++column)
            {
                rows += query.Text(column) + '\x1f';
            }
            rows += '\n';
        }
    }
    return contents;
}

TEST(RpcRefusalsTest, RefusedCallsChangeNothing)
{
    ServerProcess server;
    ASSERT_TRUE(server.IsRunning()) << server.Log();
    GameClient client(server);
    const Player player = client.Register("refused");
    // The player's first call hands out the starter items; refusals come after it.
    ASSERT_FALSE(client.Inventory(player).empty());
    const std::set<std::string> ids = RegisteredRpcs();
    ASSERT_GE(ids.size(), 40u);
    const std::map<std::string, std::string> before = Contents(server.DataFile());
    ASSERT_GE(before.size(), 20u);

    for (const std::string& id : ids)
    {
        const bool backOffice = id.rfind("bo_", 0) == 0;
        EXPECT_EQ(server.Post("/v2/rpc/" + id, "\"{}\"").Status, 401) << id;
        // The HTTP key is no session and no admin right.
        HttpResult keyed = server.Post("/v2/rpc/" + id + "?http_key=" + server.HttpKey(), "\"{}\"");
        EXPECT_EQ(keyed.Status, id == "ping" ? 200 : backOffice ? 403 : 401) << id << " " << keyed.Body;
        if (id == "ping")
        {
            continue;
        }
        for (const char* payload : {"not json", "7", "\"text\"", "{\"trackid\":"})
        {
            RpcAnswer bad = client.CallText(player, id, payload);
            EXPECT_EQ(bad.Status, backOffice ? 403 : 400) << id << " " << payload << " " << bad.Message;
        }
    }
    const std::map<std::string, std::string> after = Contents(server.DataFile());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [table, rows] : before)
    {
        EXPECT_TRUE(after.at(table) == rows) << "refused calls changed the table " << table;
    }
}

} // namespace
} // namespace korveld::test
