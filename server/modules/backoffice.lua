-- Back-office RPCs, for the admin role only (accounts the configuration names, and the server's own seed call): the
-- player list and player actions, inventories, item codes, competition options, ranking status, and the seed
-- of a new installation.
local nk = require("nakama")
local U = require("util")
local C = require("competition")
local inventory = require("inventory")
local tracks = require("tracks")
local challenges = require("challenges")

local ADMIN_MESSAGE = 206
local CODE_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"
-- The game takes item codes of exactly twelve letters and digits.
local CODE_LENGTH = 12

-- "bo_player_list": a page of players, newest last; "search" finds names containing the text.
local function player_list(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local offset = U.int(p, "offset", {min = 0, max = 10000000, default = 0})
  local count = U.int(p, "count", {min = 1, max = 100, default = 8})
  local search = U.str(p, "search", {max = 50, optional = true})
  local rows
  if search ~= "" then
    rows = nk.sql_query([[SELECT user_id, username, email, create_ms FROM korveld_player
        WHERE LOWER(username) LIKE $1 ESCAPE '\' ORDER BY create_ms, user_id LIMIT $2 OFFSET $3]],
      {U.like_contains(search), count, offset})
  else
    rows = nk.sql_query([[SELECT user_id, username, email, create_ms FROM korveld_player
        ORDER BY create_ms, user_id LIMIT $1 OFFSET $2]], {count, offset})
  end
  local out = {}
  for _, row in ipairs(rows) do
    local ok, account = pcall(nk.account_get_id, row.user_id)
    if ok then
      local replays = U.one("SELECT COUNT(*) AS n, AVG(drift) AS drift FROM korveld_ranking WHERE user_id = $1",
        {row.user_id})
      local made = U.one("SELECT COUNT(*) AS n FROM korveld_track WHERE creator_id = $1", {row.user_id})
      out[#out + 1] = {
        id = row.user_id,
        username = account.user.username,
        email = account.email or "",
        createtime = U.s(row.create_ms),
        verified = U.flag(account.verify_time ~= nil),
        banned = U.flag(account.disable_time ~= nil),
        drift = string.format("%.2f", (replays.drift or 0) / 100),
        replaycount = U.s(replays.n),
        trackcount = U.s(made.n),
        purchased = "0",
      }
    end
  end
  return U.array(out)
end

-- Removes a player's game data: courses, runs, reports, bookmarks, ratings, inventory, competition entries.
local function remove_player_data(user_id)
  for _, row in ipairs(nk.sql_query("SELECT id FROM korveld_track WHERE creator_id = $1", {user_id})) do
    tracks.remove(row.id)
  end
  for _, sql in ipairs({
    "DELETE FROM korveld_ranking WHERE user_id = $1",
    "DELETE FROM korveld_ranking_report WHERE owner_id = $1 OR reporter_id = $1",
    "DELETE FROM korveld_bookmark WHERE user_id = $1",
    "DELETE FROM korveld_track_rating WHERE user_id = $1",
    "DELETE FROM korveld_inventory WHERE user_id = $1",
    "DELETE FROM korveld_player_stat WHERE user_id = $1",
    "DELETE FROM korveld_challenge_player WHERE user_id = $1",
    "DELETE FROM korveld_reward_grant WHERE user_id = $1",
    "DELETE FROM korveld_code_use WHERE user_id = $1",
    "DELETE FROM korveld_player WHERE user_id = $1",
  }) do
    nk.sql_exec(sql, {user_id})
  end
end

-- "bo_player_action": "verify", "ban", "unban" or "delete" one player, with a reason the player is told.
local function player_action(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local player = U.uuid(p, "playerid")
  local action = U.str(p, "action", {max = 16})
  local reason = U.str(p, "reason", {max = 200, optional = true})
  U.account(player)
  if player == context.user_id and (action == "ban" or action == "delete") then
    U.fail("admins cannot " .. action .. " their own account", U.DENIED)
  end
  if action == "verify" then
    nk.account_verify_id(player)
  elseif action == "ban" then
    nk.users_ban_id({player})
  elseif action == "unban" then
    nk.users_unban_id({player})
  elseif action == "delete" then
    remove_player_data(player)
    nk.account_delete_id(player)
    return U.object({result = "1"})
  else
    U.fail("unknown action " .. action)
  end
  if reason ~= "" then
    nk.notification_send(player, reason, {}, ADMIN_MESSAGE, "", true)
  end
  return U.object({result = "1"})
end

-- "bo_inventory_get", "bo_inventory_credit", "bo_inventory_delete": one player's items.
local function inventory_get(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  return U.array(inventory.list(U.uuid(p, "playerid")))
end

local function inventory_credit(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local player = U.uuid(p, "playerid")
  U.account(player)
  inventory.add(player, U.int(p, "itemid", {min = 0, max = 1000000}), U.int(p, "count", {min = 1, max = 1000000}),
    true)
  return U.array(inventory.list(player))
end

local function inventory_delete(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local player = U.uuid(p, "playerid")
  inventory.remove_item(player, U.int(p, "itemid", {min = 0, max = 1000000}))
  return U.array(inventory.list(player))
end

-- "bo_code_list", "bo_code_create", "bo_code_delete": item codes (type 0 single use, 1 once per player).
local function code_list(context, payload)
  U.require_admin(context)
  local out = {}
  for _, row in ipairs(nk.sql_query([[SELECT code, code_type, use_count, item_id, item_count FROM korveld_code
      ORDER BY create_ms, code]], {})) do
    out[#out + 1] = {code = row.code, codetype = U.s(row.code_type), count = U.s(row.use_count),
      itemid = U.s(row.item_id), itemcount = U.s(row.item_count)}
  end
  return U.array(out)
end

local function random_code()
  local hex = string.gsub(nk.uuid_v4(), "-", "")
  local code = {}
  for i = 1, CODE_LENGTH do
    local value = tonumber(string.sub(hex, 2 * i - 1, 2 * i), 16)
    local index = value % #CODE_LETTERS + 1
    code[i] = string.sub(CODE_LETTERS, index, index)
  end
  return table.concat(code)
end

local function create_code(code, code_type, item_id, item_count)
  if inventory.item(item_id) == nil then
    U.fail("unknown item " .. U.s(item_id))
  end
  local added = nk.sql_exec([[INSERT INTO korveld_code (code, code_type, item_id, item_count, use_count, create_ms)
      VALUES ($1, $2, $3, $4, 0, $5) ON CONFLICT (code) DO NOTHING]], {code, code_type, item_id, item_count,
    U.now_ms()})
  if added == 0 then
    U.fail("code exists", U.EXISTS)
  end
end

local function code_create(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local code = string.upper(U.str(p, "code", {max = 32, optional = true}))
  if code == "" then
    code = random_code()
  elseif not code:match("^[%u%d]+$") then
    U.fail("codes are letters and digits")
  end
  create_code(code, U.int(p, "codetype", {min = 0, max = 1}), U.int(p, "itemid", {min = 0, max = 1000000}),
    U.int(p, "itemcount", {min = 1, max = 1000000}))
  return U.object({code = code})
end

local function code_delete(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local code = string.upper(U.str(p, "code", {max = 32}))
  nk.sql_exec("DELETE FROM korveld_code_use WHERE code = $1", {code})
  nk.sql_exec("DELETE FROM korveld_code WHERE code = $1", {code})
  return U.object({result = "1"})
end

local function write_rewards(challenge_id, rewards)
  nk.sql_exec("DELETE FROM korveld_challenge_reward WHERE challenge_id = $1", {challenge_id})
  for position, reward in ipairs(rewards) do
    local race_id = U.str(reward, "raceid", {max = 100, optional = true})
    nk.sql_exec([[INSERT INTO korveld_challenge_reward (challenge_id, position, reward_type, race_id, reward_limit,
        item_id, item_count) VALUES ($1, $2, $3, $4, $5, $6, $7)]],
      {challenge_id, position, U.int(reward, "rewardtype", {min = 0, max = 6}), race_id,
        U.int(reward, "rewardlimit", {min = 0, max = 100000000}), U.int(reward, "itemid", {min = 0, max = 1000000}),
        U.int(reward, "itemcount", {min = 0, max = 1000000})})
  end
end

-- "bo_challenge_update": kind, highlight, description and rewards of a competition.
local function challenge_update(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local challenge = C.require(U.uuid(p, "challengeid"))
  local flags = U.int(p, "flags", {min = 0, max = 6, default = challenge.flags})
  local highlighted = U.int(p, "highlighted", {min = 0, max = 1, default = challenge.status == C.STATUS_HIGHLIGHTED
    and 1 or 0})
  local description = U.str(p, "description", {max = 500, optional = true, default = challenge.description})
  local status = highlighted == 1 and C.STATUS_HIGHLIGHTED or (challenge.rewards_done == 1 and C.STATUS_CLOSED or 0)
  nk.sql_exec("UPDATE korveld_challenge SET flags = $2, status = $3, description = $4 WHERE id = $1",
    {challenge.id, flags, status, description})
  if p.rewards ~= nil then
    write_rewards(challenge.id, U.objects(p, "rewards", {max = 50}))
  end
  return U.object({result = "1"})
end

-- "bo_challenge_delete": a competition with its races, rewards, entries and runs.
local function challenge_delete(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local id = U.uuid(p, "challengeid")
  for _, table_name in ipairs({"korveld_challenge_race", "korveld_challenge_reward", "korveld_challenge_player",
      "korveld_reward_grant", "korveld_ranking", "korveld_ranking_report"}) do
    nk.sql_exec("DELETE FROM " .. table_name .. " WHERE challenge_id = $1", {id})
  end
  nk.sql_exec("DELETE FROM korveld_challenge WHERE id = $1", {id})
  return U.object({result = "1"})
end

-- "bo_rewards_distribute": closes a competition now and hands out its rewards.
local function rewards_distribute(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local challenge = C.require(U.uuid(p, "challengeid"))
  if challenge.rewards_done == 1 then
    U.fail("rewards were already handed out", U.PRECONDITION)
  end
  C.distribute(challenge)
  return U.object({result = "1"})
end

-- "bo_ranking_status": an admin's verdict on a run (0 valid, 1 confirmed, 2 flagged, 3 invalid).
local function ranking_status(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local changed = nk.sql_exec([[UPDATE korveld_ranking SET status = $6 WHERE track_id = $1 AND challenge_id = $2 AND
      weather = $3 AND season = $4 AND user_id = $5]],
    {U.uuid(p, "trackid"), U.uuid(p, "challengeid", {nil_ok = true}) or "", U.int(p, "weather", {min = 0, max = 2}),
      U.int(p, "season", {min = 0, max = 100000, default = 0}), U.uuid(p, "playerid"),
      U.int(p, "status", {min = 0, max = 3})})
  if changed == 0 then
    U.fail("replay not found", U.NOT_FOUND)
  end
  return U.object({result = "1"})
end

-- "bo_track_delete": any course, published or not.
local function track_delete(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  tracks.remove(U.uuid(p, "trackid"))
  return U.object({result = "1"})
end

-- "bo_message": an admin message to one player.
local function message(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local player = U.uuid(p, "playerid")
  U.account(player)
  nk.notification_send(player, U.str(p, "subject", {min = 1, max = 200}), {}, ADMIN_MESSAGE, "", true)
  return U.object({result = "1"})
end

-- "bo_seed": the data of a new installation (areas, items, starter items, codes, configuration, sample courses,
-- trainer runs, competitions, collections, tutorials, advert placements). Applied once per seed version.
local function seed(context, payload)
  U.require_admin(context)
  local p = U.payload(payload)
  local version = U.int(p, "version", {min = 1, max = 1000000})
  local applied = U.one("SELECT value FROM korveld_kv WHERE key = 'seed_version'", {})
  if applied and tonumber(applied.value) >= version then
    return U.object({seeded = "0"})
  end
  local now = U.now_ms()
  for _, entry in ipairs(U.objects(p, "config")) do
    nk.sql_exec([[INSERT INTO korveld_config (key, value) VALUES ($1, $2)
        ON CONFLICT (key) DO UPDATE SET value = excluded.value]],
      {U.str(entry, "key", {min = 1, max = 64}), U.str(entry, "value", {max = 1000})})
  end
  for _, area in ipairs(U.objects(p, "areas")) do
    nk.sql_exec([[INSERT INTO korveld_area (id, name, version) VALUES ($1, $2, $3)
        ON CONFLICT (id) DO UPDATE SET name = excluded.name, version = excluded.version]],
      {U.int(area, "id", {min = 0}), U.str(area, "name", {max = 64}), U.int(area, "version", {min = 0})})
  end
  for _, item in ipairs(U.objects(p, "items")) do
    nk.sql_exec([[INSERT INTO korveld_item (id, name, item_type) VALUES ($1, $2, $3)
        ON CONFLICT (id) DO UPDATE SET name = excluded.name, item_type = excluded.item_type]],
      {U.int(item, "id", {min = 0}), U.str(item, "name", {max = 64}), U.int(item, "type", {min = 0, max = 9})})
  end
  nk.sql_exec([[INSERT INTO korveld_kv (key, value) VALUES ('starter_inventory', $1)
      ON CONFLICT (key) DO UPDATE SET value = excluded.value]], {U.array(U.objects(p, "starter_inventory"))})
  for _, code in ipairs(U.objects(p, "codes")) do
    local text = string.upper(U.str(code, "code", {max = 32}))
    if U.one("SELECT code FROM korveld_code WHERE code = $1", {text}) == nil then
      create_code(text, U.int(code, "codetype", {min = 0, max = 1}), U.int(code, "itemid", {min = 0}),
        U.int(code, "itemcount", {min = 1}))
    end
  end
  for _, track in ipairs(U.objects(p, "tracks")) do
    local data = U.str(track, "data")
    local name = U.str(track, "name", {max = 30})
    nk.sql_exec([[INSERT INTO korveld_track (id, creator_id, creator_name, area_id, race_type, name, name_lower,
        description, version, flags, data, hash, published, publish_ms, create_ms, update_ms, race_count, rating_sum,
        rating_count) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, 1, $10, $11, 1, $12, $12, $12, 0, 0, 0)
        ON CONFLICT (id) DO NOTHING]],
      {U.uuid(track, "id"), U.uuid(track, "creator_id"), U.str(track, "creator_name", {max = 128}),
        U.int(track, "areaid", {min = 0}), U.int(track, "racetype", {min = 0, max = 2}), name, string.lower(name),
        U.str(track, "description", {max = 500, optional = true}), U.int(track, "version", {min = 0}), data,
        nk.md5_hash(data), now})
  end
  for _, run in ipairs(U.objects(p, "rankings")) do
    nk.sql_exec([[INSERT INTO korveld_ranking (track_id, challenge_id, weather, season, user_id, username, time_ms,
        replay, country, status, drift, update_ms) VALUES ($1, '', $2, $3, $4, $5, $6, $7, $8, 1, 0, $9)
        ON CONFLICT (track_id, challenge_id, weather, season, user_id) DO NOTHING]],
      {U.uuid(run, "trackid"), U.int(run, "weather", {min = 0, max = 2}), U.int(run, "season", {min = 0}),
        U.uuid(run, "userid"), U.str(run, "username", {max = 128}), U.int(run, "time", {min = 1}),
        U.str(run, "replay"), U.str(run, "country", {max = 2, optional = true}), now})
  end
  for _, entry in ipairs(U.objects(p, "challenges")) do
    local id = U.uuid(entry, "id")
    if C.get(id) == nil then
      challenges.create(context, entry, U.uuid(entry, "creator_id"), U.str(entry, "creator_name", {max = 128}),
        true)
      write_rewards(id, U.objects(entry, "rewards"))
    end
  end
  for index, placement in ipairs(U.objects(p, "adplacements")) do
    nk.sql_exec([[INSERT INTO korveld_adplacement (id, slot_id, track_id, challenge_id, area_id, country_code, image)
        VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (id) DO UPDATE SET slot_id = excluded.slot_id,
        track_id = excluded.track_id, challenge_id = excluded.challenge_id, area_id = excluded.area_id,
        country_code = excluded.country_code, image = excluded.image]],
      {index, U.int(placement, "slotid", {min = -1}), U.str(placement, "trackid", {max = 36, optional = true}),
        U.str(placement, "challengeid", {max = 36, optional = true}), U.int(placement, "areaid", {min = -1}),
        U.str(placement, "countrycode", {max = 2, optional = true}), U.str(placement, "image", {max = 128})})
  end
  nk.sql_exec([[INSERT INTO korveld_kv (key, value) VALUES ('seed_version', $1)
      ON CONFLICT (key) DO UPDATE SET value = excluded.value]], {U.s(version)})
  return U.object({seeded = "1"})
end

nk.register_rpc(player_list, "bo_player_list")
nk.register_rpc(player_action, "bo_player_action")
nk.register_rpc(inventory_get, "bo_inventory_get")
nk.register_rpc(inventory_credit, "bo_inventory_credit")
nk.register_rpc(inventory_delete, "bo_inventory_delete")
nk.register_rpc(code_list, "bo_code_list")
nk.register_rpc(code_create, "bo_code_create")
nk.register_rpc(code_delete, "bo_code_delete")
nk.register_rpc(challenge_update, "bo_challenge_update")
nk.register_rpc(challenge_delete, "bo_challenge_delete")
nk.register_rpc(rewards_distribute, "bo_rewards_distribute")
nk.register_rpc(ranking_status, "bo_ranking_status")
nk.register_rpc(track_delete, "bo_track_delete")
nk.register_rpc(message, "bo_message")
nk.register_rpc(seed, "bo_seed")
