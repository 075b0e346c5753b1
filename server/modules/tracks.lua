-- Courses: lists by filter, listing records, course data, bookmarks, saving, publishing, deleting, flags and
-- ratings. A course is visible to everyone once published, before that only to its creator.
local nk = require("nakama")
local U = require("util")
local course = require("course")

local M = {}

-- Most unpublished courses one player keeps.
local MAX_UNPUBLISHED = 100
local MAX_NAME = 30
local MAX_DESCRIPTION = 500
local MAX_SEARCH = 50
-- Known course flags: bit 0, a valid trial run on the unpublished course.
local KNOWN_FLAGS = 1

-- Whole numbers the reply writes as text come out of the query as text already.
local COLUMNS = [[t.id, t.creator_id, t.creator_name, CAST(t.area_id AS TEXT) AS area_id,
  CAST(t.race_type AS TEXT) AS race_type, t.name, t.description, CAST(t.version AS TEXT) AS version,
  CAST(t.flags AS TEXT) AS flags, t.hash, t.published, CAST(t.race_count AS TEXT) AS race_count, t.rating_sum,
  t.rating_count]]

function M.rating_text(row)
  if row.rating_count == nil or row.rating_count == 0 then
    return "0"
  end
  return string.format("%.2f", row.rating_sum / row.rating_count)
end

-- The listing record of a course row as the client reads it; `data` only when asked for.
function M.record(row, with_data)
  local record = {
    id = row.id,
    areaid = U.s(row.area_id),
    creatoruserid = row.creator_id,
    username = row.creator_name,
    flags = U.s(row.flags),
    name = row.name,
    description = row.description,
    published = U.flag(row.published == 1),
    racecount = U.s(row.race_count),
    racetype = U.s(row.race_type),
    version = U.s(row.version),
    score = M.rating_text(row),
    bookmarked = U.flag(row.bookmarked ~= nil),
    hash = row.hash,
  }
  if with_data then
    record.data = row.data
  end
  return record
end

-- The course row visible to `user_id` (published, or the caller's own), with its bookmark mark; nil otherwise.
function M.visible(id, user_id, with_data)
  local row = U.one("SELECT " .. COLUMNS .. [[, t.data,
      (SELECT 1 FROM korveld_bookmark b WHERE b.user_id = $2 AND b.track_id = t.id) AS bookmarked
      FROM korveld_track t WHERE t.id = $1]], {id, user_id})
  if row == nil or (row.published ~= 1 and row.creator_id ~= user_id) then
    return nil
  end
  if not with_data then
    row.data = nil
  end
  return row
end

-- The caller's own course, refusing unknown ids and others' courses.
local function own(id, user_id, message)
  local row = U.one("SELECT id, creator_id, published, race_type, data FROM korveld_track WHERE id = $1", {id})
  if row == nil then
    U.fail("track not found", U.NOT_FOUND)
  end
  if row.creator_id ~= user_id then
    U.fail(message or "track not owned by player", U.DENIED)
  end
  return row
end

local function ids_of(rows)
  local out = {}
  local seen = {}
  for _, row in ipairs(rows) do
    if not seen[row.id] then
      seen[row.id] = true
      out[#out + 1] = {id = row.id}
    end
  end
  return out
end

local LIST_SQL = {
  Popularity = [[SELECT id FROM korveld_track WHERE published = 1 AND area_id = $1 AND race_type = $2
      ORDER BY race_count DESC, publish_ms DESC, id LIMIT $3 OFFSET $4]],
  Rating = [[SELECT id FROM korveld_track WHERE published = 1 AND area_id = $1 AND race_type = $2
      ORDER BY CASE WHEN rating_count = 0 THEN 0 ELSE rating_sum * 1.0 / rating_count END DESC, rating_count DESC,
      publish_ms DESC, id LIMIT $3 OFFSET $4]],
  Date = [[SELECT id FROM korveld_track WHERE published = 1 AND area_id = $1 AND race_type = $2
      ORDER BY publish_ms DESC, id LIMIT $3 OFFSET $4]],
  Own = [[SELECT id FROM korveld_track WHERE creator_id = $5 AND area_id = $1 AND race_type = $2
      ORDER BY update_ms DESC, id LIMIT $3 OFFSET $4]],
  OtherPlayer = [[SELECT id FROM korveld_track WHERE creator_id = $5 AND published = 1 AND area_id = $1 AND
      race_type = $2 ORDER BY publish_ms DESC, id LIMIT $3 OFFSET $4]],
  Favourites = [[SELECT t.id FROM korveld_bookmark b JOIN korveld_track t ON t.id = b.track_id
      WHERE b.user_id = $5 AND t.area_id = $1 AND t.race_type = $2 AND (t.published = 1 OR t.creator_id = $5)
      ORDER BY b.create_ms DESC, t.id LIMIT $3 OFFSET $4]],
  Search = [[SELECT id FROM korveld_track WHERE published = 1 AND area_id = $1 AND race_type = $2 AND
      name_lower LIKE $5 ESCAPE '\' ORDER BY race_count DESC, publish_ms DESC, id LIMIT $3 OFFSET $4]],
  Challenge = [[SELECT r.track_id AS id FROM korveld_challenge_race r JOIN korveld_track t ON t.id = r.track_id
      WHERE r.challenge_id = $5 ORDER BY r.position LIMIT $3 OFFSET $4]],
}

-- "track_getlist": the ordered ids of one list.
local function getlist(context, payload)
  local user = U.user(context)
  local p = U.payload(payload)
  local filter = U.str(p, "filter", {max = 20})
  local area = U.int(p, "areaid", {min = 0, max = 100000})
  local race_type = U.int(p, "racetype", {min = 0, max = 3})
  local count = U.int(p, "count", {min = 1, max = 100, default = 100})
  local offset = U.int(p, "offset", {min = 0, max = 1000000, default = 0})
  local sql = LIST_SQL[filter]
  local extra = nil
  if filter == "Own" then
    local asked = U.uuid(p, "userid", {optional = true})
    if asked ~= nil and asked ~= user then
      -- Another player's courses: only what is published.
      sql = LIST_SQL.OtherPlayer
      extra = asked
    else
      extra = user
    end
  elseif filter == "Favourites" then
    extra = user
  elseif filter == "Search" then
    local text = U.str(p, "searchstring", {max = MAX_SEARCH, optional = true})
    extra = U.like_contains(text)
  elseif filter == "Challenge" then
    extra = U.uuid(p, "challengeid", {nil_ok = true})
    if extra == nil then
      return "[]"
    end
  elseif sql == nil or filter == "OtherPlayer" then
    U.fail("unknown filter " .. filter)
  end
  return U.array(ids_of(nk.sql_query(sql, {area, race_type, count, offset, extra})))
end

-- Statement texts of "track_getlistdata" by the number of ids asked for (one statement for the whole batch).
local LISTDATA_SQL = {}

local function listdata_sql(count)
  local sql = LISTDATA_SQL[count]
  if sql == nil then
    local marks = {}
    for i = 1, count do
      marks[i] = "$" .. (i + 1)
    end
    sql = "SELECT " .. COLUMNS .. [[, b.track_id AS bookmarked FROM korveld_track t
        LEFT JOIN korveld_bookmark b ON b.track_id = t.id AND b.user_id = $1
        WHERE (t.published = 1 OR t.creator_id = $1) AND t.id IN (]] .. table.concat(marks, ", ") .. ")"
    LISTDATA_SQL[count] = sql
  end
  return sql
end

-- "track_getlistdata": the listing records of the given ids, in their order; ids not visible are left out.
local function getlistdata(context, payload)
  local user = U.user(context)
  local p = U.payload(payload)
  local ids = U.list(p, "ids", {max = 100})
  local params = {user}
  for _, id in ipairs(ids) do
    if U.is_uuid(id) then
      params[#params + 1] = string.lower(id)
    end
  end
  if #params == 1 then
    return "[]"
  end
  local by_id = {}
  for _, row in ipairs(nk.sql_query(listdata_sql(#params - 1), params)) do
    by_id[row.id] = row
  end
  local records = {}
  for i = 2, #params do
    local row = by_id[params[i]]
    if row then
      records[#records + 1] = M.record(row, false)
      -- An id asked for twice is answered once.
      by_id[params[i]] = nil
    end
  end
  return U.array(records)
end

-- "track_get": one course with its data, as an array of one record.
local function get(context, payload)
  local user = U.user(context)
  local p = U.payload(payload)
  local id = U.uuid(p, "id")
  local row = M.visible(id, user, true)
  if row == nil then
    U.fail("track not found", U.NOT_FOUND)
  end
  return U.array({M.record(row, true)})
end

-- "track_syncbookmarks": adds and removes bookmarks; ids of courses the caller cannot see are skipped.
local function syncbookmarks(context, payload)
  local user = U.player(context, "guest players cannot keep bookmarks")
  local p = U.payload(payload)
  local added = U.list(p, "added", {max = 100})
  local removed = U.list(p, "removed", {max = 100})
  local now = U.now_ms()
  local added_count, removed_count = 0, 0
  for _, id in ipairs(added) do
    if U.is_uuid(id) and M.visible(string.lower(id), user, false) then
      added_count = added_count + nk.sql_exec([[INSERT INTO korveld_bookmark (user_id, track_id, create_ms)
          VALUES ($1, $2, $3) ON CONFLICT (user_id, track_id) DO NOTHING]], {user, string.lower(id), now})
    end
  end
  for _, id in ipairs(removed) do
    if U.is_uuid(id) then
      removed_count = removed_count + nk.sql_exec("DELETE FROM korveld_bookmark WHERE user_id = $1 AND track_id = $2",
        {user, string.lower(id)})
    end
  end
  return U.object({added = U.s(added_count), removed = U.s(removed_count)})
end

local function check_name(name)
  if name:find("[%z\1-\31\127]") then
    U.fail("track name must not hold control characters")
  end
end

-- "track_update": saves a new course (empty "trackid") or changes one of the caller's unpublished ones.
local function update(context, payload)
  local user = U.player(context, "guest players cannot save tracks.")
  local p = U.payload(payload)
  local id = U.uuid(p, "trackid", {optional = true})
  local owner = U.uuid(p, "userid", {optional = true})
  if owner ~= nil and owner ~= user then
    U.fail("track not owned by player", U.DENIED)
  end
  local area = U.int(p, "areaid", {min = 0, max = 100000})
  local race_type = U.int(p, "racetype", {min = 0, max = 3})
  local name = U.str(p, "name", {min = 1, max = MAX_NAME})
  check_name(name)
  local description = U.str(p, "description", {max = MAX_DESCRIPTION, optional = true})
  local version = U.int(p, "version", {min = 0, max = 1000000, default = 0})
  local flags = U.int(p, "flags", {min = 0, max = KNOWN_FLAGS, default = 0})
  local data = U.str(p, "data", {max = course.MAX_TEXT})
  if U.one("SELECT id FROM korveld_area WHERE id = $1", {area}) == nil then
    U.fail("unknown ski area " .. area)
  end
  if race_type == course.FREE then
    U.fail("free ride courses are not stored")
  end
  local checked, problem = course.check(data, race_type)
  if not checked then
    U.fail(problem)
  end
  local now = U.now_ms()
  local hash = nk.md5_hash(data)
  if id ~= nil then
    local row = own(id, user)
    if row.published == 1 then
      U.fail("cannot overwrite published track", U.PRECONDITION)
    end
    nk.sql_exec([[UPDATE korveld_track SET area_id = $2, race_type = $3, name = $4, name_lower = $5,
        description = $6, version = $7, flags = $8, data = $9, hash = $10, update_ms = $11 WHERE id = $1]],
      {id, area, race_type, name, string.lower(name), description, version, flags, data, hash, now})
  else
    local open = U.one("SELECT COUNT(*) AS n FROM korveld_track WHERE creator_id = $1 AND published = 0", {user})
    if open.n >= MAX_UNPUBLISHED then
      U.fail("too many unpublished tracks, publish or delete some first", U.PRECONDITION)
    end
    id = nk.uuid_v4()
    nk.sql_exec([[INSERT INTO korveld_track (id, creator_id, creator_name, area_id, race_type, name, name_lower,
        description, version, flags, data, hash, published, publish_ms, create_ms, update_ms, race_count, rating_sum,
        rating_count) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, 0, 0, $13, $13, 0, 0, 0)]],
      {id, user, context.username, area, race_type, name, string.lower(name), description, version, flags, data,
        hash, now})
  end
  return U.object({id = id, hash = hash})
end

-- "track_publish": publishes one of the caller's courses.
local function publish(context, payload)
  local user = U.player(context, "tracks cannot be published by guest players")
  local p = U.payload(payload)
  local id = U.uuid(p, "trackid")
  local row = own(id, user)
  if row.published == 1 then
    U.fail("track already published", U.PRECONDITION)
  end
  local checked, problem = course.check(row.data, row.race_type)
  if not checked then
    U.fail(problem)
  end
  local now = U.now_ms()
  nk.sql_exec("UPDATE korveld_track SET published = 1, publish_ms = $2, update_ms = $2 WHERE id = $1", {id, now})
  return U.object({id = id, published = "1"})
end

-- Removes a course with everything that refers to it.
function M.remove(id)
  for _, sql in ipairs({
    "DELETE FROM korveld_bookmark WHERE track_id = $1",
    "DELETE FROM korveld_track_rating WHERE track_id = $1",
    "DELETE FROM korveld_ranking WHERE track_id = $1",
    "DELETE FROM korveld_ranking_report WHERE track_id = $1",
    "DELETE FROM korveld_track WHERE id = $1",
  }) do
    nk.sql_exec(sql, {id})
  end
end

-- "track_delete": deletes one of the caller's unpublished courses.
local function delete(context, payload)
  local user = U.player(context)
  local p = U.payload(payload)
  local id = U.uuid(p, "trackid")
  local row = own(id, user, "Track not owned by player")
  if row.published == 1 then
    U.fail("Track is already published, can not delete", U.PRECONDITION)
  end
  M.remove(id)
  return U.object({id = id, deleted = "1"})
end

-- "track_flagsupdate": the course flags of one of the caller's courses (the trial-run mark).
local function flagsupdate(context, payload)
  local user = U.player(context)
  local p = U.payload(payload)
  local id = U.uuid(p, "trackid")
  local flags = U.int(p, "flags", {min = 0, max = KNOWN_FLAGS})
  own(id, user)
  nk.sql_exec("UPDATE korveld_track SET flags = $2 WHERE id = $1", {id, flags})
  return U.object({id = id, flags = U.s(flags)})
end

-- "track_rate": the caller's rating 0..5 of a published course of another player; a new rating replaces the old.
local function rate(context, payload)
  local user = U.player(context, "guest players cannot rate tracks")
  local p = U.payload(payload)
  local id = U.uuid(p, "trackid")
  local score = U.int(p, "score", {min = 0, max = 5})
  if not U.is_confirmed(user) then
    U.fail("please confirm your account to rate tracks", U.DENIED)
  end
  local row = U.one("SELECT creator_id, published FROM korveld_track WHERE id = $1", {id})
  if row == nil or row.published ~= 1 then
    U.fail("track not found", U.NOT_FOUND)
  end
  if row.creator_id == user then
    U.fail("you can not rate your own track", U.DENIED)
  end
  local old = U.one("SELECT score FROM korveld_track_rating WHERE track_id = $1 AND user_id = $2", {id, user})
  nk.sql_exec([[INSERT INTO korveld_track_rating (track_id, user_id, score) VALUES ($1, $2, $3)
      ON CONFLICT (track_id, user_id) DO UPDATE SET score = excluded.score]], {id, user, score})
  if old then
    nk.sql_exec("UPDATE korveld_track SET rating_sum = rating_sum + $2 WHERE id = $1", {id, score - old.score})
  else
    nk.sql_exec("UPDATE korveld_track SET rating_sum = rating_sum + $2, rating_count = rating_count + 1 WHERE id = $1",
      {id, score})
  end
  local totals = U.one("SELECT rating_sum, rating_count FROM korveld_track WHERE id = $1", {id})
  return U.object({score = M.rating_text(totals), count = U.s(totals.rating_count)})
end

nk.register_rpc(getlist, "track_getlist")
nk.register_rpc(getlistdata, "track_getlistdata")
nk.register_rpc(get, "track_get")
nk.register_rpc(syncbookmarks, "track_syncbookmarks")
nk.register_rpc(update, "track_update")
nk.register_rpc(publish, "track_publish")
nk.register_rpc(delete, "track_delete")
nk.register_rpc(flagsupdate, "track_flagsupdate")
nk.register_rpc(rate, "track_rate")

return M
