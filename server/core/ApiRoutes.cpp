/*
 * Answers the server's HTTP interface. The account, RPC, storage and notification routes pass
 * through Serve, which applies an armed test fault, leases a worker, runs the handler inside
 * InTransaction, then logs and writes the reply. InTransaction may run a handler several times, so
 * a handler has to build its result afresh on every run and keep its effects in the worker's
 * database. A refusal is an ordinary Reply that is not a success, and it rolls back whatever the
 * handler wrote. In test mode, loopback routes steer faults, clock, settings and accounts without
 * passing through Serve.
 */
#include "server/core/ApiRoutes.h"

#include "engine/core/Log.h"
#include "server/auth/AccountRpcs.h"
#include "server/auth/AccountService.h"
#include "server/core/ServerServices.h"
#include "server/core/TestControls.h"
#include "server/store/NotificationStore.h"
#include "server/store/StorageStore.h"
#include "server/store/TextUtil.h"
#include "server/store/UserStore.h"

#include <httplib.h>
#include <mutex>
#include <openssl/crypto.h>

namespace korveld::server
{

namespace
{

using Json = nlohmann::json;

// Counts the first try too: one attempt in the mode the caller asked for, then up to five that
// hold the write lock from the start.
constexpr int MAX_ATTEMPTS = 6;
/// Largest request body read as JSON (replays are the biggest payloads).
constexpr std::size_t MAX_JSON_BODY = 2u * 1024u * 1024u;

ApiError Invalid(std::string message)
{
    return ApiError{ApiCode::InvalidArgument, std::move(message)};
}

// An empty expected secret matches nothing, so a key left unset in the configuration closes the
// routes that need it instead of opening them to an empty key. The size test comes before
// CRYPTO_memcmp because that reads the same number of bytes from both sides.
bool SameSecret(std::string_view given, std::string_view expected)
{
    return !expected.empty() && given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

/// The user-name part of "Basic base64(user:password)"; none when the header is not Basic.
std::optional<std::string> BasicUser(const std::string& header)
{
    if (header.size() < 6 || header.compare(0, 6, "Basic ") != 0)
    {
        return std::nullopt;
    }
    std::optional<std::string> decoded = TextUtil::Base64Decode(header.substr(6));
    // Bad base64 gives an empty name, not none: the caller did send a Basic header, so it is told
    // that its key is invalid and not that one is required.
    if (!decoded)
    {
        return std::string();
    }
    // Without a colon, find gives npos and the whole decoded text is the name. "key:" and "key"
    // therefore both yield "key", and a password after the colon is ignored.
    return decoded->substr(0, decoded->find(':'));
}

// The scheme is matched exactly, capital letter and single space included. The result may be an
// empty string when nothing follows "Bearer "; none means another scheme or no header at all.
std::optional<std::string> BearerToken(const std::string& header)
{
    if (header.size() < 7 || header.compare(0, 7, "Bearer ") != 0)
    {
        return std::nullopt;
    }
    return header.substr(7);
}

/// A member by its snake_case or camelCase name (the gateway accepts both).
const Json* Member(const Json& object, const char* snake, const char* camel = nullptr)
{
    if (!object.is_object())
    {
        return nullptr;
    }
    auto it = object.find(snake);
    // A null member counts as absent, so the search goes on to the camelCase name. When both names
    // hold a value, the snake_case one wins. The pointer returned points into `object` and is good
    // only while that lives unchanged.
    if (it != object.end() && !it->is_null())
    {
        return &*it;
    }
    if (camel != nullptr)
    {
        it = object.find(camel);
        if (it != object.end() && !it->is_null())
        {
            return &*it;
        }
    }
    return nullptr;
}

// A member of the wrong type reads as an empty string, just like an absent one, so callers cannot
// tell {"key": 5} from {}.
std::string MemberText(const Json& object, const char* snake, const char* camel = nullptr)
{
    const Json* value = Member(object, snake, camel);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

/// A whole number given as a number, a numeric string or a wrapper {"value": n}; `fallback` when absent.
std::optional<int> MemberInt(const Json& object, const char* snake, const char* camel, int fallback)
{
    const Json* value = Member(object, snake, camel);
    if (value == nullptr)
    {
        return fallback;
    }
    // A wrapper is opened once: {"value": 2} and {"value": "2"} both give 2. A wrapper with no
    // value, such as {} or {"value": null}, counts as absent and gives the fallback.
    if (value->is_object())
    {
        value = Member(*value, "value");
        if (value == nullptr)
        {
            return fallback;
        }
    }
    if (value->is_number_integer())
    {
        return value->get<int>();
    }
    if (value->is_string())
    {
        const std::string& text = value->get_ref<const std::string&>();
        // At most nine characters are taken, so the largest text, "999999999", still fits an int
        // and std::stoi cannot run out of range.
        if (!text.empty() && text.size() < 10 && text.find_first_not_of("-0123456789") == std::string::npos)
        {
            return std::stoi(text);
        }
    }
    // None means the member is there but is no whole number, for example 1.5, true or "abc".
    // Callers turn that into a refusal, which is why it is kept apart from the fallback.
    return std::nullopt;
}

// None stands for a body that is too large, not valid JSON or not an object. An empty body counts
// as {}, so endpoints whose fields are all optional accept a request without one.
std::optional<Json> ParseBody(const std::string& body)
{
    if (body.size() > MAX_JSON_BODY)
    {
        return std::nullopt;
    }
    if (body.empty())
    {
        return Json::object();
    }
    // The last argument turns parse exceptions off; a syntax error comes back as a discarded
    // value, tested on the next line.
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
    {
        return std::nullopt;
    }
    return parsed;
}

bool QueryFlag(const httplib::Request& req, const char* name, bool fallback)
{
    if (!req.has_param(name))
    {
        return fallback;
    }
    const std::string value = TextUtil::LowerAscii(req.get_param_value(name));
    // A flag that is present without a value counts as set, so "?create" and "?create=TRUE" are
    // both true. Any other text, such as "no" or "yes", is false; the fallback applies only when
    // the parameter is missing.
    return value.empty() || value == "true" || value == "1";
}

bool IsLoopbackPeer(const std::string& address)
{
    // rfind with position 0 is a test for the start of the string. The last form is how an IPv4
    // loopback peer appears on a socket that serves both IPv6 and IPv4.
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

} // namespace

// Holds the endpoint handlers behind ApiRoutes, which owns one instance. The lambdas registered
// with the server capture `this`, so the instance has to outlive the server's handling of
// requests. Handlers take the worker as a parameter and keep no request state in members, since
// requests may run on several threads at once.
class ApiRoutes::Routes
{
public:
    Routes(ServerServices& services, std::function<void(int, int)> drop) : mServices(services), mDrop(std::move(drop)) {}

    void Register(httplib::Server& server);

private:
    using Handler = std::function<Reply(const httplib::Request&, WorkerContext&, std::string& rpcPayload)>;

    /// Runs one endpoint: test faults, the handler in its transaction, the request log, writing the reply.
    void Serve(const std::string& target, const std::string& rpcId, const httplib::Request& req,
               httplib::Response& res, const Handler& handler);
    std::variant<SessionUser, ApiError> Authorize(const httplib::Request& req, WorkerContext& worker);
    /// The account of the request's session, or the gateway's refusal.
    std::variant<UserRecord, Reply> Caller(const httplib::Request& req, WorkerContext& worker);

    Reply Authenticate(const httplib::Request& req, WorkerContext& worker);
    Reply Refresh(const httplib::Request& req, WorkerContext& worker);
    Reply Account(const httplib::Request& req, WorkerContext& worker);
    Reply Rpc(const httplib::Request& req, WorkerContext& worker, const std::string& id, std::string& payload);
    Reply StorageWriteObjects(const httplib::Request& req, WorkerContext& worker);
    Reply StorageReadObjects(const httplib::Request& req, WorkerContext& worker);
    Reply StorageListObjects(const httplib::Request& req, WorkerContext& worker, const std::string& collection);
    Reply StorageDeleteObjects(const httplib::Request& req, WorkerContext& worker);
    Reply NotificationList(const httplib::Request& req, WorkerContext& worker);
    Reply NotificationDelete(const httplib::Request& req, WorkerContext& worker);

    void RegisterTestRoutes(httplib::Server& server);
    Reply TestAccount(const Json& body, WorkerContext& worker);

    // Held by reference, so the services must outlive the routes.
    ServerServices& mServices;
    // Called with the local and the remote port of a request whose connection a test fault wants
    // dropped.
    std::function<void(int, int)> mDrop;
};

namespace
{

void Write(httplib::Response& res, const Reply& reply)
{
    res.status = reply.Status;
    for (const auto& header : reply.Headers)
    {
        res.set_header(header.first, header.second);
    }
    res.set_content(reply.Body, reply.ContentType);
}

// Leaves out zero values: an object of the system user has no "user_id", and a permission of 0 has
// no member. A client therefore has to read a missing permission as 0, not as the default of 1
// that applies when an object is written.
Json ObjectJson(const StorageObject& object)
{
    Json json = Json::object();
    json["collection"] = object.Collection;
    json["key"] = object.Key;
    if (object.UserId != SYSTEM_USER_ID)
    {
        json["user_id"] = object.UserId;
    }
    json["value"] = object.Value;
    json["version"] = object.Version;
    if (object.PermissionRead != 0)
    {
        json["permission_read"] = object.PermissionRead;
    }
    if (object.PermissionWrite != 0)
    {
        json["permission_write"] = object.PermissionWrite;
    }
    json["create_time"] = TextUtil::Rfc3339(object.CreateTime);
    json["update_time"] = TextUtil::Rfc3339(object.UpdateTime);
    return json;
}

// Reports a bad list through `error`; the ids returned with it may be only the ones read before
// the bad item, so callers must test `error` first. A missing list is not an error and gives no
// ids. Fields inside an item are not checked here: a missing key comes through as an empty string.
std::vector<StorageObjectId> ObjectIds(const Json& body, std::optional<ApiError>& error)
{
    std::vector<StorageObjectId> ids;
    const Json* list = Member(body, "object_ids", "objectIds");
    if (list == nullptr)
    {
        return ids;
    }
    if (!list->is_array() || list->size() > 100)
    {
        error = Invalid("Invalid object ids: at most 100 objects.");
        return ids;
    }
    for (const Json& item : *list)
    {
        if (!item.is_object())
        {
            error = Invalid("Invalid object ids.");
            return ids;
        }
        StorageObjectId id;
        id.Collection = MemberText(item, "collection");
        id.Key = MemberText(item, "key");
        id.UserId = MemberText(item, "user_id", "userId");
        id.Version = MemberText(item, "version");
        ids.push_back(std::move(id));
    }
    return ids;
}

Json ObjectsJson(const std::vector<StorageObject>& objects)
{
    // Zero values are left out: no objects answer {}.
    Json reply = Json::object();
    if (!objects.empty())
    {
        Json list = Json::array();
        for (const StorageObject& object : objects)
        {
            list.push_back(ObjectJson(object));
        }
        reply["objects"] = std::move(list);
    }
    return reply;
}

/// The object ids of a read or delete body; a refusal when the body is bad.
std::optional<Reply> ReadObjectIds(const httplib::Request& req, std::vector<StorageObjectId>& ids)
{
    std::optional<Json> body = ParseBody(req.body);
    if (!body)
    {
        return Reply::GatewayError(Invalid("Invalid request body."));
    }
    std::optional<ApiError> bad;
    ids = ObjectIds(*body, bad);
    if (bad)
    {
        return Reply::GatewayError(*bad);
    }
    return std::nullopt;
}

} // namespace

// Runs `work` in a transaction and commits only if its reply is a success. Because a busy database
// makes it start over, `work` can run up to six times for one request, and anything it does
// outside the database happens again each time. `wrote` is set only when a commit succeeds, so
// callers should initialise it.
Reply ApiRoutes::InTransaction(WorkerContext& worker, const std::function<Reply(WorkerContext&)>& work,
                               bool immediate, bool* wrote)
{
    Database& db = *worker.Db;
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt)
    {
        // The first attempt reads in a deferred transaction; a busy lock or a snapshot gone stale on its first
        // write sends the request round again, holding the write lock from the start.
        const std::int64_t changesBefore = db.TotalChanges();
        // With `immediate` even the first attempt starts as a writer, which spares a request known
        // to write the wasted read-only round.
        const bool writing = immediate || attempt > 0;
        // Declared inside the loop so that each attempt releases the mutex when it ends, after its
        // commit or rollback. Taking it before Begin makes writers that share this mutex queue
        // here rather than collide on the database lock.
        std::unique_lock<std::mutex> writer;
        if (writing && worker.WriteLock != nullptr)
        {
            writer = std::unique_lock<std::mutex>(*worker.WriteLock);
        }
        if (db.Begin(writing) != StepResult::Done)
        {
            db.Rollback();
            continue;
        }
        Reply reply = work(worker);
        // This is tested before the reply is looked at: a handler that met a busy database may
        // have turned it into an error or a partial answer, so its reply is thrown away whatever
        // it says.
        if (db.SawBusy())
        {
            db.Rollback();
            continue;
        }
        // Endpoints rely on this for all-or-nothing behaviour: if the third of five writes is
        // refused, the two before it are undone as well. The refusal is final and is not tried
        // again.
        if (!reply.IsSuccess())
        {
            db.Rollback();
            return reply;
        }
        if (db.Commit() != StepResult::Done)
        {
            db.Rollback();
            continue;
        }
        if (wrote != nullptr)
        {
            *wrote = db.TotalChanges() != changesBefore;
        }
        return reply;
    }
    engine::Log::Warning("request gave up: the database stayed busy");
    return Reply::GatewayError(ApiError{ApiCode::Unavailable, "The database is busy, try again."});
}

ApiRoutes::ApiRoutes(ServerServices& services, std::function<void(int, int)> dropConnection)
    : mRoutes(std::make_unique<Routes>(services, std::move(dropConnection)))
{
}

// Defined here because destroying the unique_ptr needs the complete Routes type, which exists only
// in this source.
ApiRoutes::~ApiRoutes() = default;

void ApiRoutes::Register(httplib::Server& server)
{
    mRoutes->Register(server);
}

void ApiRoutes::Routes::Serve(const std::string& target, const std::string& rpcId, const httplib::Request& req,
                   httplib::Response& res, const Handler& handler)
{
    std::optional<Fault> fault;
    if (mServices.Test)
    {
        // The fault is taken once per request, before the transaction, so repeated attempts inside
        // InTransaction do not use up further faults.
        fault = mServices.Test->Take(target);
    }
    std::string payload;
    Reply reply;
    bool drop = false;
    if (fault && fault->What == Fault::Kind::Error)
    {
        const ApiError error{static_cast<ApiCode>(fault->Code), fault->Message};
        // An injected error never reaches the handler, so nothing is authorized or written. RPC
        // targets get the RPC error form and the others the gateway form, as real errors do. A
        // non-zero Status then overrides the one that came with the code.
        reply = rpcId.empty() ? Reply::GatewayError(error) : Reply::RpcError(error, true);
        if (fault->Status != 0)
        {
            reply.Status = fault->Status;
        }
        if (fault->Html)
        {
            reply.ContentType = "text/html";
            reply.Body = "<html><head><title>" + std::to_string(reply.Status) +
                         "</title></head><body><h1>Service unavailable</h1></body></html>";
        }
    }
    else if (fault && fault->What == Fault::Kind::Drop)
    {
        drop = true;
    }
    else if (fault && fault->What == Fault::Kind::Malformed)
    {
        // HTML is sent under a JSON content type, so that a client's parser meets a body it cannot
        // read. The handler is not run.
        reply = Reply::Text("<html><body>502 Bad Gateway</body></html>", "application/json");
    }
    else
    {
        if (fault && fault->What == Fault::Kind::Stall)
        {
            // Stalling happens before a worker is leased, so a slow test request does not keep a
            // pooled worker from others. The request then goes on normally.
            mServices.Test->Stall(fault->StallMs);
        }
        // RpcWrites decides whether an RPC starts as a writer; other endpoints always begin with a
        // read transaction and move up to a write one only if they have to.
        const bool writes = !rpcId.empty() && mServices.RpcWrites(rpcId);
        bool wrote = false;
        WorkerPool::Lease worker = mServices.Pool->Acquire();
        reply = ApiRoutes::InTransaction(
            *worker, [&](WorkerContext& context) { return handler(req, context, payload); }, writes, &wrote);
        // Only a success is recorded, since `wrote` stays false after a refusal, even when the
        // function had written rows that were rolled back.
        if (!rpcId.empty() && reply.IsSuccess())
        {
            mServices.RecordRpc(rpcId, wrote);
        }
        if (fault && fault->What == Fault::Kind::Truncated)
        {
            // The transaction is already committed here. The client sees a broken reply to work
            // that really took effect, which is what a test of its retries needs.
            reply.Body = reply.Body.substr(0, reply.Body.size() / 2);
        }
        if (fault && fault->What == Fault::Kind::Count && reply.IsSuccess())
        {
            // Changes the length of a list returned by an RPC. The list sits as JSON text inside
            // the "payload" string, so it is parsed twice and packed again. With three items, a
            // Delta of 2 repeats the last one to give five, while a Delta of -5 removes items
            // until none are left. A reply whose payload is not an array, or an empty list, gains
            // no items.
            Json body = Json::parse(reply.Body, nullptr, false);
            Json list = body.is_object() && body.contains("payload") && body["payload"].is_string()
                            ? Json::parse(body["payload"].get<std::string>(), nullptr, false)
                            : Json();
            if (list.is_array())
            {
                for (int i = 0; i < fault->Delta && !list.empty(); ++i)
                {
                    list.push_back(list.back());
                }
                for (int i = 0; i > fault->Delta && !list.empty(); --i)
                {
                    list.erase(list.size() - 1);
                }
                body["payload"] = list.dump();
                reply.Body = Reply::GoJson(body);
            }
        }
    }
    if (mServices.Test)
    {
        // The request log never keeps credentials: password changes are recorded without their payload.
        mServices.Test->Record(req.method, req.path, rpcId, rpcId == "change_password" ? std::string() : payload,
                               drop ? 0 : reply.Status);
    }
    if (mServices.Config.LogRequests)
    {
        engine::Log::Info(req.method + " " + req.path + " " + std::to_string(reply.Status));
    }
    if (drop)
    {
        // No reply is written; the callback deals with the connection. The request was still
        // recorded above, with status 0 marking it as dropped.
        mDrop(req.local_port, req.remote_port);
        return;
    }
    Write(res, reply);
}

std::variant<SessionUser, ApiError> ApiRoutes::Routes::Authorize(const httplib::Request& req, WorkerContext& worker)
{
    std::optional<std::string> token = BearerToken(req.get_header_value("Authorization"));
    if (!token)
    {
        return ApiError{ApiCode::Unauthenticated, "Auth token required"};
    }
    // A local copy of the settings serves the whole call, so a change made through the test routes
    // meanwhile does not affect a request halfway. The generation is read through this worker's
    // connection and so inside the current transaction.
    AuthSettings settings = mServices.AuthSnapshot();
    AccountService accounts(*worker.Db, settings, *mServices.Tokens, mServices.Clock,
                            mServices.ServerGeneration(*worker.Db));
    return accounts.Authorize(*token);
}

// Gives storage and notification handlers either the account or a finished refusal to return as it
// is. Handlers that need the token's claims as well call Authorize instead.
std::variant<UserRecord, Reply> ApiRoutes::Routes::Caller(const httplib::Request& req, WorkerContext& worker)
{
    auto session = Authorize(req, worker);
    if (auto* error = std::get_if<ApiError>(&session))
    {
        return Reply::GatewayError(*error);
    }
    return std::move(std::get<SessionUser>(session).User);
}

Reply ApiRoutes::Routes::Authenticate(const httplib::Request& req, WorkerContext& worker)
{
    std::optional<std::string> key = BasicUser(req.get_header_value("Authorization"));
    if (!key)
    {
        return Reply::GatewayError(ApiError{ApiCode::Unauthenticated, "Server key required"});
    }
    // The server key travels as the user name of Basic authentication. It is checked before the
    // body is parsed, so a caller without the key learns nothing about what is wrong with its
    // body.
    if (!SameSecret(*key, mServices.Config.ServerKey))
    {
        return Reply::GatewayError(ApiError{ApiCode::Unauthenticated, "Server key invalid"});
    }
    std::optional<Json> body = ParseBody(req.body);
    if (!body)
    {
        return Reply::GatewayError(Invalid("Invalid request body."));
    }
    const Json* vars = Member(*body, "vars");
    if (vars != nullptr && !vars->is_object())
    {
        return Reply::GatewayError(Invalid("Invalid session variables."));
    }
    AuthSettings settings = mServices.AuthSnapshot();
    AccountService accounts(*worker.Db, settings, *mServices.Tokens, mServices.Clock,
                            mServices.ServerGeneration(*worker.Db));
    // Unless the query says otherwise, an unknown account may be created: a missing "create"
    // counts as true, and "?create=false" limits the call to signing in. Email and password that
    // are missing or not strings arrive as empty text for the service to judge.
    auto result = accounts.AuthenticateEmail(MemberText(*body, "email"), MemberText(*body, "password"),
                                             QueryFlag(req, "create", true), req.get_param_value("username"),
                                             vars != nullptr ? *vars : Json::object());
    if (auto* error = std::get_if<ApiError>(&result))
    {
        return Reply::GatewayError(*error);
    }
    const SessionGrant& grant = std::get<SessionGrant>(result);
    Json reply = Json::object();
    // "created" appears only when it is true; a plain sign-in leaves it out.
    if (grant.Created)
    {
        reply["created"] = true;
    }
    reply["token"] = grant.Token;
    reply["refresh_token"] = grant.RefreshToken;
    return Reply::Json(reply);
}

Reply ApiRoutes::Routes::Refresh(const httplib::Request& req, WorkerContext& worker)
{
    std::optional<std::string> key = BasicUser(req.get_header_value("Authorization"));
    if (!key)
    {
        return Reply::GatewayError(ApiError{ApiCode::Unauthenticated, "Server key required"});
    }
    if (!SameSecret(*key, mServices.Config.ServerKey))
    {
        return Reply::GatewayError(ApiError{ApiCode::Unauthenticated, "Server key invalid"});
    }
    std::optional<Json> body = ParseBody(req.body);
    if (!body)
    {
        return Reply::GatewayError(Invalid("Invalid request body."));
    }
    AuthSettings settings = mServices.AuthSnapshot();
    AccountService accounts(*worker.Db, settings, *mServices.Tokens, mServices.Clock,
                            mServices.ServerGeneration(*worker.Db));
    // The refresh token comes from the body, while the header still has to carry the server key.
    // Both tokens of the grant are returned, so a client should store the pair and not just the
    // session token.
    auto result = accounts.Refresh(MemberText(*body, "token"));
    if (auto* error = std::get_if<ApiError>(&result))
    {
        return Reply::GatewayError(*error);
    }
    const SessionGrant& grant = std::get<SessionGrant>(result);
    return Reply::Json({{"token", grant.Token}, {"refresh_token", grant.RefreshToken}});
}

Reply ApiRoutes::Routes::Account(const httplib::Request& req, WorkerContext& worker)
{
    auto session = Authorize(req, worker);
    if (auto* error = std::get_if<ApiError>(&session))
    {
        return Reply::GatewayError(*error);
    }
    return Reply::Json(AccountService::AccountJson(std::get<SessionUser>(session).User));
}

// Authenticates the call, finds the function, unpacks the payload and runs it natively or in Lua.
// `payload` is an output for the request log in Serve, and is filled in only once the caller and
// the function have been accepted. The second argument of RpcError is false for refusals made
// before the function ran and true for errors the function itself returned.
Reply ApiRoutes::Routes::Rpc(const httplib::Request& req, WorkerContext& worker, const std::string& id, std::string& payload)
{
    RpcContext ctx;
    std::optional<SessionUser> caller;
    const std::string authorization = req.get_header_value("Authorization");
    // The credentials are tried in a fixed order: "http_key", then Basic, then Bearer. The first
    // kind present decides, so a wrong "http_key" is refused even if a valid session token came
    // with it. Calls made with the HTTP key leave `caller` empty and the context without a user.
    if (req.has_param("http_key"))
    {
        if (!SameSecret(req.get_param_value("http_key"), mServices.Config.HttpKey))
        {
            return Reply::RpcError(ApiError{ApiCode::Unauthenticated, "HTTP key invalid"}, false);
        }
    }
    else if (std::optional<std::string> basic = BasicUser(authorization))
    {
        if (!SameSecret(*basic, mServices.Config.HttpKey))
        {
            return Reply::RpcError(ApiError{ApiCode::Unauthenticated, "HTTP key invalid"}, false);
        }
    }
    else if (BearerToken(authorization))
    {
        auto session = Authorize(req, worker);
        if (auto* error = std::get_if<ApiError>(&session))
        {
            return Reply::RpcError(*error, false);
        }
        // The session is moved out of the variant and kept whole, because the native RPCs further
        // down need the user record and the claims, not just the fields copied into the context.
        caller = std::move(std::get<SessionUser>(session));
        ctx.UserId = caller->User.Id;
        ctx.Username = caller->User.Username;
        ctx.SessionId = caller->Claims.TokenId;
        ctx.Vars = caller->Claims.Vars;
    }
    else
    {
        return Reply::RpcError(ApiError{ApiCode::Unauthenticated, "Auth token or HTTP key required"}, false);
    }
    const bool native = AccountRpcs::Handles(id);
    // The lookup follows authentication, so a caller without credentials cannot find out which
    // functions exist.
    if (!native && !worker.Lua->HasRpc(id))
    {
        return Reply::RpcError(ApiError{ApiCode::NotFound, "RPC function not found"}, false);
    }
    const bool unwrap = req.has_param("unwrap");
    for (const auto& param : req.params)
    {
        // The key is kept out of the context, so scripts never see it among the query parameters.
        // "unwrap" only concerns how the body is packed and is dropped too. If a name is repeated,
        // the later value replaces the earlier one.
        if (param.first != "http_key" && param.first != "unwrap")
        {
            ctx.QueryParams[param.first] = param.second;
        }
    }
    if (req.method == "GET")
    {
        payload.clear();
    }
    else if (unwrap || req.body.empty())
    {
        payload = req.body;
    }
    else
    {
        // Without "unwrap" the body must be a JSON string that holds the payload: "{\"a\":1}" in
        // quotes becomes {"a":1}. Sending the bare object {"a":1} is refused with "cannot
        // unmarshal object into Go value of type string". With "unwrap" the raw body is the
        // payload and is not parsed here.
        Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded())
        {
            return Reply::RpcError(Invalid("json: the request body is not valid JSON"), false);
        }
        if (!body.is_string())
        {
            // Strings and invalid JSON were dealt with above, so a number is the only kind left
            // for the last case.
            const char* type = body.is_object()    ? "object"
                               : body.is_array()   ? "array"
                               : body.is_boolean() ? "bool"
                               : body.is_null()    ? "null"
                                                   : "number";
            return Reply::RpcError(
                Invalid(std::string("json: cannot unmarshal ") + type + " into Go value of type string"), false);
        }
        payload = body.get<std::string>();
    }
    RpcOutcome outcome;
    if (native)
    {
        // The account's own RPCs need a player's session.
        if (!caller)
        {
            return Reply::RpcError(ApiError{ApiCode::Unauthenticated, "Auth token required"}, false);
        }
        const std::int64_t now = mServices.Clock.NowSeconds();
        // Whatever native id is not "change_password" runs RequestVerification. An id added to
        // AccountRpcs::Handles therefore needs its own branch here.
        auto answered = id == "change_password"
                            ? AccountRpcs::ChangePassword(*worker.Db, caller->User, caller->Claims.IssuedAt, payload, now)
                            : AccountRpcs::RequestVerification(*worker.Db, caller->User, mServices.Config.PublicUrl, now);
        if (auto* error = std::get_if<ApiError>(&answered))
        {
            outcome.Error = *error;
        }
        else
        {
            outcome.Ok = true;
            outcome.Payload = std::get<std::string>(answered);
        }
    }
    else
    {
        outcome = worker.Lua->CallRpc(id, ctx, payload);
    }
    // An error outcome makes the reply a failure, so InTransaction undoes anything the function
    // wrote before it failed.
    if (!outcome.Ok)
    {
        return Reply::RpcError(outcome.Error, true);
    }
    // "unwrap" works in both directions: the function's text is then sent as the whole body
    // instead of inside the reply envelope.
    if (unwrap)
    {
        return Reply::Text(std::move(outcome.Payload), "application/json");
    }
    return Reply::Payload(outcome.Payload);
}

// Stores up to 100 objects for the caller. Items carry no owner of their own: a "user_id" in the
// body is not read, and the session's user is passed to the store. The list is fully parsed before
// the store is touched, so one malformed item refuses the request with nothing written.
Reply ApiRoutes::Routes::StorageWriteObjects(const httplib::Request& req, WorkerContext& worker)
{
    auto caller = Caller(req, worker);
    if (auto* refused = std::get_if<Reply>(&caller))
    {
        return *refused;
    }
    const UserRecord& user = std::get<UserRecord>(caller);
    std::optional<Json> body = ParseBody(req.body);
    if (!body)
    {
        return Reply::GatewayError(Invalid("Invalid request body."));
    }
    const Json* objects = Member(*body, "objects");
    std::vector<StorageWrite> writes;
    if (objects != nullptr)
    {
        if (!objects->is_array() || objects->size() > 100)
        {
            return Reply::GatewayError(Invalid("Invalid objects: at most 100 objects."));
        }
        for (const Json& item : *objects)
        {
            if (!item.is_object())
            {
                return Reply::GatewayError(Invalid("Invalid objects."));
            }
            StorageWrite write;
            write.Collection = MemberText(item, "collection");
            write.Key = MemberText(item, "key");
            write.Value = MemberText(item, "value");
            write.Version = MemberText(item, "version");
            // A missing permission means 1 for reading and for writing. One that is present but no
            // whole number refuses the whole request instead of falling back to 1, which could
            // give an object another access than the client asked for.
            std::optional<int> read = MemberInt(item, "permission_read", "permissionRead", 1);
            std::optional<int> writeMode = MemberInt(item, "permission_write", "permissionWrite", 1);
            if (!read || !writeMode)
            {
                return Reply::GatewayError(Invalid("Invalid permission value."));
            }
            write.PermissionRead = *read;
            write.PermissionWrite = *writeMode;
            writes.push_back(std::move(write));
        }
    }
    // Both a missing "objects" member and an empty array end here.
    if (writes.empty())
    {
        return Reply::GatewayError(Invalid("No objects provided."));
    }
    StorageStore store(*worker.Db, mServices.Clock.NowSeconds());
    auto result = store.Write(StorageCaller{user.Id, false}, writes);
    if (auto* error = std::get_if<ApiError>(&result))
    {
        return Reply::GatewayError(*error);
    }
    // The acknowledgements carry the new version of each object, which a client can send back as
    // "version" in a later write or delete.
    Json acks = Json::array();
    for (const StorageAck& ack : std::get<std::vector<StorageAck>>(result))
    {
        acks.push_back({{"collection", ack.Collection},
                        {"key", ack.Key},
                        {"version", ack.Version},
                        {"user_id", ack.UserId},
                        {"create_time", TextUtil::Rfc3339(ack.CreateTime)},
                        {"update_time", TextUtil::Rfc3339(ack.UpdateTime)}});
    }
    return Reply::Json({{"acks", acks}});
}

Reply ApiRoutes::Routes::StorageReadObjects(const httplib::Request& req, WorkerContext& worker)
{
    auto caller = Caller(req, worker);
    if (auto* refused = std::get_if<Reply>(&caller))
    {
        return *refused;
    }
    const UserRecord& user = std::get<UserRecord>(caller);
    std::vector<StorageObjectId> ids;
    // Filled through the reference on success. A missing "object_ids" is no refusal, so the store
    // may be asked for an empty list.
    if (std::optional<Reply> refused = ReadObjectIds(req, ids))
    {
        return *refused;
    }
    StorageStore store(*worker.Db, mServices.Clock.NowSeconds());
    auto result = store.Read(StorageCaller{user.Id, false}, ids);
    if (auto* error = std::get_if<ApiError>(&result))
    {
        return Reply::GatewayError(*error);
    }
    return Reply::Json(ObjectsJson(std::get<std::vector<StorageObject>>(result)));
}

Reply ApiRoutes::Routes::StorageListObjects(const httplib::Request& req, WorkerContext& worker, const std::string& collection)
{
    auto caller = Caller(req, worker);
    if (auto* refused = std::get_if<Reply>(&caller))
    {
        return *refused;
    }
    const UserRecord& user = std::get<UserRecord>(caller);
    // Without a "limit" parameter a single object is asked for, so clients that want a page must
    // say so.
    int limit = 1;
    if (req.has_param("limit"))
    {
        const std::string text = req.get_param_value("limit");
        // Only digits are let through and four at most, so neither a sign nor an overflow can
        // reach std::stoi.
        if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        {
            return Reply::GatewayError(Invalid("Invalid limit - limit must be between 1 and 100."));
        }
        limit = std::stoi(text);
    }
    // Both ids go to the store: the session's user as the one asking, and "user_id" as the owner
    // whose objects are listed. The latter is empty when the parameter is missing.
    std::string userId = req.get_param_value("user_id");
    StorageStore store(*worker.Db, mServices.Clock.NowSeconds());
    std::string next;
    auto result = store.List(StorageCaller{user.Id, false}, userId, TextUtil::UrlDecode(collection), limit,
                             req.get_param_value("cursor"), next);
    if (auto* error = std::get_if<ApiError>(&result))
    {
        return Reply::GatewayError(*error);
    }
    Json reply = ObjectsJson(std::get<std::vector<StorageObject>>(result));
    // A "cursor" in the reply means there is more to fetch; its absence tells the client to stop.
    if (!next.empty())
    {
        reply["cursor"] = next;
    }
    return Reply::Json(reply);
}

Reply ApiRoutes::Routes::StorageDeleteObjects(const httplib::Request& req, WorkerContext& worker)
{
    auto caller = Caller(req, worker);
    if (auto* refused = std::get_if<Reply>(&caller))
    {
        return *refused;
    }
    const UserRecord& user = std::get<UserRecord>(caller);
    std::vector<StorageObjectId> ids;
    if (std::optional<Reply> refused = ReadObjectIds(req, ids))
    {
        return *refused;
    }
    StorageStore store(*worker.Db, mServices.Clock.NowSeconds());
    // An error from the store becomes the reply and rolls back the transaction, so deletions made
    // before the failing object do not remain.
    if (auto error = store.Delete(StorageCaller{user.Id, false}, ids))
    {
        return Reply::GatewayError(*error);
    }
    return Reply::Json(Json::object());
}

Reply ApiRoutes::Routes::NotificationList(const httplib::Request& req, WorkerContext& worker)
{
    auto caller = Caller(req, worker);
    if (auto* refused = std::get_if<Reply>(&caller))
    {
        return *refused;
    }
    const UserRecord& user = std::get<UserRecord>(caller);
    // The limit defaults to 1, as the reference server's does.
    int limit = 1;
    if (req.has_param("limit"))
    {
        const std::string text = req.get_param_value("limit");
        // Text that is not one to four digits becomes -1 and is left to the store to judge, unlike
        // the storage listing, which refuses it on the spot.
        limit = text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos
                    ? -1
                    : std::stoi(text);
    }
    std::string cursor = req.get_param_value("cacheable_cursor");
    if (cursor.empty())
    {
        cursor = req.get_param_value("cacheableCursor");
    }
    NotificationStore store(*worker.Db);
    auto result = store.List(user.Id, limit, cursor);
    if (auto* error = std::get_if<ApiError>(&result))
    {
        return Reply::GatewayError(*error);
    }
    const NotificationPage& page = std::get<NotificationPage>(result);
    Json reply = Json::object();
    if (!page.Items.empty())
    {
        Json list = Json::array();
        for (const NotificationRecord& item : page.Items)
        {
            Json entry = {{"id", item.Id},
                          {"subject", item.Subject},
                          {"content", item.Content},
                          {"code", item.Code},
                          {"create_time", TextUtil::Rfc3339(item.CreateTimeMs / 1000)},
                          {"persistent", true}};
            if (!item.SenderId.empty())
            {
                entry["sender_id"] = item.SenderId;
            }
            list.push_back(std::move(entry));
        }
        reply["notifications"] = std::move(list);
    }
    // Sent even when no notifications are returned, so a client can always keep the latest cursor
    // and ask again from there.
    reply["cacheable_cursor"] = page.CacheableCursor;
    return Reply::Json(reply);
}

Reply ApiRoutes::Routes::NotificationDelete(const httplib::Request& req, WorkerContext& worker)
{
    auto caller = Caller(req, worker);
    if (auto* refused = std::get_if<Reply>(&caller))
    {
        return *refused;
    }
    const UserRecord& user = std::get<UserRecord>(caller);
    std::vector<std::string> ids;
    const std::size_t count = req.get_param_value_count("ids");
    // The ids come as repeated query parameters, "ids=a&ids=b". Those after the first 100 are
    // ignored without an error, so a client with more has to send several requests.
    for (std::size_t i = 0; i < count && i < 100; ++i)
    {
        ids.push_back(req.get_param_value("ids", i));
    }
    NotificationStore store(*worker.Db);
    if (!store.Delete(user.Id, ids))
    {
        return Reply::GatewayError(ApiError{ApiCode::Internal, "Error while deleting notifications."});
    }
    return Reply::Json(Json::object());
}

// Alters an account for a test. Each switch acts only if it is present with a boolean value, so
// one call can change several things and leave the rest alone.
Reply ApiRoutes::Routes::TestAccount(const Json& body, WorkerContext& worker)
{
    UserStore users(*worker.Db);
    std::optional<UserRecord> user = users.FindByEmail(TextUtil::LowerAscii(body.value("email", "")));
    if (!user)
    {
        return Reply::GatewayError(ApiError{ApiCode::NotFound, "User account not found."});
    }
    const std::int64_t now = mServices.Clock.NowSeconds();
    if (auto it = body.find("verified"); it != body.end() && it->is_boolean())
    {
        // Both times double as flags: a non-zero time means verified or banned since then, and 0
        // clears the state.
        users.SetVerifyTime(user->Id, it->get<bool>() ? now : 0);
    }
    if (auto it = body.find("banned"); it != body.end() && it->is_boolean())
    {
        users.SetDisableTime(user->Id, it->get<bool>() ? now : 0);
        if (it->get<bool>())
        {
            // A ban also moves the account's token generation on. The signing key depends on it,
            // so tokens issued before the ban no longer verify. Lifting the ban does not bring
            // them back; the user has to sign in again.
            users.BumpTokenGeneration(user->Id);
        }
    }
    if (auto it = body.find("revoke_sessions"); it != body.end() && it->is_boolean() && it->get<bool>())
    {
        users.BumpTokenGeneration(user->Id);
    }
    return Reply::Json({{"user_id", user->Id}});
}

// These handlers are registered without Serve, so they take no faults, do not show up in the
// request log they expose, and lease a worker themselves when they need the database.
// mServices.Test is used unchecked, which holds because Register calls this only when it is set.
void ApiRoutes::Routes::RegisterTestRoutes(httplib::Server& server)
{
    // Test switches answer only on loopback, and only when the server runs in test mode.
    auto guarded = [](std::function<Reply(const httplib::Request&)> handler)
    {
        return [handler](const httplib::Request& req, httplib::Response& res)
        {
            if (!IsLoopbackPeer(req.remote_addr))
            {
                Write(res, Reply::GatewayError(ApiError{ApiCode::PermissionDenied, "Test controls are loopback only."}));
                return;
            }
            Write(res, handler(req));
        };
    };
    // A body that cannot be parsed becomes a JSON null, which the handlers' is_object tests then
    // catch. An empty body is still {}.
    auto jsonBody = [](const httplib::Request& req) { return ParseBody(req.body).value_or(Json()); };
    server.Post("/test/fault", guarded(
                                   [this, jsonBody](const httplib::Request& req)
                                   {
                                       std::string error;
                                       std::optional<Fault> fault = Fault::FromJson(jsonBody(req), error);
                                       if (!fault)
                                       {
                                           return Reply::GatewayError(Invalid(error));
                                       }
                                       mServices.Test->Arm(std::move(*fault));
                                       return Reply::Json(Json::object());
                                   }));
    server.Delete("/test/faults", guarded(
                                      [this](const httplib::Request&)
                                      {
                                          mServices.Test->ClearFaults();
                                          return Reply::Json(Json::object());
                                      }));
    server.Post("/test/sessions/invalidate",
                guarded(
                    [this](const httplib::Request&)
                    {
                        WorkerPool::Lease worker = mServices.Pool->Acquire();
                        return ApiRoutes::InTransaction(
                            *worker,
                            [](WorkerContext& context)
                            {
                                // The server generation goes into every signing key, so moving it
                                // on ends the sessions of all accounts at once. A failure is
                                // returned as an error so that the transaction is rolled back.
                                return ServerServices::BumpServerGeneration(*context.Db)
                                           ? Reply::Json(Json::object())
                                           : Reply::GatewayError(ApiError{ApiCode::Internal, "could not invalidate"});
                            });
                    }));
    server.Post("/test/clock", guarded(
                                   [this, jsonBody](const httplib::Request& req)
                                   {
                                       const Json body = jsonBody(req);
                                       // Without an object or "advance_ms" the clock moves by 0,
                                       // so the route also serves to read the current offset and
                                       // time.
                                       const std::int64_t ms = body.is_object() ? body.value("advance_ms", 0ll) : 0;
                                       mServices.Clock.Advance(ms);
                                       return Reply::Json({{"offset_ms", mServices.Clock.OffsetMs()},
                                                           {"now_ms", mServices.Clock.NowMs()}});
                                   }));
    server.Post("/test/settings", guarded(
                                      [this, jsonBody](const httplib::Request& req)
                                      {
                                          const Json body = jsonBody(req);
                                          if (!body.is_object())
                                          {
                                              return Reply::GatewayError(Invalid("settings are a JSON object"));
                                          }
                                          // Each setting is optional. A value of the wrong type,
                                          // or an expiry that is not positive, is skipped without
                                          // an error and the old value stays, so a test should not
                                          // read the {} reply as proof that a value was taken.
                                          if (auto it = body.find("token_expiry_sec");
                                              it != body.end() && it->is_number_integer() && it->get<long long>() > 0)
                                          {
                                              mServices.TokenExpirySec = it->get<std::int64_t>();
                                          }
                                          if (auto it = body.find("refresh_token_expiry_sec");
                                              it != body.end() && it->is_number_integer() && it->get<long long>() > 0)
                                          {
                                              // New expiry times reach later requests through
                                              // AuthSnapshot; tokens already issued carry their
                                              // own "exp" and keep it.
                                              mServices.RefreshTokenExpirySec = it->get<std::int64_t>();
                                          }
                                          if (auto it = body.find("legacy_banned_reply");
                                              it != body.end() && it->is_boolean())
                                          {
                                              mServices.LegacyBannedReply = it->get<bool>();
                                          }
                                          return Reply::Json(Json::object());
                                      }));
    server.Post("/test/account", guarded(
                                     [this, jsonBody](const httplib::Request& req)
                                     {
                                         const Json body = jsonBody(req);
                                         if (!body.is_object())
                                         {
                                             return Reply::GatewayError(Invalid("expects a JSON object"));
                                         }
                                         WorkerPool::Lease worker = mServices.Pool->Acquire();
                                         return ApiRoutes::InTransaction(
                                             *worker, [&](WorkerContext& context) { return TestAccount(body, context); });
                                     }));
    server.Post("/test/notify",
                guarded(
                    [this, jsonBody](const httplib::Request& req)
                    {
                        const Json body = jsonBody(req);
                        if (!body.is_object())
                        {
                            return Reply::GatewayError(Invalid("expects a JSON object"));
                        }
                        WorkerPool::Lease worker = mServices.Pool->Acquire();
                        return ApiRoutes::InTransaction(
                            *worker,
                            [&](WorkerContext& context)
                            {
                                UserStore users(*context.Db);
                                std::optional<UserRecord> user =
                                    users.FindByEmail(TextUtil::LowerAscii(body.value("email", "")));
                                if (!user)
                                {
                                    return Reply::GatewayError(ApiError{ApiCode::NotFound, "User account not found."});
                                }
                                NotificationStore store(*context.Db);
                                const int count = body.value("count", 1);
                                // At most 1000 are sent. They share one transaction: if a later
                                // one fails, the earlier ones are undone too, so a test sees
                                // either all of them or none.
                                for (int i = 0; i < count && i < 1000; ++i)
                                {
                                    auto sent = store.Send(user->Id, body.value("subject", "System"),
                                                           body.value("content", "{}"), body.value("code", 200),
                                                           body.value("sender_id", ""), mServices.Clock.NowMs());
                                    if (auto* error = std::get_if<ApiError>(&sent))
                                    {
                                        return Reply::GatewayError(*error);
                                    }
                                }
                                return Reply::Json(Json::object());
                            });
                    }));
    server.Get("/test/mail", guarded(
                                 [this](const httplib::Request& req)
                                 {
                                     WorkerPool::Lease worker = mServices.Pool->Acquire();
                                     // The statement is declared after the lease, so it is
                                     // destroyed first, before the worker can go to another
                                     // request. A single SELECT needs no transaction of its own.
                                     Statement query = worker->Db->Prepare(
                                         "SELECT kind, subject, body, link, create_time FROM mail_outbox WHERE "
                                         "address = ?1 ORDER BY seq");
                                     // The address is lower-cased here in the same way as in the
                                     // account lookups, so tests may write it in any case.
                                     query.Bind(1, TextUtil::LowerAscii(req.get_param_value("email")));
                                     Json mails = Json::array();
                                     while (query.Step() == StepResult::Row)
                                     {
                                         mails.push_back({{"kind", query.Text(0)},
                                                          {"subject", query.Text(1)},
                                                          {"body", query.Text(2)},
                                                          {"link", query.Text(3)},
                                                          {"create_time", query.Int(4)}});
                                     }
                                     return Reply::Json({{"mails", mails}});
                                 }));
    server.Get("/test/requests", guarded([this](const httplib::Request&)
                                         { return Reply::Json({{"requests", mServices.Test->Requests()}}); }));
    server.Delete("/test/requests", guarded(
                                        [this](const httplib::Request&)
                                        {
                                            mServices.Test->ClearRequests();
                                            return Reply::Json(Json::object());
                                        }));
}

void ApiRoutes::Routes::Register(httplib::Server& server)
{
    using R = httplib::Request;
    using S = httplib::Response;
    // Turns a member function into a server callback that goes through Serve. `target` is the name
    // under which test faults are armed for the endpoint. The empty RPC id makes Serve use gateway
    // errors and skip the RPC bookkeeping. Name and member pointer are captured by value because
    // the callback outlives this call.
    auto endpoint = [this](std::string target, Reply (ApiRoutes::Routes::*member)(const R&, WorkerContext&))
    {
        return [this, target, member](const R& req, S& res)
        {
            Serve(target, "", req, res,
                  [this, member](const R& request, WorkerContext& worker, std::string&)
                  { return (this->*member)(request, worker); });
        };
    };
    // Answers without Serve, so a health probe needs no worker or database and still succeeds
    // while all workers are busy.
    server.Get("/healthcheck", [](const R&, S& res) { Write(res, Reply::Json(Json::object())); });
    server.Post("/v2/account/authenticate/email", endpoint("authenticate", &ApiRoutes::Routes::Authenticate));
    server.Post("/v2/account/session/refresh", endpoint("refresh", &ApiRoutes::Routes::Refresh));
    server.Post("/v2/session/logout",
                [this](const R& req, S& res)
                {
                    // Logout goes through Serve like the others although it only authorizes the
                    // session and answers {}, so tests can arm faults for it and find it in the
                    // log.
                    Serve("logout", "", req, res,
                          [this](const R& request, WorkerContext& worker, std::string&)
                          {
                              auto session = Authorize(request, worker);
                              if (auto* error = std::get_if<ApiError>(&session))
                              {
                                  return Reply::GatewayError(*error);
                              }
                              return Reply::Json(Json::object());
                          });
                });
    server.Get("/v2/account", endpoint("account", &ApiRoutes::Routes::Account));
    auto rpc = [this](const R& req, S& res)
    {
        // Ids are lower-cased, so "/v2/rpc/Foo" and "/v2/rpc/foo" reach the same function; a
        // function has to be registered in lower case to be found. The id serves both as fault
        // target and as RPC id.
        const std::string id = TextUtil::LowerAscii(TextUtil::UrlDecode(req.matches[1].str()));
        Serve(id, id, req, res,
              [this, id](const R& request, WorkerContext& worker, std::string& payload)
              { return Rpc(request, worker, id, payload); });
    };
    server.Post(R"(/v2/rpc/([^/]+))", rpc);
    server.Get(R"(/v2/rpc/([^/]+))", rpc);
    server.Put("/v2/storage", endpoint("storage_write", &ApiRoutes::Routes::StorageWriteObjects));
    // The method tells the two apart: PUT on this path writes objects and POST reads them, since
    // the list of ids travels in a body.
    server.Post("/v2/storage", endpoint("storage_read", &ApiRoutes::Routes::StorageReadObjects));
    server.Put("/v2/storage/delete", endpoint("storage_delete", &ApiRoutes::Routes::StorageDeleteObjects));
    // Matches a single path segment. Deleting is a PUT, so it does not clash with this pattern,
    // and a GET on "/v2/storage/delete" lists a collection called "delete".
    server.Get(R"(/v2/storage/([^/]+))",
               [this](const R& req, S& res)
               {
                   // Copied out of the match so that the handler lambda owns the name through
                   // every attempt of the transaction.
                   const std::string collection = req.matches[1].str();
                   Serve("storage_list", "", req, res,
                         [this, collection](const R& request, WorkerContext& worker, std::string&)
                         { return StorageListObjects(request, worker, collection); });
               });
    server.Get("/v2/notification", endpoint("notification_list", &ApiRoutes::Routes::NotificationList));
    server.Delete("/v2/notification", endpoint("notification_delete", &ApiRoutes::Routes::NotificationDelete));
    // Outside test mode the routes are never registered, so requests for them end as unknown paths
    // and not as refusals.
    if (mServices.Test)
    {
        RegisterTestRoutes(server);
    }
}

} // namespace korveld::server
