/*
 * Gives a test a migrated database in a folder of its own under /tmp, which lives as long as the
 * object. The constructor reports a failed step to GoogleTest as a non-fatal failure and does not
 * throw, so the test body still runs.
 */
#pragma once

// A server database with the server's schema in a fresh temporary folder, removed with the object.

#include "server/store/Database.h"
#include "server/store/Migrations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace korveld::test
{

class TempDatabase
{
public:
    TempDatabase()
    {
        char pattern[] = "/tmp/korveld-db-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            ADD_FAILURE() << "could not create a temporary folder";
            return;
        }
        mFolder = pattern;
        auto db = server::Database::Open(mFolder / "test.sqlite", 1000);
        if (!db)
        {
            ADD_FAILURE() << db.Error();
            return;
        }
        mDb = std::move(db).Value();
        if (!server::Migrations::Apply(*mDb))
        {
            ADD_FAILURE() << "the server's migrations failed";
        }
    }
    ~TempDatabase()
    {
        // Closes the database before its folder is deleted.
        mDb.reset();
        if (!mFolder.empty())
        {
            std::filesystem::remove_all(mFolder);
        }
    }
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    // Needs a successful open: mDb stays null when creating the folder or opening the file failed.
    server::Database& Db() { return *mDb; }
    const std::filesystem::path& Folder() const { return mFolder; }

private:
    std::filesystem::path mFolder;
    std::unique_ptr<server::Database> mDb;
};

} // namespace korveld::test
