/*
 * Turns calls for accounts, RPCs, storage objects and notifications into HTTP requests and their
 * replies into values or a NakamaError. A call builds its path and JSON body, MakeRequest adds the
 * headers and limits, and Exchange sends the request and waits. Answers outside the 2xx range end
 * in DecodeErrorAnswer; the others go to a decoder that fits the call. Failures travel back as
 * results, and JSON is parsed with exceptions turned off. The client object keeps only the server
 * key, the address and the transport, which stay as Create set them; the session is passed in with
 * the calls that need one.
 */
#include "game/backend/NakamaClient.h"

#include "engine/async/Scheduler.h"
#include "engine/net/HttpClient.h"
#include "engine/net/TimedTransfer.h"
#include "engine/net/UrlEncoding.h"
#include "game/backend/api/RpcParams.h"
#include "game/model/util/Base64.h"
#include "game/model/util/JsonScanner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace korveld
{

namespace
{
/// Curl's own limit lies beyond ours, so the frame-polled time-out (on the injectable clock) always decides; curl's
/// only closes a transfer that nobody polls any more.
constexpr double CURL_BACKSTOP_SECONDS = 5.0;
// Upper limit for the connection phase; MakeRequest lowers it when the whole-request time-out is
// shorter.
constexpr double CONNECT_TIMEOUT_SECONDS = 5.0;

// Makes a complete JSON string literal, quotes included, so a quote or backslash in the text
// cannot end the literal early. The hand-built request bodies pass their variable text through
// here.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    RpcParams::AppendEscaped(out, text);
    out += '"';
    return out;
}

// HTTP Basic credentials are "user:password" in Base64. The key takes the user's place and the
// password stays empty, but the colon is still required: the key "ab" is encoded as "ab:" and
// gives "Basic YWI6".
std::string BasicAuthorization(std::string_view key)
{
    return "Basic " + Base64::Encode(std::string(key) + ":");
}

std::string BearerAuthorization(const NakamaSession& session)
{
    return "Bearer " + session.AuthToken();
}

// The host is pasted into the base URL, so characters that would change the URL's structure, such
// as "/", "@" or "?", are refused. Brackets are refused too: an IPv6 literal is given bare, as
// "::1", and Create adds them.
bool IsValidHost(std::string_view host)
{
    if (host.empty() || host.size() > 253)
    {
        return false;
    }
    return std::all_of(host.begin(), host.end(),
                       [](char c)
                       {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '.' || c == '-' || c == '_' || c == ':';
                       });
}

// A missing member and one of another type both read as "", so a caller that must tell them apart
// has to look at the JSON itself.
std::string TextOf(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads an integer leniently: a missing member, an unsuitable type or unreadable text gives 0,
// which cannot be told from a real 0.
std::int64_t IntegerOf(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end())
    {
        return 0;
    }
    if (it->is_number_integer())
    {
        // An unsigned value above the signed maximum is clamped to it; a plain cast would make it
        // negative.
        return it->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                              it->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                                        : it->get<std::int64_t>();
    }
    if (it->is_number_float())
    {
        const double value = it->get<double>();
        // The bound lies just below 2^63 (about 9.22e18), since converting a double outside the
        // target's range is undefined behaviour. The fraction is cut off, so 3.7 gives 3.
        return std::isfinite(value) && std::fabs(value) < 9.0e18 ? static_cast<std::int64_t>(value) : 0;
    }
    if (it->is_string())
    {
        // 64-bit integers may come as JSON strings.
        const std::string& text = it->get_ref<const std::string&>();
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be the number: "42" gives 42, while "42x" stops early and gives 0,
        // as does a value too large for 64 bits.
        return error == std::errc() && end == text.data() + text.size() ? value : 0;
    }
    return 0;
}

// For replies that arrived with a success status but cannot be understood. The status in the error
// is a fixed 200, not the one received, and the error code is 0.
NakamaError Unreadable(std::string_view what)
{
    return NakamaError{ENakamaErrorKind::Other, "could not read the server's reply: " + std::string(what), 0, 200};
}

/// The reply object, or an `Other` failure.
NakamaResult<nlohmann::json> ParseObject(std::string_view body)
{
    // With exceptions off, malformed text yields a discarded value instead of a throw, which is
    // why that is tested before the type.
    nlohmann::json root = nlohmann::json::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        return NakamaResult<nlohmann::json>::Fail(Unreadable("not a JSON object"));
    }
    return NakamaResult<nlohmann::json>::Ok(std::move(root));
}

/// The objects of the array member `key` (missing: none, as the server leaves empty lists out).
NakamaResult<std::vector<nlohmann::json>> ObjectsOf(const nlohmann::json& root, const char* key)
{
    using R = NakamaResult<std::vector<nlohmann::json>>;
    std::vector<nlohmann::json> out;
    auto it = root.find(key);
    if (it == root.end() || it->is_null())
    {
        return R::Ok(std::move(out));
    }
    if (!it->is_array())
    {
        return R::Fail(Unreadable(std::string(key) + " is not a list"));
    }
    // One element of the wrong type fails the whole list, so callers never get a silently
    // shortened one. The elements are copied, which lets the result outlive the parsed reply in
    // ListMember.
    for (const auto& element : *it)
    {
        if (!element.is_object())
        {
            return R::Fail(Unreadable(std::string(key) + " holds something that is not an object"));
        }
        out.push_back(element);
    }
    return R::Ok(std::move(out));
}

/// The objects of the array member `key` of a reply object body.
NakamaResult<std::vector<nlohmann::json>> ListMember(std::string_view body, const char* key)
{
    auto root = ParseObject(body);
    if (!root)
    {
        return NakamaResult<std::vector<nlohmann::json>>::Fail(root.Error());
    }
    return ObjectsOf(root.Value(), key);
}

} // namespace

std::string_view NakamaErrorKindName(ENakamaErrorKind kind)
{
    // The switch has no default, so compilers can warn when a new kind is not handled. Other
    // leaves by the break and shares the final return with values outside the enumeration.
    switch (kind)
    {
    case ENakamaErrorKind::ServerError:
        return "ServerError";
    case ENakamaErrorKind::Transport:
        return "Transport";
    case ENakamaErrorKind::MissingObject:
        return "MissingObject";
    case ENakamaErrorKind::Other:
        break;
    }
    return "Other";
}

engine::Result<std::shared_ptr<NakamaClient>> NakamaClient::Create(std::string serverKey, std::string host,
                                                                   std::uint32_t port, bool useSsl,
                                                                   NakamaTransport transport)
{
    using R = engine::Result<std::shared_ptr<NakamaClient>>;
    if (!IsValidHost(host))
    {
        return R::Fail("invalid host name");
    }
    if (port == 0 || port > 65535)
    {
        return R::Fail("invalid port " + std::to_string(port));
    }
    if (!transport.Http)
    {
        return R::Fail("no HTTP client");
    }
    if (!transport.Now)
    {
        return R::Fail("no clock for request time-outs");
    }
    // The constructor is private, so std::make_shared cannot reach it and the object is created
    // with new.
    std::shared_ptr<NakamaClient> client(new NakamaClient());
    client->mServerKey = std::move(serverKey);
    client->mHost = std::move(host);
    const bool ipv6 = client->mHost.find(':') != std::string::npos;
    client->mBaseUrl = std::string(useSsl ? "https://" : "http://") + (ipv6 ? "[" : "") + client->mHost +
                       (ipv6 ? "]" : "") + ":" + std::to_string(port);
    client->mTransport = std::move(transport);
    // Written as a negated comparison so that NaN is replaced by the default as well as zero and
    // negative values.
    if (!(client->mTransport.TimeoutSeconds > 0.0))
    {
        client->mTransport.TimeoutSeconds = DEFAULT_TIMEOUT_SECONDS;
    }
    return R::Ok(std::move(client));
}

engine::HttpRequest NakamaClient::MakeRequest(std::string method, std::string pathAndQuery, std::string body,
                                              std::string authorization) const
{
    engine::HttpRequest request;
    request.method = std::move(method);
    request.url = mBaseUrl + pathAndQuery;
    request.body = std::move(body);
    request.headers.emplace_back("Accept", "application/json");
    request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("Authorization", std::move(authorization));
    // With the default of 15 seconds, curl's own limit becomes 20 and the connection limit 5. With
    // a time-out of 3 seconds they are 8 and 3.
    request.timeoutSeconds = mTransport.TimeoutSeconds + CURL_BACKSTOP_SECONDS;
    request.connectTimeoutSeconds = std::min(CONNECT_TIMEOUT_SECONDS, mTransport.TimeoutSeconds);
    request.stallSeconds = 0.0;
    request.maxBytes = MAX_REPLY_BYTES;
    // Redirects are not followed; a 3xx status counts as a failure in Exchange.
    request.maxRedirects = 0;
    // Every request but a read changes something on the server (a login, an RPC, a stored object): it is sent
    // exactly once, so a connection the server dropped ends the call instead of being retried underneath it.
    request.freshConnection = request.method != "GET";
    return request;
}

engine::Task<NakamaResult<NakamaClient::Answer>> NakamaClient::Exchange(engine::HttpRequest request) const
{
    using R = NakamaResult<Answer>;
    const double timeout = mTransport.TimeoutSeconds;
    const std::optional<engine::HttpClient::ResponseResult> finished =
        co_await engine::SendWithTimeout(mTransport.Http, std::move(request), mTransport.Now, timeout);
    // There are two layers of failure: an empty optional means that the time ran out, while a
    // filled one can still hold a transfer error. The optional must be checked before it is
    // dereferenced.
    if (!finished)
    {
        // Rounding up keeps a time-out below one second from being reported as 0 s: 0.5 becomes "1
        // s".
        co_return R::Fail(ENakamaErrorKind::Transport,
                          "request timed out after " + std::to_string(static_cast<int>(std::ceil(timeout))) + " s");
    }
    const engine::HttpClient::ResponseResult& result = *finished;
    if (!result)
    {
        co_return R::Fail(ENakamaErrorKind::Transport, result.Error());
    }
    const engine::HttpResponse& response = result.Value();
    Answer answer;
    answer.status = response.status;
    answer.body.assign(response.body.begin(), response.body.end());
    // Only 2xx answers reach the callers, so their decoders need not look at the status again.
    if (answer.status < 200 || answer.status >= 300)
    {
        co_return R::Fail(DecodeErrorAnswer(answer.status, answer.body));
    }
    co_return R::Ok(std::move(answer));
}

NakamaError NakamaClient::DecodeErrorAnswer(long status, std::string_view body)
{
    // The body decides before the status does. A 503 with a JSON object is a ServerError carrying
    // the server's message and code, a 503 with an HTML page is a Transport failure, and a 404
    // with an HTML page is a ServerError with a general text.
    const nlohmann::json root = nlohmann::json::parse(body, nullptr, false);
    if (!root.is_discarded() && root.is_object())
    {
        NakamaError error{ENakamaErrorKind::ServerError, TextOf(root, "message"),
                          static_cast<int>(IntegerOf(root, "code")), status};
        if (error.Message.empty())
        {
            error.Message = "the server answered HTTP " + std::to_string(status);
        }
        return error;
    }
    // Not the server's own answer: a proxy or a half-dead node. A 5xx means the node is not serving.
    if (status >= 500)
    {
        return NakamaError{ENakamaErrorKind::Transport,
                           "the server is unavailable (HTTP " + std::to_string(status) + ")", 0, status};
    }
    return NakamaError{ENakamaErrorKind::ServerError, "the server answered HTTP " + std::to_string(status), 0, status};
}

// Walks the members of the top-level object and keeps the text of "payload", skipping the others.
// Both {} and {"payload":null} give "", while {"payload":5} is a failure.
NakamaResult<std::string> NakamaClient::DecodeRpcReply(std::string_view body)
{
    using R = NakamaResult<std::string>;
    // Replies can be large (course lists of a megabyte), so the strict scanner reads the one member in place.
    JsonScanner scanner(body);
    std::string payload;
    scanner.SkipWhitespace();
    if (!scanner.Expect('{', "an object"))
    {
        return R::Fail(Unreadable(scanner.Error()));
    }
    scanner.SkipWhitespace();
    // An empty object is settled here, because the loop below expects at least one key.
    if (!scanner.TryConsume('}'))
    {
        std::string key;
        // A comma leads back to reading a key, so a trailing comma as in {"a":1,} fails at the key
        // instead of being accepted.
        do
        {
            scanner.SkipWhitespace();
            key.clear();
            if (!scanner.ReadString(key))
            {
                return R::Fail(Unreadable(scanner.Error()));
            }
            scanner.SkipWhitespace();
            if (!scanner.Expect(':', "a colon"))
            {
                return R::Fail(Unreadable(scanner.Error()));
            }
            scanner.SkipWhitespace();
            if (key == "payload" && scanner.Peek() == '"')
            {
                // The payload is nearly the whole body: one allocation instead of a doubling series.
                payload.reserve(body.size());
                if (!scanner.ReadString(payload))
                {
                    return R::Fail(Unreadable(scanner.Error()));
                }
            }
            else if (key == "payload" && scanner.Peek() != 'n')
            {
                // In JSON only null starts with "n". It is let through to the skipping branch
                // below and leaves the payload empty; numbers, objects and other non-text values
                // stop here.
                return R::Fail(Unreadable("the payload is not a text"));
            }
            else if (!scanner.SkipValue(1))
            {
                return R::Fail(Unreadable(scanner.Error()));
            }
            scanner.SkipWhitespace();
        } while (scanner.TryConsume(','));
        if (!scanner.Expect('}', "a closing brace"))
        {
            return R::Fail(Unreadable(scanner.Error()));
        }
    }
    scanner.SkipWhitespace();
    // Anything but whitespace after the closing brace fails the reply, even when a payload has
    // already been read.
    if (!scanner.AtEnd())
    {
        return R::Fail(Unreadable("text after the reply object"));
    }
    return R::Ok(std::move(payload));
}

NakamaResult<NakamaSession> NakamaClient::DecodeSession(std::string_view body)
{
    using R = NakamaResult<NakamaSession>;
    auto root = ParseObject(body);
    if (!root)
    {
        return R::Fail(root.Error());
    }
    // A missing token reads as "", which Restore refuses, so a successful result holds a token
    // whose claims could be read.
    auto session = NakamaSession::Restore(TextOf(root.Value(), "token"));
    if (!session)
    {
        return R::Fail(Unreadable(session.Error()));
    }
    auto created = root.Value().find("created");
    // A "created" member that is missing or not a boolean counts as false; it does not fail the
    // login.
    session.Value().SetCreated(created != root.Value().end() && created->is_boolean() && created->get<bool>());
    return R::Ok(std::move(session).Value());
}

engine::Task<NakamaResult<NakamaSession>> NakamaClient::AuthenticateEmail(std::string email, std::string password,
                                                                          std::optional<std::string> username,
                                                                          bool create)
{
    using R = NakamaResult<NakamaSession>;
    // The server creates accounts unless told not to, so a login says create=false explicitly.
    std::string path = std::string("/v2/account/authenticate/email?create=") + (create ? "true" : "false");
    if (username)
    {
        // Encoding keeps characters such as "&" or "=" in a name from being taken for further
        // query parameters. The e-mail and password travel in the body instead.
        path += "&username=" + engine::UrlEncode(*username);
    }
    std::string body = "{\"email\":" + Quote(email) + ",\"password\":" + Quote(password) + "}";
    auto answer =
        co_await Exchange(MakeRequest("POST", std::move(path), std::move(body), BasicAuthorization(mServerKey)));
    if (!answer)
    {
        co_return R::Fail(answer.Error());
    }
    co_return DecodeSession(answer.Value().body);
}

engine::Task<NakamaResult<NakamaAccount>> NakamaClient::GetAccount(NakamaSession session)
{
    using R = NakamaResult<NakamaAccount>;
    auto answer = co_await Exchange(MakeRequest("GET", "/v2/account", "", BearerAuthorization(session)));
    if (!answer)
    {
        co_return R::Fail(answer.Error());
    }
    auto root = ParseObject(answer.Value().body);
    if (!root)
    {
        co_return R::Fail(root.Error());
    }
    // The e-mail and its verification time sit at the top level of the reply, the id and name
    // inside "user". Absent members leave empty strings and the call still succeeds, so callers
    // that depend on the user id must check it.
    NakamaAccount account;
    account.VerifyTime = TextOf(root.Value(), "verify_time");
    account.Email = TextOf(root.Value(), "email");
    if (auto user = root.Value().find("user"); user != root.Value().end() && user->is_object())
    {
        account.UserId = TextOf(*user, "id");
        account.Username = TextOf(*user, "username");
    }
    co_return R::Ok(std::move(account));
}

// Quote wraps the payload on the way out and DecodeRpcReply unwraps it on the way back. The
// payload {"a":1} is sent as "{\"a\":1}", so callers pass and receive plain text. The id is
// encoded because it forms one segment of the path.
engine::Task<NakamaResult<std::string>> NakamaClient::Rpc(NakamaSession session, std::string id, std::string payload)
{
    using R = NakamaResult<std::string>;
    // The payload travels as one JSON string, whatever it holds.
    auto answer = co_await Exchange(
        MakeRequest("POST", "/v2/rpc/" + engine::UrlEncode(id), Quote(payload), BearerAuthorization(session)));
    if (!answer)
    {
        co_return R::Fail(answer.Error());
    }
    co_return DecodeRpcReply(answer.Value().body);
}

engine::Task<NakamaResult<std::string>> NakamaClient::RpcWithHttpKey(std::string httpKey, std::string id,
                                                                     std::string payload)
{
    using R = NakamaResult<std::string>;
    // The key goes in the authentication header rather than the address, so it never appears in an error text.
    auto answer = co_await Exchange(
        MakeRequest("POST", "/v2/rpc/" + engine::UrlEncode(id), Quote(payload), BasicAuthorization(httpKey)));
    if (!answer)
    {
        co_return R::Fail(answer.Error());
    }
    co_return DecodeRpcReply(answer.Value().body);
}

engine::Task<NakamaResult<std::vector<NakamaStorageObject>>>
NakamaClient::ReadStorageObjects(NakamaSession session, std::vector<NakamaStorageObjectId> ids)
{
    using R = NakamaResult<std::vector<NakamaStorageObject>>;
    std::string body = "{\"object_ids\":[";
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // The comma goes before each element but the first, so no trailing comma arises. An empty
        // id list still sends a request, with the body {"object_ids":[]}.
        body += (i > 0 ? ",{" : "{");
        body += "\"collection\":" + Quote(ids[i].Collection) + ",\"key\":" + Quote(ids[i].Key) +
                ",\"user_id\":" + Quote(ids[i].UserId) + "}";
    }
    body += "]}";
    // This read uses POST because the ids travel in the body, so MakeRequest also gives it a fresh
    // connection.
    auto answer = co_await Exchange(MakeRequest("POST", "/v2/storage", std::move(body), BearerAuthorization(session)));
    if (!answer)
    {
        co_return R::Fail(answer.Error());
    }
    auto objects = ListMember(answer.Value().body, "objects");
    if (!objects)
    {
        co_return R::Fail(objects.Error());
    }
    std::vector<NakamaStorageObject> out;
    for (const auto& o : objects.Value())
    {
        // The fields are filled by position and are all read as text, so swapped members would go
        // unnoticed by the compiler. Keep the order in step with the struct.
        out.push_back(NakamaStorageObject{TextOf(o, "collection"), TextOf(o, "key"), TextOf(o, "user_id"),
                                          TextOf(o, "value"), TextOf(o, "version")});
    }
    co_return R::Ok(std::move(out));
}

engine::Task<NakamaResult<std::vector<NakamaStorageAck>>>
NakamaClient::WriteStorageObjects(NakamaSession session, std::vector<NakamaWriteStorageObject> objects)
{
    using R = NakamaResult<std::vector<NakamaStorageAck>>;
    std::string body = "{\"objects\":[";
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        body += (i > 0 ? ",{" : "{");
        // Neither a user id nor a version is sent for an object. The value goes through Quote, so
        // a JSON document is stored as one string.
        body += "\"collection\":" + Quote(objects[i].Collection) + ",\"key\":" + Quote(objects[i].Key) +
                ",\"value\":" + Quote(objects[i].Value) + "}";
    }
    body += "]}";
    auto answer = co_await Exchange(MakeRequest("PUT", "/v2/storage", std::move(body), BearerAuthorization(session)));
    if (!answer)
    {
        co_return R::Fail(answer.Error());
    }
    auto acks = ListMember(answer.Value().body, "acks");
    if (!acks)
    {
        co_return R::Fail(acks.Error());
    }
    std::vector<NakamaStorageAck> out;
    for (const auto& a : acks.Value())
    {
        // The order differs from the one in ReadStorageObjects: here the version comes before the
        // user id.
        out.push_back(
            NakamaStorageAck{TextOf(a, "collection"), TextOf(a, "key"), TextOf(a, "version"), TextOf(a, "user_id")});
    }
    co_return R::Ok(std::move(out));
}

engine::Task<NakamaResult<std::vector<NakamaNotification>>>
NakamaClient::ListNotifications(NakamaSession session, int limit, std::string cursor)
{
    using R = NakamaResult<std::vector<NakamaNotification>>;
    std::string path = "/v2/notification?limit=" + std::to_string(limit);
    // An empty cursor is left out of the address altogether, which asks for the start of the list.
    if (!cursor.empty())
    {
        path += "&cacheable_cursor=" + engine::UrlEncode(cursor);
    }
    auto answer = co_await Exchange(MakeRequest("GET", std::move(path), "", BearerAuthorization(session)));
    if (!answer)
    {
        co_return R::Fail(answer.Error());
    }
    auto items = ListMember(answer.Value().body, "notifications");
    if (!items)
    {
        co_return R::Fail(items.Error());
    }
    std::vector<NakamaNotification> out;
    for (const auto& n : items.Value())
    {
        // The code is read with IntegerOf, so it may arrive as a number or as a string of digits.
        out.push_back(NakamaNotification{TextOf(n, "id"), TextOf(n, "subject"), TextOf(n, "content"),
                                         IntegerOf(n, "code"), TextOf(n, "sender_id"), TextOf(n, "create_time")});
    }
    co_return R::Ok(std::move(out));
}

engine::Task<NakamaResult<NakamaDone>> NakamaClient::DeleteNotifications(NakamaSession session,
                                                                         std::vector<std::string> ids)
{
    using R = NakamaResult<NakamaDone>;
    std::string path = "/v2/notification";
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // The ids become a repeated query parameter: "a" and "b" give "?ids=a&ids=b". An empty
        // list adds no query, but the request is still sent.
        path += (i == 0 ? "?ids=" : "&ids=") + engine::UrlEncode(ids[i]);
    }
    auto answer = co_await Exchange(MakeRequest("DELETE", std::move(path), "", BearerAuthorization(session)));
    if (!answer)
    {
        co_return R::Fail(answer.Error());
    }
    // The reply body is not read; a 2xx status is enough for success.
    co_return R::Ok(NakamaDone{});
}

} // namespace korveld
