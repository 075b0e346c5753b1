#pragma once

// One local game server shared by the tests of a suite: started before the suite's first test, stopped after its
// last, with a game client on it.

#include "tests/support/server/GameClient.h"
#include "tests/support/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace korveld::test
{

/// A suite fixture on `Base` (the suite's own fixture) with one local game server for the whole suite, in test
/// mode, whose admin is `ADMIN_EMAIL`, and a game client on it. Each test's SetUp checks that it runs:
///
///     ASSERT_TRUE(ServerError().empty()) << ServerError();
template <class Base = ::testing::Test> class SuiteServer : public Base
{
protected:
    /// The admin of the suite's server (the back-office RPCs and item codes need one).
    static constexpr const char* ADMIN_EMAIL = "Boss@Example.com";

    static void SetUpTestSuite()
    {
        ServerProcess::Options options;
        options.ExtraConfig = {{"admins", {ADMIN_EMAIL}}};
        sServer = new ServerProcess(options);
        sClient = new GameClient(*sServer);
    }
    static void TearDownTestSuite()
    {
        delete sClient;
        sClient = nullptr;
        delete sServer;
        sServer = nullptr;
    }

    /// Empty while the server runs; otherwise why it does not, with its log.
    static std::string ServerError()
    {
        if (sServer == nullptr)
        {
            return "the game server was not started";
        }
        return sServer->IsRunning() ? std::string() : "the game server did not start: " + sServer->Log();
    }

    static inline ServerProcess* sServer = nullptr;
    static inline GameClient* sClient = nullptr;
};

} // namespace korveld::test
