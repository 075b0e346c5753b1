#pragma once

#include "engine/platform/ApplicationEvents.h"
#include "engine/scene/Component.h"
#include "game/backend/NakamaV2Core.h"
#include "game/backend/api/IBackendService.h"

#include <memory>
#include <string_view>

namespace korveld
{

/// The menu scene's backend service: owns one `NakamaV2Core` for its whole life, forwards every operation to it
/// unchanged, and passes the application's pause, resume and quit on to it. The application reaches the game
/// server through this component; test harnesses use cores of their own.
class NakamaV2Service final : public engine::Component, public IBackendService
{
public:
    /// The nil UUID, which stands for no competition or no course in RPC payloads.
    static constexpr std::string_view NULLID = "00000000-0000-0000-0000-000000000000";

    /// Owns a core on the application's defaults.
    NakamaV2Service();
    /// Owns a core on `environment` (tests).
    explicit NakamaV2Service(NakamaV2Core::Environment environment);
    ~NakamaV2Service() override;
    /// A copy (a template instantiated) owns a fresh core on the same environment, never the original's state.
    NakamaV2Service(const NakamaV2Service& other);
    NakamaV2Service& operator=(const NakamaV2Service&) = delete;
    KV_COMPONENT_CLONE(NakamaV2Service)
    std::string TypeName() const override { return "NakamaV2Service"; }

    /// The scene's component, found on first use and kept; while there is none every call searches again, logs
    /// "could not find Nakama Service" and answers null.
    static NakamaV2Service* Get();
    /// Forgets the kept component (test fixtures).
    static void ResetInstance();

    NakamaV2Core& Core() { return *mNakamaCore; }
    /// Drops the session (the remembered login and the token stay).
    void Disconnect() override { mNakamaCore->Disconnect(); }

    // ---- IBackendService: forwarded to the core ----

    void Init(StateService* state, const ServerDB::ServerConfig* serverConfig,
              LogoutCallback onUnrecoverableLogoutCallback, NotificationCallback onNotification,
              NoNetworkCallback onNoNetwork) override;
    void SelectServer(const ServerDB::ServerConfig& serverConfig) override;
    std::int32_t GetServerNode() const override { return mNakamaCore->GetServerNode(); }
    void Update(engine::Component* caller) override;
    bool IsLoggedIn() const override { return mNakamaCore->IsLoggedIn(); }
    engine::Task<BackendReply> TryLoginByCachedSession() override;
    engine::Task<BackendReply> LoginEmailPassword(std::string email, std::string password) override;
    engine::Task<BackendReply> RegisterEmailPassword(std::string email, std::string password,
                                                     std::string username) override;
    void Logout(ResultCallback logoutResultCallback = {}) override;
    engine::Task<BackendReply> RefreshAccount() override;
    engine::Task<BackendReply> Reauthenticate(std::string password) override;
    engine::Task<BackendReply> GetPlayerData(std::string key) override;
    engine::Task<BackendReply> SetPlayerData(std::string key, std::string jsonData) override;
    void CallRpc(std::string name, std::string payload, ResultCallback callback = {}) override;
    engine::Task<BackendReply> CallRpcAsync(std::string rpcName, std::string payload) override;
    engine::Task<BackendReply> CallRpcAsync(std::string name, RpcParams parameters) override;
    void GetNotifications(ResultCallback callback) override;
    engine::Task<std::optional<NotificationList>> GetNotifications() override;
    void DeleteNotification(std::string id, ResultCallback callback = {}) override;
    engine::Task<BackendReply> CallHttpAsync(std::string rpcName, std::string payload) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Unsubscribe();

    NakamaV2Core::Environment mEnvironment;
    std::unique_ptr<NakamaV2Core> mNakamaCore;
    engine::ApplicationEvents::SubscriptionId mPauseSubscription = 0;
    engine::ApplicationEvents::SubscriptionId mQuitSubscription = 0;
};

} // namespace korveld
