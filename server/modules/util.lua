-- Shared helpers of the game modules: reading and checking payload fields, refusing requests, the caller's
-- rights, and writing replies. Every scalar of a reply is written as a JSON string, as the game client expects.
local nk = require("nakama")

local U = {}

-- The nil UUID stands for "no competition" and "no course" in payloads.
U.NIL_UUID = "00000000-0000-0000-0000-000000000000"

-- gRPC codes of refusals.
U.INVALID = 3
U.NOT_FOUND = 5
U.EXISTS = 6
U.DENIED = 7
U.PRECONDITION = 9
U.UNAUTHENTICATED = 16

-- The display name of the shared guest account.
U.GUEST_NAME = "Guest"

-- Largest payload text read.
local MAX_PAYLOAD = 2 * 1024 * 1024

function U.fail(message, code)
  error({message = message, code = code or U.INVALID})
end

-- The payload as a table: an empty text is {}, anything but a JSON object is refused.
function U.payload(text)
  if text == nil or text == "" then
    return {}
  end
  if #text > MAX_PAYLOAD then
    U.fail("payload too large")
  end
  local ok, value = pcall(nk.json_decode, text)
  if not ok or type(value) ~= "table" then
    U.fail("payload must be a JSON object")
  end
  return value
end

local function present(value)
  return value ~= nil and value ~= ""
end

-- A text field. opts: optional (missing gives default or ""), max (characters), min (characters), default.
function U.str(p, key, opts)
  opts = opts or {}
  local value = p[key]
  if value == nil then
    if opts.optional or opts.default ~= nil then
      return opts.default or ""
    end
    U.fail("missing field " .. key)
  end
  if type(value) == "number" then
    value = U.s(value)
  end
  if type(value) ~= "string" then
    U.fail("field " .. key .. " must be a string")
  end
  -- Characters are counted only where the byte length leaves a doubt (a character is 1 to 4 bytes): long texts
  -- such as replays are checked by their size alone.
  if opts.max and #value > opts.max and U.length(value) > opts.max then
    U.fail("field " .. key .. " is longer than " .. opts.max .. " characters")
  end
  if opts.min and (#value < opts.min or (#value < 4 * opts.min and U.length(value) < opts.min)) then
    U.fail("field " .. key .. " is shorter than " .. opts.min .. " characters")
  end
  return value
end

-- A whole number given as a JSON string ("42") or number. opts: optional/default, min, max.
function U.int(p, key, opts)
  opts = opts or {}
  local value = p[key]
  if not present(value) then
    if opts.default ~= nil then
      return opts.default
    end
    U.fail("missing field " .. key)
  end
  local number
  if type(value) == "number" then
    number = value
  elseif type(value) == "string" and value:match("^%s*-?%d+%s*$") and #value <= 18 then
    number = tonumber(value)
  end
  if number == nil or number ~= math.floor(number) then
    U.fail("field " .. key .. " must be a whole number")
  end
  if (opts.min and number < opts.min) or (opts.max and number > opts.max) then
    U.fail("field " .. key .. " is out of range")
  end
  return number
end

function U.is_uuid(text)
  if type(text) ~= "string" or #text ~= 36 or string.find(text, "[^%x%-]") then
    return false
  end
  local a, b, c, d = string.byte(text, 9), string.byte(text, 14), string.byte(text, 19), string.byte(text, 24)
  local _, dashes = string.gsub(text, "%-", "")
  return a == 45 and b == 45 and c == 45 and d == 45 and dashes == 4
end

-- An id field that must be a UUID. opts.nil_ok: "" and the nil UUID give nil; opts.optional likewise when missing.
function U.uuid(p, key, opts)
  opts = opts or {}
  local value = p[key]
  if not present(value) or value == U.NIL_UUID then
    if opts.nil_ok or (opts.optional and not present(value)) then
      return nil
    end
    U.fail("missing field " .. key)
  end
  if not U.is_uuid(value) then
    U.fail("field " .. key .. " must be an id")
  end
  return string.lower(value)
end

-- A list of texts. opts.max: most elements.
function U.list(p, key, opts)
  opts = opts or {}
  local value = p[key]
  if value == nil then
    return {}
  end
  if type(value) ~= "table" then
    U.fail("field " .. key .. " must be a list")
  end
  local out = {}
  for i, element in ipairs(value) do
    if type(element) ~= "string" then
      U.fail("field " .. key .. " must be a list of texts")
    end
    out[i] = element
  end
  if opts.max and #out > opts.max then
    U.fail("field " .. key .. " holds more than " .. opts.max .. " elements")
  end
  return out
end

-- A list of objects. opts.max: most elements.
function U.objects(p, key, opts)
  opts = opts or {}
  local value = p[key]
  if value == nil then
    return {}
  end
  if type(value) ~= "table" then
    U.fail("field " .. key .. " must be a list")
  end
  local out = {}
  for i, element in ipairs(value) do
    if type(element) ~= "table" then
      U.fail("field " .. key .. " must be a list of objects")
    end
    out[i] = element
  end
  if opts.max and #out > opts.max then
    U.fail("field " .. key .. " holds more than " .. opts.max .. " elements")
  end
  return out
end

-- Number of UTF-8 characters of a text.
function U.length(text)
  local _, count = string.gsub(text, "[^\128-\191]", "")
  return count
end

-- The first `count` characters of a UTF-8 text.
function U.prefix(text, count)
  local position = 0
  local seen = 0
  for start in string.gmatch(text, "()[^\128-\191]") do
    seen = seen + 1
    if seen > count then
      return string.sub(text, 1, start - 1)
    end
    position = start
  end
  return text
end

-- Decimal text of a number: whole numbers without a fraction, at any size a millisecond time reaches.
function U.s(value)
  if type(value) == "string" then
    return value
  end
  if type(value) ~= "number" then
    return tostring(value or "")
  end
  if value == math.floor(value) and math.abs(value) < 1e15 then
    return string.format("%.0f", value)
  end
  return string.format("%.14g", value)
end

function U.flag(value)
  return value and "1" or "0"
end

function U.now_ms()
  return nk.time()
end

function U.now_s()
  return math.floor(nk.time() / 1000)
end

-- A JSON array text; an empty list gives "[]".
function U.array(list)
  if #list == 0 then
    return "[]"
  end
  return nk.json_encode(list)
end

function U.object(value)
  return nk.json_encode(value)
end

-- A LIKE pattern that finds `text` as a plain substring: the wildcards and the escape sign are escaped.
function U.like_contains(text)
  local escaped = string.gsub(text, "([\\%%_])", "\\%1")
  return "%" .. string.lower(escaped) .. "%"
end

-- The caller's user id; refuses calls without a session.
function U.user(context)
  if not present(context.user_id) then
    U.fail("a session is required", U.UNAUTHENTICATED)
  end
  return context.user_id
end

function U.is_guest(context)
  return context.username == U.GUEST_NAME
end

-- The caller's user id; refuses calls without a session and calls of the guest account.
function U.player(context, what)
  local id = U.user(context)
  if U.is_guest(context) then
    U.fail(what or "not allowed for the guest account", U.DENIED)
  end
  return id
end

function U.account(user_id)
  local ok, account = pcall(nk.account_get_id, user_id)
  if not ok then
    U.fail("account not found", U.NOT_FOUND)
  end
  return account
end

function U.is_confirmed(user_id)
  return U.account(user_id).verify_time ~= nil
end

-- Admins: the accounts whose e-mail address the configuration lists, and the server's own start-up calls
-- (execution mode "run_once"). A call with the HTTP key has no user and no right: the game's installation
-- settings carry that key.
function U.is_admin(context)
  if context.execution_mode == "run_once" then
    return true
  end
  if not present(context.user_id) then
    return false
  end
  local admins = context.env and context.env.KORVELD_ADMINS or ""
  if admins == "" then
    return false
  end
  local email = string.lower(U.account(context.user_id).email or "")
  if email == "" then
    return false
  end
  for admin in string.gmatch(admins, "[^,]+") do
    if admin == email then
      return true
    end
  end
  return false
end

function U.require_admin(context)
  if not U.is_admin(context) then
    U.fail("admin role required", U.DENIED)
  end
end

-- One row of a query, or nil.
function U.one(sql, params)
  local rows = nk.sql_query(sql, params or {})
  return rows[1]
end

-- The text of an integer key, as stored.
function U.key(value)
  return U.s(value)
end

return U
