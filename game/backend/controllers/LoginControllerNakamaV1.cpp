/*
 * Runs the account side of the game: login, registration, logout, password changes and the
 * application configuration that follows a login. The callback methods start a coroutine on mTasks
 * and answer through the callback, while the awaitable ones return a BackendReply. A successful
 * login or registration passes through LoadPlayerData, which awaits GetAppConfig and then
 * refreshes inventory and shop. Results land in the shared StateService, whose player,
 * configuration and overview data the methods read and overwrite. Init has to come first, because
 * the flows use the backend and state pointers it sets.
 */
#include "game/backend/controllers/LoginControllerNakamaV1.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/net/UrlEncoding.h"
#include "engine/platform/Platform.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/api/IPlayerController.h"
#include "game/backend/api/IPurchaseController.h"
#include "game/backend/controllers/BcryptHash.h"
#include "game/core/LoadingScope.h"
#include "game/backend/controllers/ReplyReader.h"
#include "game/backend/controllers/WebRequest.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerManager.h"
#include "game/core/InstallationSettings.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/util/StringEncryption.h"
#include "game/model/util/StringValidation.h"
#include "game/model/util/Unicode.h"

#include <algorithm>

namespace korveld
{

namespace
{
using engine::Log;

// These texts label the LoadingScope of the flow that is running.
constexpr const char* LOGGING_IN = "Logging in";
constexpr const char* GETTING_PLAYER_DATA = "Getting Player Data";
constexpr const char* REGISTERING = "Registering Player";
constexpr const char* RETRIEVING_APP_DATA = "Retrieving App Data";
constexpr const char* QUITTING = "Quitting";
/// The server's answer to a login with a wrong password.
constexpr std::string_view INVALID_CREDENTIALS = "Invalid credentials.";
/// Largest page answer read.
constexpr std::size_t MAX_PAGE_BYTES = 64u * 1024u;

// Callers may pass an empty callback; the outcome is then dropped here, so the flows need no test
// of their own.
void Answer(const ILoginController::ResultCallback& callback, bool success, const std::string& message)
{
    if (callback)
    {
        callback(success, message);
    }
}

// Built anew from the current installation settings on each call. A remembered password can be
// decrypted only while the password, salt and IV are those it was encrypted with.
StringEncryption Encryption()
{
    const InstallationSettings& settings = InstallationSettings::Current();
    return StringEncryption(
        StringEncryptionSettings{settings.EncryptionPassword, settings.EncryptionSalt, settings.EncryptionIv});
}

// May be null; the callers skip loading or saving in that case.
ConfigService* Config()
{
    return ServiceManager::Get<ConfigService>();
}

} // namespace

// mTasks takes its scheduler from mEnv, so mEnv must stay declared before mTasks in the class:
// members are initialised in declaration order.
LoginControllerNakamaV1::LoginControllerNakamaV1(OnlineEnvironment environment)
    : mEnv(environment.WithDefaults()), mTasks(mEnv.Scheduler)
{
}

void LoginControllerNakamaV1::Init(IBackendService* backendService, StateService* stateService)
{
    mBackend = backendService;
    mState = stateService;
}

// ---- Login flows ----

void LoginControllerNakamaV1::Login(std::string email, std::string password, ResultCallback callback)
{
    // The callback is copied into the coroutine, not moved, because it is still needed here to
    // answer when the task cannot start.
    if (!mTasks.Start(RunLogin(ELoginKind::EmailPassword, std::move(email), std::move(password), callback)))
    {
        Answer(callback, false, "no frame loop runs");
    }
}

void LoginControllerNakamaV1::GuestLogin(ResultCallback callback)
{
    if (!mTasks.Start(RunLogin(ELoginKind::Guest, {}, {}, callback)))
    {
        Answer(callback, false, "no frame loop runs");
    }
}

void LoginControllerNakamaV1::AutoLogin(ResultCallback callback)
{
    if (!mTasks.Start(RunLogin(ELoginKind::CachedSession, {}, {}, callback)))
    {
        Answer(callback, false, "no frame loop runs");
    }
}

// Shared path of the three login kinds, which differ only in the backend call and in whether the
// licence flag is set. The arguments are taken by value so that they outlive the suspensions.
engine::Task<void> LoginControllerNakamaV1::RunLogin(ELoginKind kind, std::string email, std::string password,
                                                     ResultCallback callback)
{
    BackendReply reply(false, "");
    {
        // The inner block ends this scope before LoadPlayerData opens its own, so the two loading
        // texts do not overlap.
        LoadingScope loading(mState, LOGGING_IN);
        switch (kind)
        {
        case ELoginKind::EmailPassword:
            reply = co_await mBackend->LoginEmailPassword(std::move(email), std::move(password));
            break;
        case ELoginKind::Guest:
            // The shared guest account is a setting of the installation.
            reply = co_await mBackend->LoginEmailPassword(mState->AppConfig.Get("GuestUser").value_or(""),
                                                          mState->AppConfig.Get("GuestPass").value_or(""));
            break;
        case ELoginKind::CachedSession:
            reply = co_await mBackend->TryLoginByCachedSession();
            break;
        }
    }
    // Runs before the success test, so the shop is told about the account after a failed attempt
    // too.
    NotifyAccountChanged();
    if (!reply.Success())
    {
        Answer(callback, false, TranslationDB::Get(reply.Message()));
        co_return;
    }
    // Only a login with typed credentials marks the licence as accepted; guest and cached-session
    // logins leave the flag as it was.
    if (kind == ELoginKind::EmailPassword)
    {
        mState->ConfigState.LicenseAccepted = true;
    }
    // The callback reports success only after the player data step is through, so its receiver can
    // use the loaded configuration.
    co_await LoadPlayerData(true);
    Answer(callback, true, "ok");
}

// The unnamed fourth string is ignored.
void LoginControllerNakamaV1::Register(std::string email, std::string password, std::string nickname, std::string,
                                       ResultCallback callback)
{
    if (!mTasks.Start(RunRegister(std::move(email), std::move(password), std::move(nickname), callback)))
    {
        Answer(callback, false, "no frame loop runs");
    }
}

engine::Task<void> LoginControllerNakamaV1::RunRegister(std::string email, std::string password, std::string nickname,
                                                        ResultCallback callback)
{
    BackendReply reply(false, "");
    {
        LoadingScope loading(mState, REGISTERING);
        // Passed as copies, because all three values are needed again after the reply.
        reply = co_await mBackend->RegisterEmailPassword(email, password, nickname);
    }
    if (!reply.Success())
    {
        Answer(callback, false, TranslationDB::Get(reply.Message()));
        NotifyAccountChanged();
        co_return;
    }
    PlayerData& player = mState->PlayerState;
    const std::string serverName = player.Name.value_or("");
    // The comparison ignores case, so "Anna" and "anna" count as the same name. A difference is
    // only logged and the registration goes on.
    if (AppConfig::ToLower(serverName) != AppConfig::ToLower(nickname))
    {
        // The account existed with another name; the server's name stays.
        Log::Error("email " + player.PlayerId.value_or("") + " already registered with nickname on server " +
                   serverName + " re-registered with player name " + nickname);
    }
    ConfigData& settings = mState->ConfigState;
    settings.AutoLogin = true;
    settings.Login = email;
    // The password is kept only in encrypted form. When encryption fails the field is emptied, so
    // that no earlier account's password stays beside the new login.
    if (auto encrypted = Encryption().Encrypt(password))
    {
        settings.Password = encrypted.Value();
    }
    else
    {
        settings.Password.clear();
        Log::Error("the password cannot be remembered: " + encrypted.Error());
    }
    if (ConfigService* config = Config())
    {
        config->SaveConfig();
    }
    // Runs as a task of its own; registration neither waits for the mail request nor fails with
    // it.
    if (!player.IsConfirmed)
    {
        RequestVerificationMail();
    }
    settings.LicenseAccepted = true;
    // False skips the local statistics and cache, which are read only on the login path.
    co_await LoadPlayerData(false);
    Answer(callback, true, "ok");
    NotifyAccountChanged();
}

// Brings the player's data up to date in a fixed order: local files, server configuration,
// inventory, shop. The local part comes first because GetAppConfig sends the unsaved statistics
// held in the state and then overwrites saved ones with the server's values.
engine::Task<void> LoginControllerNakamaV1::LoadPlayerData(bool loadLocalData)
{
    LoadingScope loading(mState, GETTING_PLAYER_DATA);
    if (loadLocalData)
    {
        if (ConfigService* config = Config())
        {
            config->LoadStats();
            config->LoadCache();
        }
    }
    // A failed configuration load does not fail the login: the previous configuration stays in force.
    (void)co_await GetAppConfig();
    if (auto* players = ControllerManager::GetController<IPlayerController>())
    {
        co_await players->UpdatePlayerInventory({});
    }
    // The shop is optional: without a purchase controller this step is skipped and the login still
    // succeeds.
    if (auto* shop = ControllerManager::TryGetController<IPurchaseController>())
    {
        shop->Initialize();
    }
}

void LoginControllerNakamaV1::NotifyAccountChanged()
{
    if (auto* shop = ControllerManager::TryGetController<IPurchaseController>())
    {
        shop->UpdateAccountUser();
    }
}

// Saves the local data and then clears the player's identity. The order matters: clearing first
// would leave SaveStats and SaveCache without the player id and the unsaved counters.
void LoginControllerNakamaV1::Logout(ResultCallback callback)
{
    mBackend->Logout(std::move(callback));
    // Written under the player id that is still set.
    if (ConfigService* config = Config())
    {
        config->SaveStats();
        config->SaveCache();
    }
    PlayerData& player = mState->PlayerState;
    // Name and id become empty strings, not unset optionals, so code that tests only for presence
    // still finds a value.
    player.Name = std::string();
    player.PlayerId = std::string();
    // Otherwise the next GetAppConfig would send this player's counters under the next account.
    player.UnsavedStats.Clear();
    NotifyAccountChanged();
}

void LoginControllerNakamaV1::SelectServer(const ServerDB::ServerConfig& serverConfig)
{
    mBackend->SelectServer(serverConfig);
}

bool LoginControllerNakamaV1::IsLoggedIn()
{
    return mBackend->IsLoggedIn();
}

// ---- Application configuration ----

std::string LoginControllerNakamaV1::DeviceName()
{
    const engine::Platform& platform = engine::Platform::Get();
    const std::string& model = platform.Device().deviceModel;
    // A desktop is marked by a prefix: model "X1" gives "PC - X1", while a mobile device sends the
    // bare model.
    return platform.IsMobile() ? model : "PC - " + model;
}

// Sends the unsaved statistics and the device name in one request and applies the configuration
// that comes back. The state is changed only after the reply has proved to be a successful JSON
// object.
engine::Task<BackendReply> LoginControllerNakamaV1::GetAppConfig()
{
    LoadingScope loading(mState, RETRIEVING_APP_DATA);
    RpcParams::ObjectList stats;
    for (const auto& [stat, value] : mState->PlayerState.UnsavedStats.GetDict())
    {
        // Only positive counters are sent: with stat 3 at 0 and stat 5 at 2, the list holds the
        // single entry id 5, val 2.
        if (value > 0)
        {
            stats.push_back(RpcParams::Create().Add("id", static_cast<std::int32_t>(stat)).Add("val", value));
        }
    }
    RpcParams params = RpcParams::Create();
    params.Add("stats", std::move(stats)).Add("device", DeviceName());
    const BackendReply reply = co_await mBackend->CallRpcAsync("appconfig", std::move(params));
    if (!reply.Success())
    {
        // The unsaved statistics stay, so they go with the next request.
        Log::Error("getting app params failed: " + reply.Message());
        co_return reply;
    }
    // Checked before ApplyAppConfig, because that method clears the unsaved statistics at once; a
    // malformed reply must not cost the player those counters.
    if (!ReplyReader::Object(reply.Message()))
    {
        Log::Error(std::string("getting app params failed: ") + ReplyReader::BAD_REPLY);
        co_return BackendReply(false, ReplyReader::BAD_REPLY);
    }
    ApplyAppConfig(reply.Message());
    co_return BackendReply(true, "ok");
}

// Writes one configuration reply into the state. It expects a reply to a request that carried the
// unsaved statistics, since it discards them and takes the server's totals instead.
void LoginControllerNakamaV1::ApplyAppConfig(const std::string& reply)
{
    const JsonHelper::ParsedObject root = JsonHelper::ParseJsonObject(reply);
    PlayerData& player = mState->PlayerState;
    player.UnsavedStats.Clear();
    for (const JsonHelper::ParsedObject& stat : root.GetObjectArray("stats"))
    {
        const std::int32_t id = stat.Get("statid", std::int32_t{-1});
        const std::int32_t value = stat.Get("value", std::int32_t{0});
        // A missing statid reads as -1 and is skipped, as is a value of zero or less; the saved
        // value then stays. Accepted values replace the saved one and are not added to it.
        if (id >= 0 && value > 0)
        {
            player.SavedStats.Set(static_cast<PlayerStats::EStat>(id), value);
        }
    }
    for (const JsonHelper::ParsedObject& entry : root.GetObjectArray("config"))
    {
        const std::string key = entry.Get("key", "");
        // Settings are merged: a key absent from the reply keeps its earlier value, while a key
        // sent without a value is set to an empty string.
        if (!key.empty())
        {
            mState->AppConfig.Set(key, entry.Get("value", ""));
        }
    }
    ChallengeOverview& overview = mState->ChallengeOverview;
    // Unlike the settings, the overview is rebuilt from nothing, so a reply without "challenges"
    // leaves it empty.
    overview.Clear();
    for (const JsonHelper::ParsedObject& item : root.GetObjectArray("challenges"))
    {
        ChallengeOverview::Entry entry;
        entry.Id = item.Get("id", "");
        entry.Name = item.Get("name", "");
        entry.Active = item.Get("running", false);
        const std::int32_t flags = item.Get("flags", std::int32_t{0});
        entry.Flags = static_cast<ChallengeFlags>(flags);
        entry.Status = item.Get("status", std::int32_t{0});
        // The number is compared as a whole, not bit by bit, so an entry lands in at most one
        // list.
        switch (flags)
        {
        case static_cast<std::int32_t>(ChallengeFlags::None):
            overview.Community.push_back(std::move(entry));
            break;
        case static_cast<std::int32_t>(ChallengeFlags::CommunityFeatured):
        case static_cast<std::int32_t>(ChallengeFlags::CommunityCup):
            overview.Featured.push_back(std::move(entry));
            break;
        case static_cast<std::int32_t>(ChallengeFlags::OfficialRegular):
        case static_cast<std::int32_t>(ChallengeFlags::OfficialCup):
            overview.Official.push_back(std::move(entry));
            break;
        case static_cast<std::int32_t>(ChallengeFlags::Collection):
            overview.Collections.push_back(std::move(entry));
            break;
        case static_cast<std::int32_t>(ChallengeFlags::Tutorial):
            overview.Tutorials.push_back(std::move(entry));
            break;
        // Flags that match no case put the entry in no list.
        default:
            break;
        }
    }
    // With no placements in the reply the advert database is not touched, and its entries stay as
    // they are.
    const std::vector<JsonHelper::ParsedObject> placements = root.GetObjectArray("adplacements");
    if (!placements.empty())
    {
        if (AdDefinitionDB* adverts = AdDefinitionDB::Get())
        {
            for (const JsonHelper::ParsedObject& placement : placements)
            {
                adverts->AddEntry(placement.Get("slotid", std::int32_t{-1}), placement.Get("trackid", ""),
                                  placement.Get("challengeid", ""), placement.Get("areaid", std::int32_t{-1}),
                                  placement.Get("countrycode", ""), engine::FormDecode(placement.Get("url", "")));
            }
        }
    }
}

// ---- Passwords ----

engine::Task<BackendReply> LoginControllerNakamaV1::ChangePassword(std::string oldPassword, std::string newPassword)
{
    // Quick local check: a remembered password that decrypts and differs from the old one is
    // refused without asking the server. If nothing is remembered, or decryption fails, the server
    // decides.
    ConfigData& settings = mState->ConfigState;
    if (!settings.Password.empty())
    {
        auto remembered = Encryption().Decrypt(settings.Password);
        if (remembered && remembered.Value() != oldPassword)
        {
            co_return BackendReply(false, TranslationDB::Get(OLD_PASSWORD_MISMATCH));
        }
    }
    // The server cannot compare salted hashes with its own, so the old password is proven by a login first.
    const BackendReply proof = co_await mBackend->Reauthenticate(oldPassword);
    if (!proof.Success())
    {
        // Only this exact text means a wrong password. Other failures, such as a lost connection,
        // are returned as they came, so the player is not told that the password was wrong.
        if (proof.Message() == INVALID_CREDENTIALS)
        {
            co_return BackendReply(false, TranslationDB::Get(OLD_PASSWORD_MISMATCH));
        }
        co_return proof;
    }
    const std::optional<std::string> oldHash = BcryptHash::Hash(oldPassword);
    const std::optional<std::string> newHash = BcryptHash::Hash(newPassword);
    // Both hashes are needed before the request is sent; if either fails, the server's password is
    // still the old one.
    if (!oldHash || !newHash)
    {
        Log::Error("could not hash the passwords");
        co_return BackendReply(false, "could not hash the passwords");
    }
    BackendReply reply =
        co_await mBackend->CallRpcAsync("change_password", RpcParams::Create().Add("oldHash", *oldHash).Add("newHash", *newHash));
    if (!reply.Success())
    {
        co_return reply;
    }
    // Done only after the server accepted the change, so a refused change leaves the remembered
    // password valid. Without AutoLogin nothing is updated here.
    if (settings.AutoLogin)
    {
        if (auto encrypted = Encryption().Encrypt(newPassword))
        {
            settings.Password = encrypted.Value();
        }
        else
        {
            // The old password no longer logs in, so an empty entry is better than a stale one.
            settings.Password.clear();
            Log::Error("the new password cannot be remembered: " + encrypted.Error());
        }
    }
    // The client re-logs in on its own when a session runs out; it must do so with the new password.
    const BackendReply renewed = co_await mBackend->Reauthenticate(newPassword);
    // The password is already changed at this point, so a failed login is only logged and the
    // caller still gets the successful reply.
    if (!renewed.Success())
    {
        Log::Warning("could not log in with the new password: " + renewed.Message());
    }
    co_return reply;
}

// Replaces numbered placeholders by the values at those indexes: "a={0}&b={1}" with "x" and "y"
// gives "a=x&b=y". Values are inserted as they are, so callers must URL-encode them where needed.
std::string LoginControllerNakamaV1::FillTemplate(std::string_view pattern, const std::vector<std::string>& values)
{
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] == '{')
        {
            const std::size_t close = pattern.find('}', i);
            // Accepts one or two digits: "{12}" has a distance of 3 and passes, "{123}" has 4 and
            // stays as text, and "{}" fails the first bound. The limit also keeps std::stoi within
            // range.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 3)
            {
                const std::string_view digits = pattern.substr(i + 1, close - i - 1);
                if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                {
                    const std::size_t index = static_cast<std::size_t>(std::stoi(std::string(digits)));
                    // An index without a value, such as "{5}" with two values, is left in the
                    // output as written.
                    if (index < values.size())
                    {
                        out += values[index];
                        // Moves to the closing brace, and the loop's increment steps past it. The
                        // inserted value is not scanned again, so braces inside it are not treated
                        // as placeholders.
                        i = close;
                        continue;
                    }
                }
            }
        }
        // Copies just this character, so after an unmatched brace the scan resumes with the very
        // next one.
        out.push_back(pattern[i]);
    }
    return out;
}

void LoginControllerNakamaV1::ResetPassword(std::string email, ResultCallback callback)
{
    if (!mTasks.Start(RunResetPassword(std::move(email), callback)))
    {
        Answer(callback, false, "could not reach server, network error: no frame loop runs");
    }
}

engine::Task<void> LoginControllerNakamaV1::RunResetPassword(std::string email, ResultCallback callback)
{
    const ServerDB::ServerConfig* entry = mState->CurrentServerConfig();
    // There may be no current server entry, or one without a reset page; both end here before the
    // costly hash is computed.
    if (entry == nullptr || entry->PasswordResetUrl.empty())
    {
        Answer(callback, false, "could not reach server, network error: no password reset page");
        co_return;
    }
    const std::optional<std::string> hash = BcryptHash::Hash(email);
    if (!hash)
    {
        Answer(callback, false, "could not reach server, network error: could not hash the address");
        co_return;
    }
    // Fills {2} of the page address. It follows the type of this build, whereas the user name
    // check uses the Live flag of the server entry.
    const std::string server = engine::Platform::Get().IsDevelopmentBuild() ? "dev" : "live";
    const std::string url =
        FillTemplate(entry->PasswordResetUrl, {engine::UrlEncode(email), engine::UrlEncode(*hash), server});
    const WebResponse response =
        co_await WebRequest::Get(mEnv.Http, mEnv.Realtime, url, WebRequest::DEFAULT_TIMEOUT_SECONDS, MAX_PAGE_BYTES);
    // An HTTP error gets its own message, so the player can tell an answer with an error status
    // from a server that was not reached.
    if (response.Outcome == WebResponse::EOutcome::HttpError)
    {
        Answer(callback, false, "http error: " + response.Error);
        co_return;
    }
    if (!response.Ok())
    {
        Answer(callback, false, "could not reach server, network error: " + response.Error);
        co_return;
    }
    const std::string body = response.BodyText();
    Log::Info("reset password call result: " + body);
    // Success means only that the page answered; what it said is in the body, which the callback
    // has to interpret.
    Answer(callback, true, body);
}

void LoginControllerNakamaV1::UsernameExists(std::string username, UsernameCallback callback)
{
    // The name is copied into the task because the fallback below still needs it. If the task
    // cannot start, the name is reported as not taken.
    if (!mTasks.Start(RunUsernameExists(username, callback)) && callback)
    {
        callback(username, false);
    }
}

engine::Task<void> LoginControllerNakamaV1::RunUsernameExists(std::string username, UsernameCallback callback)
{
    // Stays false on each path that gets no usable answer.
    bool taken = false;
    const ServerDB::ServerConfig* entry = mState->CurrentServerConfig();
    if (entry == nullptr || entry->UserCheckUrl.empty())
    {
        Log::Warning("could not reach server, network error: no user name check page");
    }
    else
    {
        const std::string url =
            FillTemplate(entry->UserCheckUrl, {engine::UrlEncode(username), entry->Live ? "live" : "dev"});
        const WebResponse response = co_await WebRequest::Get(mEnv.Http, mEnv.Realtime, url,
                                                              WebRequest::DEFAULT_TIMEOUT_SECONDS, MAX_PAGE_BYTES);
        if (response.Outcome == WebResponse::EOutcome::HttpError)
        {
            Log::Warning("http error: " + response.Error);
        }
        else if (!response.Ok())
        {
            Log::Warning("could not reach server, network error: " + response.Error);
        }
        else if (auto answer = JsonHelper::ParseHttpRequestReply(response.BodyText()))
        {
            // An answer without "result" also counts as not taken.
            taken = answer->Get("result", false);
        }
    }
    // Every failure answers "free": the server decides at registration.
    if (callback)
    {
        callback(username, taken);
    }
}

void LoginControllerNakamaV1::RequestVerificationMail()
{
    // The result of Start is not used: if the task cannot start, no mail is requested and nobody
    // is told.
    mTasks.Start(RunVerificationMail());
}

engine::Task<void> LoginControllerNakamaV1::RunVerificationMail()
{
    // The request has no arguments, so an empty JSON object is sent as its payload. The reply is
    // only logged.
    const BackendReply reply = co_await mBackend->CallRpcAsync("player_verify_create", std::string("{}"));
    Log::Info(std::string("mail reply: ") + (reply.Success() ? "True" : "False") + ", message = " + reply.Message());
}

void LoginControllerNakamaV1::QuitApp()
{
    // Started on the ControllerManager instead of mTasks, so quitting is not one of this
    // controller's own tasks.
    ControllerManager::Instance().StartCoroutine(RunQuit());
}

engine::Task<void> LoginControllerNakamaV1::RunQuit()
{
    LoadingScope loading(mState, QUITTING);
    // Lets one frame pass after the scope is opened, which gives the quitting text a chance to
    // appear before the application ends.
    co_await engine::NextFrame();
    engine::Platform::Get().Quit();
}

// ---- Validity rules ----

bool LoginControllerNakamaV1::CheckEmailValid(const std::string& email)
{
    return StringValidation::ValidateEmail(email);
}

// Accepts 8 to 51 characters, each of them allowed by IsPasswordCharAllowed.
bool LoginControllerNakamaV1::CheckPasswordValid(const std::string& password)
{
    // Length is counted in code points, not bytes: eight letters "ä" take 16 bytes in UTF-8 but
    // count as 8.
    const std::vector<char32_t> characters = Unicode::DecodeUtf8(password);
    if (characters.size() <= 7 || characters.size() >= 52)
    {
        return false;
    }
    return std::all_of(characters.begin(), characters.end(), [this](char32_t c) { return IsPasswordCharAllowed(c); });
}

// Accepts 3 to 20 characters, counted in code points as for passwords, and only text that passes
// the LetterDigit validation.
bool LoginControllerNakamaV1::CheckUsernameValid(const std::string& username)
{
    const std::size_t length = Unicode::DecodeUtf8(username).size();
    return StringValidation::Validate(username, StringValidation::EValidationType::LetterDigit) && length >= 3 &&
           length <= 20;
}

bool LoginControllerNakamaV1::IsPasswordCharAllowed(char32_t passwordChar)
{
    // Letters and digits are judged by Unicode, so "é" is allowed as well as "e"; other characters
    // must be listed in PASSWORD_SIGNS.
    return Unicode::IsLetterOrDigit(passwordChar) || PASSWORD_SIGNS.find(passwordChar) != std::u32string_view::npos;
}

} // namespace korveld
