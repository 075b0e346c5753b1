#pragma once

#include "engine/core/Result.h"

#include <string_view>
#include <vector>

namespace korveld::server
{

class Database;

/// The server's own schema, as numbered migrations applied in order and recorded in "schema_migrations". A
/// migration, once released, is never edited: changes come as a new number. The game modules keep their own
/// tables and migrations (server/modules/schema.lua).
class Migrations
{
public:
    struct Step
    {
        int Version = 0;
        std::string_view Sql;
    };

    /// Every migration in order.
    static const std::vector<Step>& All();
    /// Applies the missing migrations, each in its own immediate transaction (safe while another server process
    /// migrates the same file). Answers the schema version reached.
    static engine::Result<int> Apply(Database& db);
    /// The highest applied version; 0 for a new file.
    static int CurrentVersion(Database& db);
};

} // namespace korveld::server
