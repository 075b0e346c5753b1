-- Rankings and replays: one best run per player and course, per competition (none for the open ranking),
-- weather and season. Uploads keep the faster run; other players report how far a ghost drifted, which flags
-- runs that do not re-simulate.
local nk = require("nakama")
local U = require("util")
local C = require("competition")

local M = {}

M.VALID = 0
M.CONFIRMED = 1
M.FLAGGED = 2
M.INVALID = 3

-- 1,200,000 ms stands for a missing finish time.
local MAX_TIME_MS = 1199999
local MAX_REPLAY = 512 * 1024
-- A run is flagged when this many players report a mean drift of at least FLAG_DRIFT hundredths of a metre.
local FLAG_REPORTS = 3
local FLAG_DRIFT = 100

function M.current_season()
  local row = U.one("SELECT value FROM korveld_config WHERE key = 'CurrentSeason'", {})
  return row and tonumber(row.value) or 1
end

-- The key fields every ranking call names; the competition id is "" outside competitions.
local function key_of(p)
  return {
    track = U.uuid(p, "trackid"),
    challenge = U.uuid(p, "challengeid", {nil_ok = true}) or "",
    weather = U.int(p, "weather", {min = 0, max = 2, default = 0}),
    season = U.int(p, "season", {min = 0, max = 100000, default = 0}),
  }
end

local ORDER = "ORDER BY time_ms, update_ms, user_id"
local KEY = "track_id = $1 AND challenge_id = $2 AND weather = $3 AND season = $4 AND status <> 3"

local function replay_record(row)
  return {
    replay = row.replay,
    time = U.s(row.time_ms),
    playerid = row.user_id,
    username = row.username,
    weather = U.s(row.weather),
    season = U.s(row.season),
    country = row.country,
  }
end

local REPLAY_COLUMNS = "user_id, username, time_ms, replay, country, weather, season, update_ms"

-- A replay reply: an array of one replay object, or nothing at all when there is none.
local function replay_reply(row)
  if row == nil then
    return nil
  end
  return U.array({replay_record(row)})
end

-- "ranking_getentry": a player's run.
local function getentry(context, payload)
  U.user(context)
  local p = U.payload(payload)
  local key = key_of(p)
  local player = U.uuid(p, "playerid")
  return replay_reply(U.one("SELECT " .. REPLAY_COLUMNS .. " FROM korveld_ranking WHERE " .. KEY ..
    " AND user_id = $5", {key.track, key.challenge, key.weather, key.season, player}))
end

-- "ranking_getbyrank": the run at a place of the ranking, counted as the lists count them: 1 the fastest (the
-- leader). Place 0 holds no run.
local function getbyrank(context, payload)
  U.user(context)
  local p = U.payload(payload)
  local key = key_of(p)
  local rank = U.int(p, "rank", {min = 0, max = 1000000})
  if rank < 1 then
    return nil
  end
  return replay_reply(U.one("SELECT " .. REPLAY_COLUMNS .. " FROM korveld_ranking WHERE " .. KEY .. " " .. ORDER ..
    " LIMIT 1 OFFSET $5", {key.track, key.challenge, key.weather, key.season, rank - 1}))
end

-- "ranking_getnextbest": the run placed just before the player's; the slowest run for a player without one;
-- nothing for the leader.
local function getnextbest(context, payload)
  U.user(context)
  local p = U.payload(payload)
  local key = key_of(p)
  local player = U.uuid(p, "playerid")
  local own = U.one("SELECT time_ms, update_ms FROM korveld_ranking WHERE " .. KEY .. " AND user_id = $5",
    {key.track, key.challenge, key.weather, key.season, player})
  if own == nil then
    return replay_reply(U.one("SELECT " .. REPLAY_COLUMNS .. " FROM korveld_ranking WHERE " .. KEY ..
      " ORDER BY time_ms DESC, update_ms DESC, user_id DESC LIMIT 1", {key.track, key.challenge, key.weather,
        key.season}))
  end
  return replay_reply(U.one("SELECT " .. REPLAY_COLUMNS .. " FROM korveld_ranking WHERE " .. KEY ..
    [[ AND (time_ms < $5 OR (time_ms = $5 AND update_ms < $6)) ORDER BY time_ms DESC, update_ms DESC,
      user_id DESC LIMIT 1]], {key.track, key.challenge, key.weather, key.season, own.time_ms, own.update_ms}))
end

-- Place (1 = fastest) of a time in one ranking.
function M.place(key, time_ms, update_ms)
  local row = U.one("SELECT COUNT(*) AS n FROM korveld_ranking WHERE " .. KEY ..
    " AND (time_ms < $5 OR (time_ms = $5 AND update_ms < $6))", {key.track, key.challenge, key.weather, key.season,
      time_ms, update_ms})
  return row.n + 1
end

-- Checks that a run may count for a competition: the course is one of its races, the player is admitted, and for
-- competitions the event of that course is running under its weather.
local function check_competition(challenge, track_id, weather, user_id, now)
  local race = U.one([[SELECT event_id, weather, start_ms, end_ms FROM korveld_challenge_race
      WHERE challenge_id = $1 AND track_id = $2]], {challenge.id, track_id})
  if race == nil then
    U.fail("the course is not part of the competition", U.PRECONDITION)
  end
  if not C.admitted(challenge, user_id) then
    U.fail("not admitted to the competition", U.DENIED)
  end
  if not C.is_collection(challenge) then
    if now < race.start_ms or now > race.end_ms then
      U.fail("the competition race is not running", U.PRECONDITION)
    end
    if weather ~= race.weather then
      U.fail("the competition race is held in other weather", U.PRECONDITION)
    end
  end
end

-- "ranking_update": uploads the caller's run. The faster of the stored and the new run stays; every upload counts
-- as a race of the course. Open rankings are per season; competition rankings use season 0.
local function update(context, payload)
  local user = U.player(context, "guest players cannot upload replays")
  local p = U.payload(payload)
  local track = U.uuid(p, "trackid")
  local challenge_id = U.uuid(p, "challengeid", {nil_ok = true})
  local time_ms = U.int(p, "time", {min = 1, max = MAX_TIME_MS})
  local weather = U.int(p, "weather", {min = 0, max = 2})
  local replay = U.str(p, "replay", {max = MAX_REPLAY})
  local country = U.str(p, "country", {max = 2, optional = true})
  if replay == "" or not pcall(nk.base64_decode, replay) then
    U.fail("replay must be Base64 text")
  end
  if country ~= "" and not country:match("^%u%u$") then
    U.fail("country must be a two-letter code")
  end
  local course = U.one("SELECT published FROM korveld_track WHERE id = $1", {track})
  if course == nil then
    U.fail("track not found", U.NOT_FOUND)
  end
  local now = U.now_ms()
  local challenge = nil
  if challenge_id then
    challenge = C.require(challenge_id)
    check_competition(challenge, track, weather, user, now)
  elseif course.published ~= 1 then
    U.fail("Can not save replay, track not published", U.PRECONDITION)
  end
  local key = {track = track, challenge = challenge_id or "", weather = weather,
    season = challenge_id and 0 or M.current_season()}
  local stored = U.one("SELECT time_ms, update_ms FROM korveld_ranking WHERE track_id = $1 AND challenge_id = $2 AND " ..
    "weather = $3 AND season = $4 AND user_id = $5", {key.track, key.challenge, key.weather, key.season, user})
  local improved = stored == nil or time_ms < stored.time_ms
  if improved then
    -- A new run: earlier drift reports were about the old one.
    nk.sql_exec([[DELETE FROM korveld_ranking_report WHERE track_id = $1 AND challenge_id = $2 AND weather = $3 AND
        season = $4 AND owner_id = $5]], {key.track, key.challenge, key.weather, key.season, user})
    nk.sql_exec([[INSERT INTO korveld_ranking (track_id, challenge_id, weather, season, user_id, username, time_ms,
        replay, country, status, drift, update_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, 0, 0, $10)
        ON CONFLICT (track_id, challenge_id, weather, season, user_id) DO UPDATE SET username = excluded.username,
        time_ms = excluded.time_ms, replay = excluded.replay, country = excluded.country, status = 0, drift = 0,
        update_ms = excluded.update_ms]],
      {key.track, key.challenge, key.weather, key.season, user, context.username, time_ms, replay, country, now})
  end
  nk.sql_exec("UPDATE korveld_track SET race_count = race_count + 1 WHERE id = $1", {track})
  if challenge then
    if challenge.accept_type == C.PUBLIC and not C.is_collection(challenge) then
      C.join(challenge, user, context.username, true)
    end
    if C.is_collection(challenge) then
      C.grant_level_rewards(challenge, user)
    end
  end
  local best = U.one("SELECT time_ms, update_ms FROM korveld_ranking WHERE track_id = $1 AND challenge_id = $2 AND " ..
    "weather = $3 AND season = $4 AND user_id = $5", {key.track, key.challenge, key.weather, key.season, user})
  return U.object({rank = U.s(M.place(key, best.time_ms, best.update_ms)), time = U.s(best.time_ms),
    improved = U.flag(improved)})
end

-- "ranking_score": how far another player's run drifted when the caller raced it as a ghost (drift x 100,
-- 1..1000). One report per reporter and run; a run reported as drifting far by several players is flagged.
local function score(context, payload)
  local reporter = U.player(context, "No replay scoring for guests")
  local p = U.payload(payload)
  local key = key_of(p)
  local owner = U.uuid(p, "playerid")
  local value = U.int(p, "score", {min = 1, max = 1000})
  if not U.is_confirmed(reporter) then
    U.fail("No replay scoring for unconfirmed accounts", U.DENIED)
  end
  local row = U.one("SELECT status FROM korveld_ranking WHERE track_id = $1 AND challenge_id = $2 AND weather = $3 " ..
    "AND season = $4 AND user_id = $5", {key.track, key.challenge, key.weather, key.season, owner})
  if row == nil then
    U.fail("replay not found", U.NOT_FOUND)
  end
  if owner == reporter then
    return U.object({result = "0"})
  end
  nk.sql_exec([[INSERT INTO korveld_ranking_report (track_id, challenge_id, weather, season, owner_id, reporter_id,
      score) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (track_id, challenge_id, weather, season, owner_id,
      reporter_id) DO UPDATE SET score = excluded.score]],
    {key.track, key.challenge, key.weather, key.season, owner, reporter, value})
  local totals = U.one([[SELECT COUNT(*) AS n, SUM(score) AS total FROM korveld_ranking_report WHERE track_id = $1 AND
      challenge_id = $2 AND weather = $3 AND season = $4 AND owner_id = $5]],
    {key.track, key.challenge, key.weather, key.season, owner})
  local drift = math.floor(totals.total / totals.n + 0.5)
  local status = row.status
  -- Confirmed and invalid runs keep what an admin decided.
  if status == M.VALID or status == M.FLAGGED then
    status = (totals.n >= FLAG_REPORTS and drift >= FLAG_DRIFT) and M.FLAGGED or M.VALID
  end
  nk.sql_exec([[UPDATE korveld_ranking SET drift = $6, status = $7 WHERE track_id = $1 AND challenge_id = $2 AND
      weather = $3 AND season = $4 AND user_id = $5]],
    {key.track, key.challenge, key.weather, key.season, owner, drift, status})
  return U.object({result = "1", drift = U.s(drift), reports = U.s(totals.n)})
end

local function page_of(p)
  return U.int(p, "offset", {min = 0, max = 1000000, default = 0}), U.int(p, "count", {min = 1, max = 100, default = 50})
end

local function points_rows(entries, offset, count)
  local rows = {}
  for i = offset + 1, math.min(#entries, offset + count) do
    local entry = entries[i]
    rows[#rows + 1] = {username = entry.username, playerid = entry.user_id, time = U.s(entry.total or 0),
      status = "0", drift = "0", score = U.s(entry.points), country = entry.country or ""}
  end
  return rows
end

-- "ranking_getlist": one page of a course ranking; with the nil course id, the points standings of a competition.
local function getlist(context, payload)
  U.user(context)
  local p = U.payload(payload)
  local offset, count = page_of(p)
  local track = U.uuid(p, "trackid", {nil_ok = true})
  local challenge_id = U.uuid(p, "challengeid", {nil_ok = true})
  if track == nil then
    if challenge_id == nil then
      U.fail("missing field trackid")
    end
    return U.array(points_rows(C.standings(C.require(challenge_id)), offset, count))
  end
  local key = {track = track, challenge = challenge_id or "", weather = U.int(p, "weather", {min = 0, max = 2,
    default = 0}), season = U.int(p, "season", {min = 0, max = 100000, default = 0})}
  local rows = {}
  for _, row in ipairs(nk.sql_query([[SELECT user_id, username, time_ms, status, drift, country FROM korveld_ranking
      WHERE ]] .. KEY .. " " .. ORDER .. " LIMIT $5 OFFSET $6", {key.track, key.challenge, key.weather, key.season,
      count, offset})) do
    rows[#rows + 1] = {username = row.username, playerid = row.user_id, time = U.s(row.time_ms),
      status = U.s(row.status), drift = U.s(row.drift), score = "0", country = row.country}
  end
  return U.array(rows)
end

-- "ranking_geteventlist": one page of an event's results (summed times of its races, points by place).
local function geteventlist(context, payload)
  U.user(context)
  local p = U.payload(payload)
  local offset, count = page_of(p)
  local challenge = C.require(U.uuid(p, "challengeid"))
  local event_id = U.int(p, "eventid", {min = 0, max = 1000})
  for _, event in ipairs(C.events(challenge.id)) do
    if event.event_id == event_id then
      return U.array(points_rows(C.event_results(challenge, event), offset, count))
    end
  end
  U.fail("event not found", U.NOT_FOUND)
end

nk.register_rpc(getentry, "ranking_getentry")
nk.register_rpc(getbyrank, "ranking_getbyrank")
nk.register_rpc(getnextbest, "ranking_getnextbest")
nk.register_rpc(update, "ranking_update")
nk.register_rpc(score, "ranking_score")
nk.register_rpc(getlist, "ranking_getlist")
nk.register_rpc(geteventlist, "ranking_geteventlist")

return M
