#pragma once

#include "engine/async/Task.h"
#include "game/backend/api/BackendReply.h"
#include "game/model/IController.h"
#include "game/model/ServerDB.h"

#include <functional>
#include <string>

namespace korveld
{

/// The account side of the game: login (e-mail and password, the shared guest account, the cached session),
/// registration, logout, the application configuration, password change and reset, the verification mail, the
/// user-name check, the validity rules of addresses, passwords and names, and quitting.
///
/// Every callback is called exactly once per call, on the main thread, on success and on failure. The login and
/// registration flows hand the backend's error text on translated; the two page requests hand theirs on as they
/// are.
class ILoginController : public IController
{
public:
    /// Success flag and text.
    using ResultCallback = std::function<void(bool, const std::string&)>;
    /// The user name as asked, and whether it is taken.
    using UsernameCallback = std::function<void(const std::string&, bool)>;

    /// Logs in, then loads statistics, caches, the application configuration, the inventory and the shop:
    /// (true, "ok") or (false, translated error text).
    virtual void Login(std::string email, std::string password, ResultCallback callback) = 0;
    /// Creates the account and logs in; remembers the login; answers as Login.
    virtual void Register(std::string email, std::string password, std::string nickname, std::string country,
                          ResultCallback callback) = 0;
    /// Logs out and stores the player's statistics and caches; the callback gets (true, "ok").
    virtual void Logout(ResultCallback callback) = 0;
    /// Asks the password-reset page to mail a reset link: (true, page answer) or (false, error text).
    virtual void ResetPassword(std::string email, ResultCallback callback) = 0;
    /// Logs in by the cached session; answers as Login.
    virtual void AutoLogin(ResultCallback callback) = 0;
    /// Logs in with the shared guest account; answers as Login.
    virtual void GuestLogin(ResultCallback callback) = 0;
    virtual void SelectServer(const ServerDB::ServerConfig& serverConfig) = 0;
    virtual bool IsLoggedIn() = 0;
    /// Fetches and applies the application configuration: (true, "ok"), or the failed reply as received.
    virtual engine::Task<BackendReply> GetAppConfig() = 0;
    /// Changes the password after proving the old one: the server's reply, or a failure with the reason.
    virtual engine::Task<BackendReply> ChangePassword(std::string oldPassword, std::string newPassword) = 0;
    /// Asks the server to mail a verification link; the outcome is only logged.
    virtual void RequestVerificationMail() = 0;
    /// Ends the application one frame later.
    virtual void QuitApp() = 0;
    /// Asks the user-name page whether the name is taken; every failure answers "free".
    virtual void UsernameExists(std::string username, UsernameCallback callback) = 0;
    virtual bool CheckEmailValid(const std::string& email) = 0;
    /// 8 to 51 characters, each allowed by IsPasswordCharAllowed.
    virtual bool CheckPasswordValid(const std::string& password) = 0;
    /// 3 to 20 letters or digits.
    virtual bool CheckUsernameValid(const std::string& username) = 0;
    /// A letter or digit, or one of the signs the password rule allows (a Unicode code point).
    virtual bool IsPasswordCharAllowed(char32_t passwordChar) = 0;
};

} // namespace korveld
