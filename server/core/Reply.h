#pragma once

#include "server/store/ApiError.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korveld::server
{

/// One HTTP answer before it is written.
struct Reply
{
    int Status = 200;
    std::string Body = "{}";
    std::string ContentType = "application/json";
    std::vector<std::pair<std::string, std::string>> Headers;

    bool IsSuccess() const { return Status < 400; }

    static Reply Json(const nlohmann::json& body, int status = 200);
    static Reply Text(std::string body, std::string contentType, int status = 200);
    /// The gateway's error body {"code":N,"message":...} with the code's status (401 adds WWW-Authenticate).
    static Reply GatewayError(const ApiError& error);
    /// The RPC endpoint's error body {"error":...,"message":...,"code":N}. An error raised by a module carries
    /// "error" as an object {"Message","Code"}; the endpoint's own refusals carry it as text.
    static Reply RpcError(const ApiError& error, bool fromModule);
    /// The RPC reply {"payload": text}, written in one pass.
    static Reply Payload(std::string_view payload);
    /// JSON text as Go writes it: "<", ">", "&", U+2028 and U+2029 escaped.
    static std::string GoJson(const nlohmann::json& value);
};

} // namespace korveld::server
