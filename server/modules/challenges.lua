-- Competition RPCs: lists, summaries, details, creation, the creation check, joining and the creator's answer to
-- a join request.
local nk = require("nakama")
local U = require("util")
local C = require("competition")
local inventory = require("inventory")

local M = {}

local HOUR_MS = 3600 * 1000
local DAY_MS = 24 * HOUR_MS
local MAX_NAME = 40
local MAX_DESCRIPTION = 500
local MAX_RACES = 20
local MAX_EVENTS = 20

local REQUEST_PARTICIPATION = 201
local CONFIRMED_PARTICIPATION = 202
local DECLINED_PARTICIPATION = 203

-- Filters of "challenge_getlist": {lowest flags, highest flags, lowest admission, highest admission}.
local FILTERS = {
  [0] = {C.OFFICIAL_REGULAR, C.OFFICIAL_CUP, 0, 2},
  [1] = {C.COMMUNITY_FEATURED, C.COMMUNITY_CUP, 0, 2},
  [2] = {C.NONE, C.NONE, C.PUBLIC, C.PUBLIC},
  [3] = {C.NONE, C.NONE, C.BY_CODE, C.PRIVATE},
  [4] = {C.COMMUNITY_FEATURED, C.OFFICIAL_CUP, 0, 2},
  [5] = {C.TUTORIAL, C.TUTORIAL, 0, 2},
  [6] = {C.COLLECTION, C.COLLECTION, 0, 2},
}

-- "challenge_getlist": ids of the competitions of one kind, running and upcoming or (closed = 1) ended.
local function getlist(context, payload)
  U.user(context)
  local p = U.payload(payload)
  local filter = FILTERS[U.int(p, "filter", {min = 0, max = 6})]
  local closed = U.int(p, "closed", {min = 0, max = 1, default = 0})
  local offset = U.int(p, "offset", {min = 0, max = 1000000, default = 0})
  local count = U.int(p, "count", {min = 1, max = 100, default = 100})
  local now = U.now_ms()
  C.settle(now)
  local sql
  if closed == 1 then
    sql = [[SELECT id FROM korveld_challenge WHERE flags >= $1 AND flags <= $2 AND accept_type >= $3 AND
        accept_type <= $4 AND end_ms < $5 ORDER BY end_ms DESC, id LIMIT $6 OFFSET $7]]
  else
    sql = [[SELECT id FROM korveld_challenge WHERE flags >= $1 AND flags <= $2 AND accept_type >= $3 AND
        accept_type <= $4 AND end_ms >= $5 ORDER BY start_ms, create_ms, id LIMIT $6 OFFSET $7]]
  end
  local out = {}
  for _, row in ipairs(nk.sql_query(sql, {filter[1], filter[2], filter[3], filter[4], now, count, offset})) do
    out[#out + 1] = {id = row.id}
  end
  return U.array(out)
end

-- The summary record of a competition for `user_id`.
function M.summary(challenge, user_id)
  local player = C.participant(challenge.id, user_id)
  local record = {
    id = challenge.id,
    creatoruserid = challenge.creator_id,
    username = challenge.creator_name,
    description = C.url_encode(challenge.description),
    flags = U.s(challenge.flags),
    playerid = player and user_id or "",
    status = U.s(challenge.status),
    name = challenge.name,
    showweather = U.flag(challenge.show_weather == 1),
    accepttype = U.s(challenge.accept_type),
    confirmed = U.flag(player ~= nil and player.confirmed == 1),
    access = "1",
    startdate = U.s(challenge.start_ms),
    enddate = U.s(challenge.end_ms),
  }
  -- The joining code is the creator's to hand out.
  if challenge.creator_id == user_id and challenge.accept_type ~= C.PUBLIC then
    record.code = challenge.code
  end
  return record
end

-- "challenge_getlistdata": summaries of the given competitions, in their order; unknown ids are left out.
local function getlistdata(context, payload)
  local user = U.user(context)
  local p = U.payload(payload)
  local out = {}
  for _, id in ipairs(U.list(p, "ids", {max = 100})) do
    if U.is_uuid(id) then
      local challenge = C.get(string.lower(id))
      if challenge then
        out[#out + 1] = M.summary(challenge, user)
      end
    end
  end
  return U.array(out)
end

-- Place of the player's time on one course of the competition (1 = fastest).
local function place_on(challenge_id, race, time_ms)
  local row = U.one([[SELECT COUNT(*) AS faster FROM korveld_ranking WHERE challenge_id = $1 AND track_id = $2 AND
      weather = $3 AND season = 0 AND status <> 3 AND time_ms < $4]], {challenge_id, race.track_id, race.weather,
    time_ms})
  return row.faster + 1
end

-- "challenge_getalldetails": races grouped by event, rewards, and the caller's times, places and points.
local function getalldetails(context, payload)
  local user = U.user(context)
  local p = U.payload(payload)
  local challenge = C.require(U.uuid(p, "challengeid"))
  local collection = C.is_collection(challenge)
  local races = {}
  for _, race in ipairs(C.races(challenge.id)) do
    races[#races + 1] = {
      id = race.race_id,
      eventid = U.s(race.event_id),
      challengeid = challenge.id,
      trackid = race.track_id,
      name = race.track_name or "",
      racetype = U.s(race.race_type or 0),
      areaid = U.s(race.area_id or 0),
      weather = U.s(race.weather),
      showweather = U.flag(race.show_weather == 1),
      -- Collections carry their level times where competitions carry dates.
      datetimestart = U.s(collection and race.level2_ms or race.start_ms),
      datetimeend = U.s(collection and race.level3_ms or race.end_ms),
    }
  end
  local rewards = {}
  for _, reward in ipairs(C.rewards(challenge.id)) do
    rewards[#rewards + 1] = {
      rewardtype = U.s(reward.reward_type),
      raceid = reward.race_id,
      rewardlimit = U.s(reward.reward_limit),
      itemid = U.s(reward.item_id),
      itemcount = U.s(reward.item_count),
    }
  end
  local rankings = {}
  local times = C.player_times(challenge.id, user)
  local seen = {}
  for _, race in ipairs(C.races(challenge.id)) do
    local time_ms = times[race.track_id]
    if time_ms and not seen[race.track_id] then
      seen[race.track_id] = true
      rankings[#rankings + 1] = {trackid = race.track_id, time = U.s(time_ms),
        rankingvalue = U.s(place_on(challenge.id, race, time_ms))}
    end
  end
  local eventranking = {}
  local absrank = {}
  if not collection then
    for _, event in ipairs(C.events(challenge.id)) do
      for _, row in ipairs(C.event_results(challenge, event)) do
        if row.user_id == user then
          eventranking[#eventranking + 1] = {eventid = U.s(event.event_id), rankingvalue = U.s(row.place),
            points = U.s(row.points), time = U.s(row.total)}
        end
      end
    end
    local standings = C.standings(challenge)
    for _, entry in ipairs(standings) do
      if entry.user_id == user then
        absrank[1] = {rankingvalue = U.s(entry.place), playercount = U.s(#standings), points = U.s(entry.points)}
      end
    end
  end
  return U.object({races = races, rewards = rewards, rankings = rankings, absrank = absrank,
    eventranking = eventranking})
end

-- The events of a "challenge_create" payload, checked: ids 0..n-1, each with its announced number of races
-- (one, or two for a combination), one weather and one pair of dates; every course published and used once.
local function read_events(p, collection, now, trusted)
  local races = U.objects(p, "races", {max = MAX_RACES})
  if #races == 0 then
    U.fail("Competition must have at least one race")
  end
  local events = {}
  local used = {}
  for _, race in ipairs(races) do
    local event_id = U.int(race, "eventid", {min = 0, max = MAX_EVENTS - 1})
    local entry = {
      track_id = U.uuid(race, "trackid"),
      count = U.int(race, "racecount", {min = 1, max = 2}),
      weather = U.int(race, "weather", {min = 0, max = 2}),
      show_weather = U.int(race, "showweather", {min = 0, max = 1, default = 1}),
      start_ms = U.int(race, "starttime", {min = 0, max = 1e14}),
      end_ms = U.int(race, "endtime", {min = 0, max = 1e14}),
    }
    if used[entry.track_id] then
      U.fail("each course may be raced in one event only")
    end
    used[entry.track_id] = true
    local course = U.one("SELECT published, race_type FROM korveld_track WHERE id = $1", {entry.track_id})
    if course == nil or course.published ~= 1 then
      U.fail("course " .. entry.track_id .. " is not published", U.NOT_FOUND)
    end
    local event = events[event_id + 1]
    if event == nil then
      event = {event_id = event_id, races = {}, weather = entry.weather, show_weather = entry.show_weather,
        start_ms = entry.start_ms, end_ms = entry.end_ms, count = entry.count}
      events[event_id + 1] = event
    elseif event.weather ~= entry.weather or event.start_ms ~= entry.start_ms or event.end_ms ~= entry.end_ms or
        event.count ~= entry.count then
      U.fail("the races of event " .. event_id .. " must share weather, dates and race count")
    end
    event.races[#event.races + 1] = entry.track_id
  end
  local count = 0
  for _ in pairs(events) do
    count = count + 1
  end
  for i = 1, count do
    local event = events[i]
    if event == nil then
      U.fail("event ids must run from 0 without gaps")
    end
    if #event.races ~= event.count then
      U.fail("event " .. event.event_id .. " announces " .. event.count .. " races")
    end
    if not collection then
      -- The span is taken without its sign, as the game's own check does; it is stored start first.
      local start_ms, end_ms = math.min(event.start_ms, event.end_ms), math.max(event.start_ms, event.end_ms)
      -- Seed data may start in the past; everything else keeps the game's own date rules.
      if not trusted and event.end_ms < now + HOUR_MS then
        U.fail("Race end date must be at least one hour from now")
      end
      if not trusted and event.start_ms < now - HOUR_MS then
        U.fail("Race start date must not be more than one hour in the past")
      end
      if end_ms - start_ms < HOUR_MS then
        U.fail("Race must last at least one hour")
      end
      if end_ms - start_ms > 31 * DAY_MS then
        U.fail("A Race must not last longer than a month")
      end
      event.start_ms, event.end_ms = start_ms, end_ms
    end
  end
  return events
end

-- Creates a competition from a "challenge_create" payload; `trusted` (seed data) skips the rules about dates
-- relative to now.
function M.create(context, p, creator_id, creator_name, trusted)
  local now = U.now_ms()
  local flags = U.int(p, "flags", {min = 0, max = 6})
  local collection = flags == C.COLLECTION or flags == C.TUTORIAL
  local accept = U.int(p, "accepttype", {min = 0, max = 2})
  local name = U.str(p, "name", {min = 1, max = MAX_NAME})
  if name:find("[%z\1-\31\127]") then
    U.fail("competition name must not hold control characters")
  end
  local description = C.url_decode(U.str(p, "description", {max = MAX_DESCRIPTION * 3, optional = true}))
  if U.length(description) > MAX_DESCRIPTION then
    U.fail("description is longer than " .. MAX_DESCRIPTION .. " characters")
  end
  local show_weather = U.int(p, "showweather", {min = 0, max = 1, default = 1})
  local events = read_events(p, collection, now, trusted)
  local start_ms, end_ms = now, C.NEVER_MS
  if not collection then
    start_ms, end_ms = events[1].start_ms, events[1].end_ms
    for _, event in ipairs(events) do
      start_ms = math.min(start_ms, event.start_ms)
      end_ms = math.max(end_ms, event.end_ms)
    end
    if end_ms - start_ms > 200 * DAY_MS then
      U.fail("A Competition must not last longer than 200 days")
    end
    if not trusted and end_ms < now + DAY_MS then
      U.fail("Competition must end at least one day from now")
    end
  end
  local id = p.id ~= nil and U.uuid(p, "id") or nk.uuid_v4()
  local code = accept == C.PUBLIC and "" or C.code_for(id)
  nk.sql_exec([[INSERT INTO korveld_challenge (id, creator_id, creator_name, name, description, flags, accept_type,
      show_weather, status, code, start_ms, end_ms, create_ms, rewards_done)
      VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 0, $9, $10, $11, $12, 0)]],
    {id, creator_id, creator_name, name, description, flags, accept, show_weather, code, start_ms, end_ms, now})
  local position = 0
  for _, event in ipairs(events) do
    for _, track_id in ipairs(event.races) do
      nk.sql_exec([[INSERT INTO korveld_challenge_race (challenge_id, race_id, position, event_id, track_id, weather,
          show_weather, start_ms, end_ms, level2_ms, level3_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)]],
        {id, id .. ":" .. position, position, event.event_id, track_id, event.weather, event.show_weather,
          collection and start_ms or event.start_ms, collection and end_ms or event.end_ms,
          collection and event.start_ms or 0, collection and event.end_ms or 0})
      position = position + 1
    end
  end
  return id, code
end

local function open_count(user_id)
  local row = U.one([[SELECT COUNT(*) AS n FROM korveld_challenge WHERE creator_id = $1 AND end_ms >= $2 AND
      flags <> $3 AND flags <> $4]], {user_id, U.now_ms(), C.COLLECTION, C.TUTORIAL})
  return row.n
end

-- "challenge_create": a player's community competition (admins may create every kind). It costs a creation
-- point, and a player runs one competition at a time.
local function create(context, payload)
  local user = U.player(context, "Guests are not allowed to create challenges.")
  local p = U.payload(payload)
  local admin = U.is_admin(context)
  if not U.is_confirmed(user) then
    U.fail("Please confirm your account to create challenges.", U.DENIED)
  end
  if not admin and U.int(p, "flags", {min = 0, max = 6}) ~= C.NONE then
    U.fail("only community competitions can be created", U.DENIED)
  end
  if not admin and open_count(user) > 0 then
    U.fail("You can only have one active competition at a time.", U.PRECONDITION)
  end
  inventory.ensure_starter(user)
  if not admin and not inventory.take(user, inventory.ITEMID_CREATIONPOINT, 1) then
    U.fail("no creation points left", U.PRECONDITION)
  end
  p.id = nil
  local id, code = M.create(context, p, user, context.username)
  C.join(C.get(id), user, context.username, true)
  return U.object({id = id, code = code})
end

-- "challenge_createcheck": how many of the caller's competitions still run.
local function createcheck(context, payload)
  local user = U.user(context)
  U.payload(payload)
  return U.array({{openchallenges = U.s(open_count(user))}})
end

-- "challenge_participate": joins a competition. Public ones admit at once; a code admits to the others; without
-- a code a private competition gets a join request that its creator answers. Answers "1" when admitted.
local function participate(context, payload)
  local user = U.player(context, "You can not join as a guest player.")
  local p = U.payload(payload)
  local challenge = C.require(U.uuid(p, "challengeid"))
  local code = string.lower(U.str(p, "code", {max = 16, optional = true}))
  local now = U.now_ms()
  if not C.is_collection(challenge) and challenge.end_ms < now then
    U.fail("the competition has ended", U.PRECONDITION)
  end
  if C.is_collection(challenge) or challenge.accept_type == C.PUBLIC or challenge.creator_id == user then
    C.join(challenge, user, context.username, true)
    return "1"
  end
  local existing = C.participant(challenge.id, user)
  if existing and existing.confirmed == 1 then
    return "1"
  end
  if code ~= "" then
    if code ~= string.lower(challenge.code) then
      return U.object({result = "incorrect code"})
    end
    C.join(challenge, user, context.username, true)
    return "1"
  end
  if challenge.accept_type == C.BY_CODE then
    return U.object({result = "incorrect code"})
  end
  if existing == nil then
    C.join(challenge, user, context.username, false)
    nk.notification_send(challenge.creator_id, "Join request",
      {challengeId = challenge.id, senderHandle = context.username, name = challenge.name},
      REQUEST_PARTICIPATION, user, true)
  end
  return U.object({result = "request sent"})
end

-- "challenge_confirm": the creator admits ("confirm" 1) or declines a player who asked to join.
local function confirm(context, payload)
  local user = U.player(context)
  local p = U.payload(payload)
  local challenge = C.require(U.uuid(p, "challengeid"))
  local player = U.uuid(p, "playerid")
  local accepted = U.int(p, "confirm", {min = 0, max = 1}) == 1
  if challenge.creator_id ~= user and not U.is_admin(context) then
    U.fail("competition not owned by player", U.DENIED)
  end
  local request = C.participant(challenge.id, player)
  if request == nil then
    U.fail("no join request of this player", U.NOT_FOUND)
  end
  if request.confirmed == 1 then
    return U.object({result = "1"})
  end
  local content = {challengeId = challenge.id, senderHandle = context.username, name = challenge.name}
  if accepted then
    local name = U.one("SELECT username FROM korveld_challenge_player WHERE challenge_id = $1 AND user_id = $2",
      {challenge.id, player}).username
    C.join(challenge, player, name, true)
    nk.notification_send(player, "Join request accepted: " .. challenge.name, content, CONFIRMED_PARTICIPATION,
      user, true)
  else
    nk.sql_exec("DELETE FROM korveld_challenge_player WHERE challenge_id = $1 AND user_id = $2",
      {challenge.id, player})
    nk.notification_send(player, "Join request declined: " .. challenge.name, content, DECLINED_PARTICIPATION,
      user, true)
  end
  return U.object({result = "1"})
end

nk.register_rpc(getlist, "challenge_getlist")
nk.register_rpc(getlistdata, "challenge_getlistdata")
nk.register_rpc(getalldetails, "challenge_getalldetails")
nk.register_rpc(create, "challenge_create")
nk.register_rpc(createcheck, "challenge_createcheck")
nk.register_rpc(participate, "challenge_participate")
nk.register_rpc(confirm, "challenge_confirm")

return M
