-- Small RPCs about the server itself.
local nk = require("nakama")
require("schema")

-- "ping": answers the payload it was given, so clients and tests can check the round trip.
local function ping(context, payload)
  return payload
end

nk.register_rpc(ping, "ping")
