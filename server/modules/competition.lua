-- Competitions, collections and tutorials: their events, who takes part, event results and standings, player
-- levels, and the rewards that go with them. Shared by the competition and ranking RPCs.
local nk = require("nakama")
local U = require("util")
local inventory = require("inventory")

local C = {}

C.NONE = 0
C.COMMUNITY_FEATURED = 1
C.COMMUNITY_CUP = 2
C.OFFICIAL_REGULAR = 3
C.OFFICIAL_CUP = 4
C.COLLECTION = 5
C.TUTORIAL = 6

C.PUBLIC = 0
C.BY_CODE = 1
C.PRIVATE = 2

C.REWARD_PERCENTAGE = 0
C.REWARD_ABSOLUTE = 1
C.REWARD_PARTICIPATE = 2
C.REWARD_TIMELIMIT = 3
C.REWARD_ONE_LEVEL = 4
C.REWARD_ALL_LEVELS = 5
C.REWARD_JOIN = 6

-- Status values: 0 running normally, 1 closed (rewards handed out), 4 highlighted.
C.STATUS_CLOSED = 1
C.STATUS_HIGHLIGHTED = 4

-- Collections and tutorials never end.
C.NEVER_MS = 4102444800000

C.AWARDED_POINTS = 204

-- Points of the places of an event; every later finisher scores 1.
local POINTS = {100, 80, 60, 50, 45, 40, 36, 32, 29, 26, 24, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6,
  5, 4, 3, 2, 1}

-- Competitions whose end passed are closed (rewards handed out) a few at a time, when lists are read.
local SETTLE_BATCH = 5

function C.points_of_place(place)
  return POINTS[place] or 1
end

function C.is_collection(challenge)
  return challenge.flags == C.COLLECTION or challenge.flags == C.TUTORIAL
end

function C.get(id)
  return U.one([[SELECT id, creator_id, creator_name, name, description, flags, accept_type, show_weather, status,
      code, start_ms, end_ms, create_ms, rewards_done FROM korveld_challenge WHERE id = $1]], {id})
end

function C.require(id)
  local challenge = C.get(id)
  if challenge == nil then
    U.fail("competition not found", U.NOT_FOUND)
  end
  return challenge
end

function C.races(id)
  return nk.sql_query([[SELECT r.race_id, r.position, r.event_id, r.track_id, r.weather, r.show_weather, r.start_ms,
      r.end_ms, r.level2_ms, r.level3_ms, t.name AS track_name, t.race_type, t.area_id
      FROM korveld_challenge_race r LEFT JOIN korveld_track t ON t.id = r.track_id
      WHERE r.challenge_id = $1 ORDER BY r.position]], {id})
end

-- The events in order, each {event_id, races = {...}, weather, start_ms, end_ms}.
function C.events(id)
  local events = {}
  local by_id = {}
  for _, race in ipairs(C.races(id)) do
    local event = by_id[race.event_id]
    if event == nil then
      event = {event_id = race.event_id, races = {}, weather = race.weather, start_ms = race.start_ms,
        end_ms = race.end_ms, level2_ms = race.level2_ms, level3_ms = race.level3_ms}
      by_id[race.event_id] = event
      events[#events + 1] = event
    end
    event.races[#event.races + 1] = race
  end
  table.sort(events, function(a, b) return a.event_id < b.event_id end)
  return events
end

function C.rewards(id)
  return nk.sql_query([[SELECT position, reward_type, race_id, reward_limit, item_id, item_count
      FROM korveld_challenge_reward WHERE challenge_id = $1 ORDER BY position]], {id})
end

function C.participant(id, user_id)
  return U.one("SELECT user_id, confirmed FROM korveld_challenge_player WHERE challenge_id = $1 AND user_id = $2",
    {id, user_id})
end

-- True when the player may race for the competition: public ones admit everyone, others need a confirmation.
function C.admitted(challenge, user_id)
  if C.is_collection(challenge) or challenge.accept_type == C.PUBLIC then
    return true
  end
  local player = C.participant(challenge.id, user_id)
  return player ~= nil and player.confirmed == 1
end

function C.running(challenge, now)
  return challenge.start_ms <= now and now <= challenge.end_ms
end

-- Enters a player (confirmed or as a request); the join reward comes with the confirmation.
function C.join(challenge, user_id, username, confirmed)
  local existing = C.participant(challenge.id, user_id)
  if existing and existing.confirmed == 1 then
    return
  end
  nk.sql_exec([[INSERT INTO korveld_challenge_player (challenge_id, user_id, username, confirmed, join_ms)
      VALUES ($1, $2, $3, $4, $5) ON CONFLICT (challenge_id, user_id) DO UPDATE SET confirmed = excluded.confirmed]],
    {challenge.id, user_id, username, confirmed and 1 or 0, U.now_ms()})
  if confirmed then
    for _, reward in ipairs(C.rewards(challenge.id)) do
      if reward.reward_type == C.REWARD_JOIN then
        C.grant(challenge, reward, user_id)
      end
    end
  end
end

-- Hands one reward to a player once.
function C.grant(challenge, reward, user_id)
  local done = nk.sql_exec([[INSERT INTO korveld_reward_grant (challenge_id, position, user_id, grant_ms)
      VALUES ($1, $2, $3, $4) ON CONFLICT (challenge_id, position, user_id) DO NOTHING]],
    {challenge.id, reward.position, user_id, U.now_ms()})
  if done > 0 and reward.item_count > 0 and inventory.item(reward.item_id) then
    inventory.add(user_id, reward.item_id, reward.item_count, true)
  end
end

-- Results of one event: players with a time on every race of it, by their summed time.
function C.event_results(challenge, event)
  local first = event.races[1].track_id
  local second = event.races[2] and event.races[2].track_id or first
  local rows = nk.sql_query([[SELECT user_id, MAX(username) AS username, MAX(country) AS country,
      SUM(time_ms) AS total, MAX(update_ms) AS last FROM korveld_ranking
      WHERE challenge_id = $1 AND weather = $2 AND season = 0 AND status <> 3 AND (track_id = $3 OR track_id = $4)
      GROUP BY user_id HAVING COUNT(*) = $5 ORDER BY total, last, user_id]],
    {challenge.id, event.weather, first, second, #event.races})
  for place, row in ipairs(rows) do
    row.place = place
    row.points = C.points_of_place(place)
  end
  return rows
end

-- Standings over all events: points summed, higher first; ties by name.
function C.standings(challenge)
  local totals = {}
  local order = {}
  for _, event in ipairs(C.events(challenge.id)) do
    for _, row in ipairs(C.event_results(challenge, event)) do
      local entry = totals[row.user_id]
      if entry == nil then
        entry = {user_id = row.user_id, username = row.username, country = row.country, points = 0, events = 0}
        totals[row.user_id] = entry
        order[#order + 1] = entry
      end
      entry.points = entry.points + row.points
      entry.events = entry.events + 1
    end
  end
  table.sort(order, function(a, b)
    if a.points ~= b.points then
      return a.points > b.points
    end
    if a.username ~= b.username then
      return a.username < b.username
    end
    return a.user_id < b.user_id
  end)
  for place, entry in ipairs(order) do
    entry.place = place
  end
  return order
end

-- Level of a time on a collection course: 3 below a set level-3 time, 2 below a set level-2 time, 1 finished,
-- 0 without a time.
function C.level(event, time_ms)
  if time_ms == nil or time_ms <= 0 then
    return 0
  end
  if event.level3_ms > 0 and time_ms < event.level3_ms then
    return 3
  end
  if event.level2_ms > 0 and time_ms < event.level2_ms then
    return 2
  end
  return 1
end

-- The player's best time per course in the competition.
function C.player_times(challenge_id, user_id)
  local times = {}
  for _, row in ipairs(nk.sql_query([[SELECT track_id, MIN(time_ms) AS time_ms FROM korveld_ranking
      WHERE challenge_id = $1 AND user_id = $2 AND status <> 3 GROUP BY track_id]], {challenge_id, user_id})) do
    times[row.track_id] = row.time_ms
  end
  return times
end

-- Level rewards of a collection or tutorial, checked after each run.
function C.grant_level_rewards(challenge, user_id)
  local times = C.player_times(challenge.id, user_id)
  local highest, lowest = 0, 3
  local events = C.events(challenge.id)
  for _, event in ipairs(events) do
    local level = C.level(event, times[event.races[1].track_id])
    highest = math.max(highest, level)
    lowest = math.min(lowest, level)
  end
  if #events == 0 then
    lowest = 0
  end
  for _, reward in ipairs(C.rewards(challenge.id)) do
    if (reward.reward_type == C.REWARD_ONE_LEVEL and highest >= reward.reward_limit) or
        (reward.reward_type == C.REWARD_ALL_LEVELS and lowest >= reward.reward_limit) then
      C.grant(challenge, reward, user_id)
    end
  end
end

-- Closes a finished competition: hands out its place, participation and time rewards and tells every ranked
-- player the points they scored.
function C.distribute(challenge)
  local standings = C.standings(challenge)
  local rewards = C.rewards(challenge.id)
  local events = C.events(challenge.id)
  for _, reward in ipairs(rewards) do
    if reward.reward_type == C.REWARD_PERCENTAGE or reward.reward_type == C.REWARD_ABSOLUTE then
      local last = reward.reward_limit
      if reward.reward_type == C.REWARD_PERCENTAGE then
        last = math.ceil(#standings * reward.reward_limit / 100)
      end
      for _, entry in ipairs(standings) do
        if entry.place <= last then
          C.grant(challenge, reward, entry.user_id)
        end
      end
    elseif reward.reward_type == C.REWARD_PARTICIPATE then
      for _, entry in ipairs(standings) do
        if entry.events >= math.min(reward.reward_limit, #events) then
          C.grant(challenge, reward, entry.user_id)
        end
      end
    elseif reward.reward_type == C.REWARD_TIMELIMIT then
      for _, row in ipairs(nk.sql_query([[SELECT DISTINCT k.user_id FROM korveld_ranking k
          JOIN korveld_challenge_race r ON r.challenge_id = k.challenge_id AND r.track_id = k.track_id
          WHERE k.challenge_id = $1 AND r.race_id = $2 AND k.time_ms < $3 AND k.status <> 3]],
          {challenge.id, reward.race_id, reward.reward_limit})) do
        C.grant(challenge, reward, row.user_id)
      end
    end
  end
  for _, entry in ipairs(standings) do
    nk.notification_send(entry.user_id, challenge.name .. ": " .. U.s(entry.points) .. " points, place " ..
      U.s(entry.place), {challengeId = challenge.id, points = U.s(entry.points), rank = U.s(entry.place)},
      C.AWARDED_POINTS, "", true)
  end
  local status = challenge.status == 0 and C.STATUS_CLOSED or challenge.status
  nk.sql_exec("UPDATE korveld_challenge SET rewards_done = 1, status = $2 WHERE id = $1", {challenge.id, status})
end

-- Closes competitions whose end has passed (a few per call).
function C.settle(now)
  for _, row in ipairs(nk.sql_query([[SELECT id FROM korveld_challenge WHERE rewards_done = 0 AND end_ms < $1 AND
      flags <> $2 AND flags <> $3 ORDER BY end_ms LIMIT $4]], {now, C.COLLECTION, C.TUTORIAL, SETTLE_BATCH})) do
    C.distribute(C.get(row.id))
  end
end

-- Form encoding of a description (blank as "+", letters, digits and !()*-._ as they are, the rest %XX).
function C.url_encode(text)
  text = string.gsub(text, "[^%w !()*%-._]", function(c) return string.format("%%%02X", string.byte(c)) end)
  return (string.gsub(text, " ", "+"))
end

function C.url_decode(text)
  text = string.gsub(text, "%+", " ")
  return (string.gsub(text, "%%(%x%x)", function(hex) return string.char(tonumber(hex, 16)) end))
end

-- The joining code of a competition that needs one: six characters of its id from the second on, upper case
-- (the same code the game derives for the creator).
function C.code_for(id)
  return string.upper(string.sub(id, 2, 7))
end

return C
