-- The course encoding (Base64 of a little-endian block, versions 1 to 4) read far enough to check a course
-- before it is stored: the block is whole, counts fit the bytes, numbers are finite and the control points keep
-- the limits of their race type.
local nk = require("nakama")

local M = {}

M.VERSION = 4
M.MAX_CONTROLPOINTS = 150
M.MAX_CHECKPOINTS = 6
M.MAX_STAMPS = 256
-- Largest course text accepted.
M.MAX_TEXT = 64 * 1024

-- Race types stored on the server (free ride courses are built on the device and never stored).
M.DOWNHILL = 0
M.SUPERG = 1
M.SLALOM = 2
M.FREE = 3

-- Widths per race type, metres (the editor's limits).
local WIDTHS = {
  [M.DOWNHILL] = {5, 20},
  [M.SUPERG] = {6, 10},
  [M.SLALOM] = {4, 6},
}
-- Rounding slack on stored widths.
local WIDTH_SLACK = 0.01
-- Coordinates beyond this are no ski area's.
local MAX_COORDINATE = 1.0e6

local Reader = {}
Reader.__index = Reader

local function new_reader(bytes)
  return setmetatable({bytes = bytes, position = 1}, Reader)
end

function Reader:remaining()
  return #self.bytes - self.position + 1
end

function Reader:uint(count)
  if self:remaining() < count then
    return nil
  end
  local value = 0
  for i = count, 1, -1 do
    value = value * 256 + string.byte(self.bytes, self.position + i - 1)
  end
  self.position = self.position + count
  return value
end

function Reader:int32()
  local value = self:uint(4)
  if value and value >= 2147483648 then
    value = value - 4294967296
  end
  return value
end

function Reader:byte()
  return self:uint(1)
end

-- A 32-bit IEEE float; nil when the bytes are missing, false when it is not finite.
function Reader:float()
  local bits = self:uint(4)
  if bits == nil then
    return nil
  end
  local negative = bits >= 2147483648
  local exponent = math.floor(bits / 8388608) % 256
  local mantissa = bits % 8388608
  if exponent == 255 then
    return false
  end
  local value
  if exponent == 0 then
    value = math.ldexp(mantissa, -149)
  else
    value = math.ldexp(1 + mantissa / 8388608, exponent - 127)
  end
  return negative and -value or value
end

-- Decodes and checks a course text for `race_type`. Answers the decoded course {version, points, checkpoints} or
-- nil and the reason.
function M.check(text, race_type)
  if type(text) ~= "string" or text == "" then
    return nil, "course data is empty"
  end
  if #text > M.MAX_TEXT then
    return nil, "course data is too large"
  end
  local ok, bytes = pcall(nk.base64_decode, text)
  if not ok then
    return nil, "course data is not valid Base64"
  end
  local widths = WIDTHS[race_type]
  if widths == nil then
    return nil, "race type cannot be stored"
  end
  local reader = new_reader(bytes)
  local version = reader:int32()
  if version == nil then
    return nil, "course data is truncated"
  end
  if version < 1 or version > M.VERSION then
    return nil, "course version " .. version .. " is not supported"
  end
  if version > 1 and (reader:int32() == nil or reader:int32() == nil) then
    return nil, "course data is truncated"
  end
  local count = reader:int32()
  local record = version <= 2 and 30 or 22
  if count == nil or count < 0 or count * record > reader:remaining() then
    return nil, "course data is truncated"
  end
  if count < 2 then
    return nil, "a course needs a start and a finish"
  end
  if count > M.MAX_CONTROLPOINTS then
    return nil, "a course has at most " .. M.MAX_CONTROLPOINTS .. " control points"
  end
  local checkpoints = 0
  for i = 1, count do
    local x, y, z, width = reader:float(), reader:float(), reader:float(), reader:float()
    if not x or not y or not z or not width then
      return nil, "control point " .. i .. " is not finite"
    end
    if math.abs(x) > MAX_COORDINATE or math.abs(y) > MAX_COORDINATE or math.abs(z) > MAX_COORDINATE then
      return nil, "control point " .. i .. " is outside any ski area"
    end
    if width < widths[1] - WIDTH_SLACK or width > widths[2] + WIDTH_SLACK then
      return nil, "control point " .. i .. " is " .. string.format("%.2f", width) .. " m wide, the race type allows " ..
        widths[1] .. " to " .. widths[2] .. " m"
    end
    local gate = reader:byte()
    if version >= 4 and (gate == nil or gate > 3) then
      return nil, "control point " .. i .. " has an unknown gate type"
    end
    local checkpoint = reader:byte()
    if checkpoint == nil then
      return nil, "course data is truncated"
    end
    if checkpoint ~= 0 then
      checkpoints = checkpoints + 1
    end
    if version <= 2 and (reader:float() == nil or reader:float() == nil) then
      return nil, "course data is truncated"
    end
    local ice = reader:float()
    if not ice or ice < 0 or ice > 1 then
      return nil, "control point " .. i .. " has an ice strength outside 0..1"
    end
  end
  if checkpoints > M.MAX_CHECKPOINTS then
    return nil, "a course has at most " .. M.MAX_CHECKPOINTS .. " split times"
  end
  if version >= 3 then
    local stamps = reader:int32()
    if stamps == nil or stamps < 0 or stamps * 16 > reader:remaining() then
      return nil, "course data is truncated"
    end
    if stamps > M.MAX_STAMPS then
      return nil, "too many stamps"
    end
  end
  return {version = version, points = count, checkpoints = checkpoints}
end

return M
