-- "appconfig": stores the statistics the game reports and answers the saved statistics, the configuration
-- values, the competition overview and the advert placements.
local nk = require("nakama")
local U = require("util")
local C = require("competition")
local inventory = require("inventory")

-- Statistics the game counts (starts and finishes per discipline, time on the course).
local MAX_STAT_ID = 4
local MAX_STAT_VALUE = 1000000000
local MAX_OVERVIEW = 100

local function store_stats(user, stats)
  for _, stat in ipairs(stats) do
    local id = U.int(stat, "id", {min = 0, max = MAX_STAT_ID})
    local value = U.int(stat, "val", {min = 0, max = MAX_STAT_VALUE})
    if value > 0 then
      nk.sql_exec([[INSERT INTO korveld_player_stat (user_id, stat_id, value) VALUES ($1, $2, $3)
          ON CONFLICT (user_id, stat_id) DO UPDATE SET value = korveld_player_stat.value + excluded.value]],
        {user, id, value})
    end
  end
end

local function overview(now)
  local out = {}
  for _, row in ipairs(nk.sql_query([[SELECT id, name, flags, status, start_ms, end_ms FROM korveld_challenge
      WHERE end_ms >= $1 ORDER BY flags, start_ms, id LIMIT $2]], {now, MAX_OVERVIEW * 7})) do
    out[#out + 1] = {id = row.id, name = row.name, running = U.flag(row.start_ms <= now and now <= row.end_ms),
      flags = U.s(row.flags), status = U.s(row.status)}
  end
  return out
end

local function placements(base_url)
  local out = {}
  for _, row in ipairs(nk.sql_query([[SELECT slot_id, track_id, challenge_id, area_id, country_code, image
      FROM korveld_adplacement ORDER BY id]], {})) do
    out[#out + 1] = {
      slotid = U.s(row.slot_id),
      trackid = row.track_id ~= "" and row.track_id or U.NIL_UUID,
      challengeid = row.challenge_id ~= "" and row.challenge_id or U.NIL_UUID,
      areaid = U.s(row.area_id),
      countrycode = row.country_code,
      -- The game URL-decodes the address.
      url = C.url_encode(base_url .. "/ads/" .. row.image),
    }
  end
  return out
end

local function appconfig(context, payload)
  local user = U.user(context)
  local p = U.payload(payload)
  local stats = U.objects(p, "stats", {max = 16})
  local device = U.str(p, "device", {max = 128, optional = true})
  -- The shared guest account keeps no statistics.
  if not U.is_guest(context) then
    store_stats(user, stats)
    inventory.ensure_player(user)
    nk.sql_exec("UPDATE korveld_player SET device = $2 WHERE user_id = $1", {user, device})
  end
  local saved = {}
  for _, row in ipairs(nk.sql_query("SELECT stat_id, value FROM korveld_player_stat WHERE user_id = $1 ORDER BY " ..
      "stat_id", {user})) do
    saved[#saved + 1] = {statid = U.s(row.stat_id), value = U.s(row.value)}
  end
  local config = {}
  for _, row in ipairs(nk.sql_query("SELECT key, value FROM korveld_config ORDER BY key", {})) do
    config[#config + 1] = {key = row.key, value = row.value}
  end
  local now = U.now_ms()
  C.settle(now)
  local base_url = context.env and context.env.KORVELD_PUBLIC_URL or ""
  return "{\"stats\":" .. U.array(saved) .. ",\"config\":" .. U.array(config) .. ",\"challenges\":" ..
    U.array(overview(now)) .. ",\"adplacements\":" .. U.array(placements(base_url)) .. "}"
end

nk.register_rpc(appconfig, "appconfig")
