-- The game modules' own tables, as numbered migrations recorded in korveld_schema. A released migration is never
-- edited; changes come as a new number. Portable SQL only: what SQLite and PostgreSQL both accept (TEXT, INTEGER,
-- BIGINT, IF NOT EXISTS, ON CONFLICT). Times are Unix milliseconds in *_ms columns. Flags are 0 or 1.
local nk = require("nakama")

local M = {}

local MIGRATIONS = {
  {
    version = 1,
    statements = {
      [[CREATE TABLE IF NOT EXISTS korveld_kv (
          key TEXT PRIMARY KEY,
          value TEXT NOT NULL)]],
      [[CREATE TABLE IF NOT EXISTS korveld_config (
          key TEXT PRIMARY KEY,
          value TEXT NOT NULL)]],
      [[CREATE TABLE IF NOT EXISTS korveld_area (
          id INTEGER PRIMARY KEY,
          name TEXT NOT NULL,
          version INTEGER NOT NULL)]],
      [[CREATE TABLE IF NOT EXISTS korveld_item (
          id INTEGER PRIMARY KEY,
          name TEXT NOT NULL,
          item_type INTEGER NOT NULL)]],
      [[CREATE TABLE IF NOT EXISTS korveld_track (
          id TEXT PRIMARY KEY,
          creator_id TEXT NOT NULL,
          creator_name TEXT NOT NULL,
          area_id INTEGER NOT NULL,
          race_type INTEGER NOT NULL,
          name TEXT NOT NULL,
          name_lower TEXT NOT NULL,
          description TEXT NOT NULL,
          version INTEGER NOT NULL,
          flags INTEGER NOT NULL,
          data TEXT NOT NULL,
          hash TEXT NOT NULL,
          published INTEGER NOT NULL,
          publish_ms BIGINT NOT NULL,
          create_ms BIGINT NOT NULL,
          update_ms BIGINT NOT NULL,
          race_count INTEGER NOT NULL,
          rating_sum INTEGER NOT NULL,
          rating_count INTEGER NOT NULL)]],
      [[CREATE INDEX IF NOT EXISTS korveld_track_listing
          ON korveld_track (published, area_id, race_type)]],
      [[CREATE INDEX IF NOT EXISTS korveld_track_creator ON korveld_track (creator_id)]],
      [[CREATE TABLE IF NOT EXISTS korveld_track_rating (
          track_id TEXT NOT NULL,
          user_id TEXT NOT NULL,
          score INTEGER NOT NULL,
          PRIMARY KEY (track_id, user_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_bookmark (
          user_id TEXT NOT NULL,
          track_id TEXT NOT NULL,
          create_ms BIGINT NOT NULL,
          PRIMARY KEY (user_id, track_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_ranking (
          track_id TEXT NOT NULL,
          challenge_id TEXT NOT NULL,
          weather INTEGER NOT NULL,
          season INTEGER NOT NULL,
          user_id TEXT NOT NULL,
          username TEXT NOT NULL,
          time_ms INTEGER NOT NULL,
          replay TEXT NOT NULL,
          country TEXT NOT NULL,
          status INTEGER NOT NULL,
          drift INTEGER NOT NULL,
          update_ms BIGINT NOT NULL,
          PRIMARY KEY (track_id, challenge_id, weather, season, user_id))]],
      [[CREATE INDEX IF NOT EXISTS korveld_ranking_order
          ON korveld_ranking (track_id, challenge_id, weather, season, time_ms, update_ms)]],
      [[CREATE INDEX IF NOT EXISTS korveld_ranking_user ON korveld_ranking (user_id)]],
      [[CREATE TABLE IF NOT EXISTS korveld_ranking_report (
          track_id TEXT NOT NULL,
          challenge_id TEXT NOT NULL,
          weather INTEGER NOT NULL,
          season INTEGER NOT NULL,
          owner_id TEXT NOT NULL,
          reporter_id TEXT NOT NULL,
          score INTEGER NOT NULL,
          PRIMARY KEY (track_id, challenge_id, weather, season, owner_id, reporter_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_player (
          user_id TEXT PRIMARY KEY,
          username TEXT NOT NULL,
          email TEXT NOT NULL,
          create_ms BIGINT NOT NULL,
          starter_given INTEGER NOT NULL,
          last_ad_ms BIGINT NOT NULL,
          device TEXT NOT NULL)]],
      [[CREATE INDEX IF NOT EXISTS korveld_player_created ON korveld_player (create_ms)]],
      [[CREATE TABLE IF NOT EXISTS korveld_player_stat (
          user_id TEXT NOT NULL,
          stat_id INTEGER NOT NULL,
          value BIGINT NOT NULL,
          PRIMARY KEY (user_id, stat_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_inventory (
          user_id TEXT NOT NULL,
          item_id INTEGER NOT NULL,
          count INTEGER NOT NULL,
          PRIMARY KEY (user_id, item_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_code (
          code TEXT PRIMARY KEY,
          code_type INTEGER NOT NULL,
          item_id INTEGER NOT NULL,
          item_count INTEGER NOT NULL,
          use_count INTEGER NOT NULL,
          create_ms BIGINT NOT NULL)]],
      [[CREATE TABLE IF NOT EXISTS korveld_code_use (
          code TEXT NOT NULL,
          user_id TEXT NOT NULL,
          use_ms BIGINT NOT NULL,
          PRIMARY KEY (code, user_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_challenge (
          id TEXT PRIMARY KEY,
          creator_id TEXT NOT NULL,
          creator_name TEXT NOT NULL,
          name TEXT NOT NULL,
          description TEXT NOT NULL,
          flags INTEGER NOT NULL,
          accept_type INTEGER NOT NULL,
          show_weather INTEGER NOT NULL,
          status INTEGER NOT NULL,
          code TEXT NOT NULL,
          start_ms BIGINT NOT NULL,
          end_ms BIGINT NOT NULL,
          create_ms BIGINT NOT NULL,
          rewards_done INTEGER NOT NULL)]],
      [[CREATE INDEX IF NOT EXISTS korveld_challenge_kind ON korveld_challenge (flags, end_ms)]],
      [[CREATE TABLE IF NOT EXISTS korveld_challenge_race (
          challenge_id TEXT NOT NULL,
          race_id TEXT NOT NULL,
          position INTEGER NOT NULL,
          event_id INTEGER NOT NULL,
          track_id TEXT NOT NULL,
          weather INTEGER NOT NULL,
          show_weather INTEGER NOT NULL,
          start_ms BIGINT NOT NULL,
          end_ms BIGINT NOT NULL,
          level2_ms INTEGER NOT NULL,
          level3_ms INTEGER NOT NULL,
          PRIMARY KEY (challenge_id, race_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_challenge_reward (
          challenge_id TEXT NOT NULL,
          position INTEGER NOT NULL,
          reward_type INTEGER NOT NULL,
          race_id TEXT NOT NULL,
          reward_limit INTEGER NOT NULL,
          item_id INTEGER NOT NULL,
          item_count INTEGER NOT NULL,
          PRIMARY KEY (challenge_id, position))]],
      [[CREATE TABLE IF NOT EXISTS korveld_challenge_player (
          challenge_id TEXT NOT NULL,
          user_id TEXT NOT NULL,
          username TEXT NOT NULL,
          confirmed INTEGER NOT NULL,
          join_ms BIGINT NOT NULL,
          PRIMARY KEY (challenge_id, user_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_reward_grant (
          challenge_id TEXT NOT NULL,
          position INTEGER NOT NULL,
          user_id TEXT NOT NULL,
          grant_ms BIGINT NOT NULL,
          PRIMARY KEY (challenge_id, position, user_id))]],
      [[CREATE TABLE IF NOT EXISTS korveld_adplacement (
          id INTEGER PRIMARY KEY,
          slot_id INTEGER NOT NULL,
          track_id TEXT NOT NULL,
          challenge_id TEXT NOT NULL,
          area_id INTEGER NOT NULL,
          country_code TEXT NOT NULL,
          image TEXT NOT NULL)]],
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
      applied_ms BIGINT NOT NULL)]], {})
  local version = current_version()
  for _, migration in ipairs(MIGRATIONS) do
    if migration.version > version then
      for _, statement in ipairs(migration.statements) do
        nk.sql_exec(statement, {})
      end
      nk.sql_exec("INSERT INTO korveld_schema (version, applied_ms) VALUES ($1, $2) ON CONFLICT (version) DO NOTHING",
        {migration.version, nk.time()})
      nk.logger_info("module schema migrated to version " .. migration.version)
    end
  end
end

M.migrate()

return M
