/*
 * Tests CredentialStore through the file it keeps: entries reach the disk as soon as they are set
 * or deleted, the file and its folder stay owner-only, and neither secrets nor damaged content
 * turn up in the log. Values are checked by opening a second store on the same path and calling
 * Load, so they must have come from the file and not from the first store's memory. A LogCapture
 * surrounds the calls whose messages matter.
 */
#include "engine/prefs/CredentialStore.h"

#include "engine/core/Log.h"
#include "tests/engine/prefs/FileModes.h"
#include "tests/engine/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korveld::engine
{
namespace
{

using testing::ModeOf;
using testing::UmaskScope;

// Gives each test its own folder. mFolder must stay declared before mFile: members are initialised
// in declaration order, and mFile is built from the folder's path. The "data" folder does not
// exist at first.
class CredentialStoreTest : public ::testing::Test
{
protected:
    testing::TempFolder mFolder;
    std::filesystem::path mFile = mFolder.Path() / "data" / "credentials";
};

TEST_F(CredentialStoreTest, EntriesAreWrittenThroughToAnOwnerOnlyFile)
{
    // With umask 0 nothing is masked off, so the 0600 and 0700 below must come from the store
    // itself.
    UmaskScope permissive(0);
    LogCapture log;
    CredentialStore store(mFile);
    // Loading before anything was saved succeeds and leaves the store empty.
    ASSERT_TRUE(store.Load());
    EXPECT_FALSE(store.Get(CredentialStore::SESSION_TOKEN));
    ASSERT_TRUE(store.Set(CredentialStore::SESSION_TOKEN, "token-abc.def"));
    ASSERT_TRUE(store.Set(CredentialStore::PASSWORD, "encrypted password with spaces"));
    EXPECT_EQ(ModeOf(mFile), 0600u);
    EXPECT_EQ(ModeOf(mFile.parent_path()), 0700u);

    CredentialStore reader(mFile);
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(reader.Get(CredentialStore::SESSION_TOKEN).value_or(""), "token-abc.def");
    EXPECT_EQ(reader.Get(CredentialStore::PASSWORD).value_or(""), "encrypted password with spaces");

    ASSERT_TRUE(reader.Delete(CredentialStore::SESSION_TOKEN));
    CredentialStore afterLogout(mFile);
    ASSERT_TRUE(afterLogout.Load());
    EXPECT_FALSE(afterLogout.Get(CredentialStore::SESSION_TOKEN));
    EXPECT_TRUE(afterLogout.Get(CredentialStore::PASSWORD));
    EXPECT_EQ(ModeOf(mFile), 0600u);
    // The capture has been open since the start, so ordinary use of all three stores must log
    // nothing at all.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CredentialStoreTest, AFileOthersCanReadIsNarrowedAndASymlinkIsRefused)
{
    {
        CredentialStore store(mFile);
        ASSERT_TRUE(store.Set(CredentialStore::SESSION_TOKEN, "secret-token"));
    }
    ASSERT_EQ(::chmod(mFile.c_str(), 0644), 0);
    {
        LogCapture log;
        CredentialStore store(mFile);
        // Too wide a mode is no reason to reject the file: Load succeeds, narrows it to 0600 and
        // warns.
        ASSERT_TRUE(store.Load());
        EXPECT_EQ(store.Get(CredentialStore::SESSION_TOKEN).value_or(""), "secret-token");
        EXPECT_EQ(ModeOf(mFile), 0600u);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "readable by others"));
        EXPECT_FALSE(log.Contains("secret-token"));
    }

    const auto link = mFolder.Path() / "data" / "link";
    // The link leads to the valid file that was just loaded, so the refusal can be due to the link
    // alone.
    std::filesystem::create_symlink(mFile, link);
    LogCapture log;
    CredentialStore linked(link);
    EXPECT_FALSE(linked.Load());
    EXPECT_FALSE(linked.Get(CredentialStore::SESSION_TOKEN));
    EXPECT_FALSE(log.Contains("secret-token"));
}

TEST_F(CredentialStoreTest, DamagedFilesAndFailedWritesLogNoSecrets)
{
    std::filesystem::create_directories(mFile.parent_path());
    const char* damaged[] = {"korveld-credentials 1\ns sessionId leaked-token\n", // no end line
                             "korveld-credentials 1\ni sessionId 5\nend 1\n",     // not a text entry
                             "korveld-prefs 1\nend 0\n"};                         // another file's format
    for (const char* bytes : damaged)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load opens it.
        std::ofstream(mFile, std::ios::trunc) << bytes;
        ::chmod(mFile.c_str(), 0600);
        LogCapture log;
        CredentialStore store(mFile);
        EXPECT_FALSE(store.Load()) << bytes;
        // The first text contains a complete token entry before the damage shows; nothing read
        // from a rejected file may be handed out.
        EXPECT_FALSE(store.Get(CredentialStore::SESSION_TOKEN));
        EXPECT_FALSE(log.Contains("leaked-token"));
    }

    const auto blocked = mFolder.Path() / "blocker";
    std::ofstream(blocked) << "a file where the folder should be";
    LogCapture log;
    // The parent of this path is a regular file, so the store cannot create its folder and the
    // write has to fail.
    CredentialStore store(blocked / "credentials");
    EXPECT_FALSE(store.Set(CredentialStore::PASSWORD, "hunter2-secret"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_FALSE(log.Contains("hunter2-secret"));
    // Even the name of the entry stays out of the message, not just its value.
    EXPECT_FALSE(log.Contains(CredentialStore::PASSWORD));
}

TEST_F(CredentialStoreTest, TemporaryFilesOfInterruptedWritesAreRemovedAtLoad)
{
    std::filesystem::create_directories(mFile.parent_path());
    // No process has an id this large: the writer is gone. The second belongs to this running process.
    std::filesystem::path interrupted = mFile;
    interrupted += ".tmp-999999999-0";
    std::filesystem::path running = mFile;
    running += ".tmp-" + std::to_string(::getpid()) + "-0";
    std::ofstream(interrupted) << "korveld-credentials 1\n";
    std::ofstream(running) << "korveld-credentials 1\n";
    CredentialStore store(mFile);
    LogCapture log;
    // There is no credentials file here, just temporaries, and Load still succeeds.
    EXPECT_TRUE(store.Load());
    EXPECT_FALSE(std::filesystem::exists(interrupted));
    EXPECT_TRUE(std::filesystem::exists(running));
    // The count is 1 because the temporary bearing this process's id is left alone.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Removed 1 temporary files left by interrupted saves of"));
}

} // namespace
} // namespace korveld::engine
