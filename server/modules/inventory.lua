-- Player inventories: the starter items of a new player, counters (start and creation points), item codes and
-- the items that competitions and collections award.
local nk = require("nakama")
local U = require("util")

local M = {}

M.ITEMID_STARTPOINT = 22
M.ITEMID_CREATIONPOINT = 23
-- Item types that are counters, which may be consumed.
M.TYPE_STARTPOINTS = 5
M.TYPE_CREATIONPOINTS = 6
-- Notification code of a received item.
M.RECEIVED_ITEM = 205
-- Start points granted for a watched advert, and the least time between two grants.
local AD_POINTS = 3
local AD_INTERVAL_MS = 30 * 1000
local MAX_CODE = 32
local MAX_COUNT = 1000000

function M.item(item_id)
  return U.one("SELECT id, name, item_type FROM korveld_item WHERE id = $1", {item_id})
end

function M.count(user_id, item_id)
  local row = U.one("SELECT count FROM korveld_inventory WHERE user_id = $1 AND item_id = $2", {user_id, item_id})
  return row and row.count or 0
end

-- Adds `count` of an item; with `notify`, the player gets a "received item" notification.
function M.add(user_id, item_id, count, notify)
  if M.item(item_id) == nil then
    U.fail("unknown item " .. U.s(item_id))
  end
  nk.sql_exec([[INSERT INTO korveld_inventory (user_id, item_id, count) VALUES ($1, $2, $3)
      ON CONFLICT (user_id, item_id) DO UPDATE SET count = korveld_inventory.count + excluded.count]],
    {user_id, item_id, count})
  if notify then
    nk.notification_send(user_id, "Item received", {itemid = U.s(item_id), itemcount = U.s(count)},
      M.RECEIVED_ITEM, "", true)
  end
end

-- Takes `count` away; false (nothing changed) when the player holds fewer.
function M.take(user_id, item_id, count)
  local changed = nk.sql_exec([[UPDATE korveld_inventory SET count = count - $3
      WHERE user_id = $1 AND item_id = $2 AND count >= $3]], {user_id, item_id, count})
  return changed > 0
end

function M.remove_item(user_id, item_id)
  nk.sql_exec("DELETE FROM korveld_inventory WHERE user_id = $1 AND item_id = $2", {user_id, item_id})
end

-- The player's row of the modules (name and address for the back-office), made on first use.
function M.ensure_player(user_id)
  local player = U.one("SELECT starter_given FROM korveld_player WHERE user_id = $1", {user_id})
  if player then
    return player
  end
  local account = U.account(user_id)
  nk.sql_exec([[INSERT INTO korveld_player (user_id, username, email, create_ms, starter_given, last_ad_ms, device)
      VALUES ($1, $2, $3, $4, 0, 0, '') ON CONFLICT (user_id) DO NOTHING]],
    {user_id, account.user.username, account.email or "", account.user.create_time * 1000})
  return {starter_given = 0}
end

-- The starter items, once per player (seeded as a JSON list of {itemid, count}).
function M.ensure_starter(user_id)
  local player = M.ensure_player(user_id)
  if player.starter_given == 1 then
    return
  end
  local starter = U.one("SELECT value FROM korveld_kv WHERE key = 'starter_inventory'", {})
  if starter then
    for _, entry in ipairs(nk.json_decode(starter.value)) do
      if M.item(entry.itemid) then
        M.add(user_id, entry.itemid, entry.count, false)
      end
    end
  end
  nk.sql_exec("UPDATE korveld_player SET starter_given = 1 WHERE user_id = $1", {user_id})
end

function M.list(user_id)
  local out = {}
  for _, row in ipairs(nk.sql_query([[SELECT item_id, count FROM korveld_inventory WHERE user_id = $1 AND count > 0
      ORDER BY item_id]], {user_id})) do
    out[#out + 1] = {itemid = U.s(row.item_id), count = U.s(row.count)}
  end
  return out
end

-- "inventory_get": the caller's items; a new player gets the starter items first.
local function inventory_get(context, payload)
  local user = U.user(context)
  U.payload(payload)
  M.ensure_starter(user)
  return U.array(M.list(user))
end

-- "inventory_consume": takes counters (start or creation points) from the caller's inventory.
local function inventory_consume(context, payload)
  local user = U.player(context)
  local p = U.payload(payload)
  local item_id = U.int(p, "itemid", {min = 0, max = MAX_COUNT})
  local count = U.int(p, "itemcount", {min = 1, max = MAX_COUNT})
  local item = M.item(item_id)
  if item == nil then
    U.fail("unknown item " .. U.s(item_id))
  end
  M.ensure_starter(user)
  if item.item_type ~= M.TYPE_STARTPOINTS and item.item_type ~= M.TYPE_CREATIONPOINTS then
    U.fail("item " .. U.s(item_id) .. " cannot be consumed")
  end
  if not M.take(user, item_id, count) then
    U.fail("not enough items", U.PRECONDITION)
  end
  return U.array({{itemid = U.s(item_id), count = U.s(M.count(user, item_id))}})
end

-- "creationpoint_consume": spends one creation point.
local function creationpoint_consume(context, payload)
  local user = U.player(context, "guest players have no creation points")
  U.payload(payload)
  M.ensure_starter(user)
  if not M.take(user, M.ITEMID_CREATIONPOINT, 1) then
    U.fail("no creation points left", U.PRECONDITION)
  end
  return U.array({{count = U.s(M.count(user, M.ITEMID_CREATIONPOINT))}})
end

-- "watched_ad": a few start points for a watched advert, at most once in a while.
local function watched_ad(context, payload)
  local user = U.user(context)
  U.payload(payload)
  M.ensure_starter(user)
  local now = U.now_ms()
  local player = U.one("SELECT last_ad_ms FROM korveld_player WHERE user_id = $1", {user})
  if player and now - player.last_ad_ms < AD_INTERVAL_MS then
    return U.object({result = "0"})
  end
  nk.sql_exec("UPDATE korveld_player SET last_ad_ms = $2 WHERE user_id = $1", {user, now})
  M.add(user, M.ITEMID_STARTPOINT, AD_POINTS, false)
  return U.object({result = U.s(AD_POINTS)})
end

-- "code_redeem": grants the items of an item code. Single-use codes work once, multi-use codes once per player.
local function code_redeem(context, payload)
  local user = U.player(context, "guest players cannot redeem codes")
  local p = U.payload(payload)
  local code = string.upper(U.str(p, "code", {max = MAX_CODE}):match("^%s*(.-)%s*$"))
  local row = code ~= "" and U.one([[SELECT code, code_type, item_id, item_count, use_count FROM korveld_code
      WHERE code = $1]], {code}) or nil
  if row == nil then
    U.fail("invalid code")
  end
  if row.code_type == 0 and row.use_count > 0 then
    U.fail("code already used", U.PRECONDITION)
  end
  if U.one("SELECT code FROM korveld_code_use WHERE code = $1 AND user_id = $2", {code, user}) then
    U.fail("code already redeemed", U.PRECONDITION)
  end
  nk.sql_exec("INSERT INTO korveld_code_use (code, user_id, use_ms) VALUES ($1, $2, $3)", {code, user, U.now_ms()})
  nk.sql_exec("UPDATE korveld_code SET use_count = use_count + 1 WHERE code = $1", {code})
  M.add(user, row.item_id, row.item_count, true)
  return U.object({result = "1", itemid = U.s(row.item_id), itemcount = U.s(row.item_count)})
end

nk.register_rpc(inventory_get, "inventory_get")
nk.register_rpc(inventory_consume, "inventory_consume")
nk.register_rpc(creationpoint_consume, "creationpoint_consume")
nk.register_rpc(watched_ad, "watched_ad")
nk.register_rpc(code_redeem, "code_redeem")

return M
