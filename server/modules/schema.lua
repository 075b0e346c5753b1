-- The game modules' own tables, as numbered migrations recorded in korveld_schema. A released migration is
-- never edited; changes come as a new number. Portable SQL only: what SQLite and PostgreSQL both accept.
local nk = require("nakama")

local M = {}

local MIGRATIONS = {
  {
    version = 1,
    statements = {
      [[CREATE TABLE IF NOT EXISTS korveld_kv (
          key TEXT PRIMARY KEY,
          value TEXT NOT NULL)]],
    },
  },
}

local function current_version()
  local rows = nk.sql_query("SELECT COALESCE(MAX(version), 0) AS version FROM korveld_schema", {})
  return rows[1] and rows[1].version or 0
end

function M.migrate()
  nk.sql_exec([[CREATE TABLE IF NOT EXISTS korveld_schema (
      version INTEGER PRIMARY KEY,
      applied_at BIGINT NOT NULL)]], {})
  local version = current_version()
  for _, migration in ipairs(MIGRATIONS) do
    if migration.version > version then
      for _, statement in ipairs(migration.statements) do
        nk.sql_exec(statement, {})
      end
      nk.sql_exec("INSERT INTO korveld_schema (version, applied_at) VALUES ($1, $2)", {migration.version, nk.time()})
      nk.logger_info("module schema migrated to version " .. migration.version)
    end
  end
end

M.migrate()

return M
