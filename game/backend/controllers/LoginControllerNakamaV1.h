#pragma once

#include "game/backend/api/ILoginController.h"
#include "game/core/ControllerTasks.h"
#include "game/backend/controllers/OnlineEnvironment.h"

#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

class IBackendService;
class StateService;

/// The online login controller. It keeps no state of its own: what it learns goes into the application state
/// (player, settings, application constants, competition overview, advert placements).
///
/// - Login, guest login and automatic login: the backend's login, then the locally kept statistics and caches,
///   the application configuration ("appconfig", whose failure does not fail the login), the inventory and the
///   shop. Registration likewise, remembering the login in the settings.
/// - The password change proves the old password by a fresh login first (a remembered password that differs
///   fails at once, without a request), then sends bcrypt hashes of both; the login the client keeps is then
///   renewed with the new password.
/// - Password reset and user-name check are GETs of the server entry's pages (5 s time-out).
///
/// The remembered password is kept only encrypted; no password, hash or e-mail address is ever logged.
class LoginControllerNakamaV1 final : public ILoginController
{
public:
    /// The signs a password may hold besides letters and digits.
    static constexpr std::u32string_view PASSWORD_SIGNS = U"§$%&/()=?{[]}+*#,.-;:_<>|@€µ";
    /// Answer of a password change whose old password is wrong.
    static constexpr const char* OLD_PASSWORD_MISMATCH = "Old password does not match";

    explicit LoginControllerNakamaV1(OnlineEnvironment environment = {});

    void Init(IBackendService* backendService, StateService* stateService) override;
    void OnConfigStateChanged() override {}

    void Login(std::string email, std::string password, ResultCallback callback) override;
    void Register(std::string email, std::string password, std::string nickname, std::string country,
                  ResultCallback callback) override;
    void Logout(ResultCallback callback) override;
    void ResetPassword(std::string email, ResultCallback callback) override;
    void AutoLogin(ResultCallback callback) override;
    void GuestLogin(ResultCallback callback) override;
    void SelectServer(const ServerDB::ServerConfig& serverConfig) override;
    bool IsLoggedIn() override;
    engine::Task<BackendReply> GetAppConfig() override;
    engine::Task<BackendReply> ChangePassword(std::string oldPassword, std::string newPassword) override;
    void RequestVerificationMail() override;
    void QuitApp() override;
    void UsernameExists(std::string username, UsernameCallback callback) override;
    bool CheckEmailValid(const std::string& email) override;
    bool CheckPasswordValid(const std::string& password) override;
    bool CheckUsernameValid(const std::string& username) override;
    bool IsPasswordCharAllowed(char32_t passwordChar) override;

    /// `pattern` with each "{n}" replaced by `values[n]` (other braces stay).
    static std::string FillTemplate(std::string_view pattern, const std::vector<std::string>& values);
    /// The "device" value of "appconfig": the model name on a mobile platform, else "PC - " and the model name.
    static std::string DeviceName();

private:
    enum class ELoginKind
    {
        EmailPassword,
        Guest,
        CachedSession,
    };

    engine::Task<void> RunLogin(ELoginKind kind, std::string email, std::string password, ResultCallback callback);
    engine::Task<void> RunRegister(std::string email, std::string password, std::string nickname,
                                   ResultCallback callback);
    /// Statistics and caches (only after a login), configuration, inventory and shop.
    engine::Task<void> LoadPlayerData(bool loadLocalData);
    engine::Task<void> RunResetPassword(std::string email, ResultCallback callback);
    engine::Task<void> RunUsernameExists(std::string username, UsernameCallback callback);
    engine::Task<void> RunVerificationMail();
    engine::Task<void> RunQuit();
    void ApplyAppConfig(const std::string& reply);
    void NotifyAccountChanged();

    OnlineEnvironment mEnv;
    IBackendService* mBackend = nullptr;
    StateService* mState = nullptr;
    ControllerTasks mTasks;
};

} // namespace korveld
