#include "server/core/Reply.h"

#include "server/store/TextUtil.h"

namespace korveld::server
{

std::string Reply::GoJson(const nlohmann::json& value)
{
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw. Non-ASCII text stays as raw bytes, so the U+2028 and U+2029 test below has to look
    // for three-byte UTF-8 sequences.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + 16);
    // The characters escaped here occur only inside string literals of the dumped text, so a plain pass is safe.
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '<')
        {
            out += "\\u003c";
        }
        else if (c == '>')
        {
            out += "\\u003e";
        }
        else if (c == '&')
        {
            out += "\\u0026";
        }
        else if (c == '\xe2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                 (text[i + 2] == '\xa8' || text[i + 2] == '\xa9'))
        {
            out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
        }
        else
        {
            out.push_back(c);
        }
    }
    return out;
}

Reply Reply::Payload(std::string_view payload)
{
    // The loop below copies bytes without repairing them, so invalid UTF-8 has to leave here. Json
    // replaces the bad sequences.
    if (!TextUtil::IsValidUtf8(payload))
    {
        return Json({{"payload", std::string(payload)}});
    }
    static constexpr char HEX[] = "0123456789abcdef";
    Reply reply;
    std::string& out = reply.Body;
    out.reserve(payload.size() + payload.size() / 8 + 16);
    out = "{\"payload\":\"";
    for (std::size_t i = 0; i < payload.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(payload[i]);
        switch (c)
        {
        case '"':
            out += "\\\"";
            // Goes on to the next payload byte. A break would fall through to the code after the
            // switch and append the raw character as well.
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '<':
            out += "\\u003c";
            continue;
        case '>':
            out += "\\u003e";
            continue;
        case '&':
            out += "\\u0026";
            continue;
        default:
            break;
        }
        if (c < 0x20)
        {
            out += "\\u00";
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
        else if (c == 0xe2 && i + 2 < payload.size() && static_cast<unsigned char>(payload[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(payload[i + 2]) == 0xa8 ||
                  static_cast<unsigned char>(payload[i + 2]) == 0xa9))
        {
            out += static_cast<unsigned char>(payload[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        }
        else
        {
            out.push_back(static_cast<char>(c));
        }
    }
    out += "\"}";
    return reply;
}

Reply Reply::Json(const nlohmann::json& body, int status)
{
    Reply reply;
    reply.Status = status;
    reply.Body = GoJson(body);
    return reply;
}

Reply Reply::Text(std::string body, std::string contentType, int status)
{
    Reply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    reply.ContentType = std::move(contentType);
    return reply;
}

namespace
{

Reply ErrorReply(const ApiError& error, const nlohmann::ordered_json& body)
{
    Reply reply;
    // The HTTP status is derived from the code, while the body carries the number of the code
    // itself.
    reply.Status = HttpStatusOf(error.Code);
    reply.Body = body.dump();
    if (error.Code == ApiCode::Unauthenticated)
    {
        reply.Headers.emplace_back("WWW-Authenticate", "Bearer");
    }
    return reply;
}

} // namespace

Reply Reply::GatewayError(const ApiError& error)
{
    // An ordered_json keeps insertion order, so these assignments decide the order in the output;
    // a plain json object would sort its keys.
    nlohmann::ordered_json body;
    body["code"] = static_cast<int>(error.Code);
    body["message"] = error.Message;
    return ErrorReply(error, body);
}

Reply Reply::RpcError(const ApiError& error, bool fromModule)
{
    nlohmann::ordered_json body;
    if (fromModule)
    {
        body["code"] = static_cast<int>(error.Code);
        body["error"] = {{"Message", error.Message}, {"Code", static_cast<int>(error.Code)}};
        body["message"] = error.Message;
    }
    else
    {
        body["error"] = error.Message;
        body["message"] = error.Message;
        body["code"] = static_cast<int>(error.Code);
    }
    return ErrorReply(error, body);
}

} // namespace korveld::server
