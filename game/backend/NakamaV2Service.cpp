/*
 * Bridges the scene and the backend core: a component owns one core, hands backend calls on to it
 * with their arguments moved along, and returns the core's task as it is. Awake hooks the
 * application's pause and quit events to the core, and Unsubscribe undoes that from both OnDestroy
 * and the destructor. A file-wide handle keeps the component that Get found until ResetInstance
 * drops it.
 */
#include "game/backend/NakamaV2Service.h"

#include "engine/platform/Platform.h"
#include "game/core/ProcessReset.h"
#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<NakamaV2Service> gInstance;
}

NakamaV2Service::NakamaV2Service() : NakamaV2Service(NakamaV2Core::Environment{}) {}

// `mEnvironment` is declared before `mNakamaCore`, so it is copied before the parameter is moved
// into the core. Swapping the two declarations would make it copy a moved-from value.
NakamaV2Service::NakamaV2Service(NakamaV2Core::Environment environment)
    : mEnvironment(environment), mNakamaCore(std::make_unique<NakamaV2Core>(std::move(environment)))
{
}

// The subscription ids are not listed here and so start at their default 0: the copy holds no
// subscriptions until its own Awake, and destroying it cannot remove the original's.
NakamaV2Service::NakamaV2Service(const NakamaV2Service& other)
    : engine::Component(other), IBackendService(other), mEnvironment(other.mEnvironment),
      mNakamaCore(std::make_unique<NakamaV2Core>(other.mEnvironment))
{
}

NakamaV2Service::~NakamaV2Service()
{
    // Members are destroyed after this body, so the core still exists here. The handlers capture
    // `this` and must not outlast it, even when OnDestroy has not run.
    Unsubscribe();
}

NakamaV2Service* NakamaV2Service::Get()
{
    // The comma expression drops the call's result and yields true, so the one-time initialisation
    // of the static registers the reset on the first call only.
    static const bool resetRegistered = (AddProcessReset(&NakamaV2Service::ResetInstance), true);
    (void)resetRegistered;
    return FindSceneCatalogue(gInstance, "Nakama Service");
}

void NakamaV2Service::ResetInstance()
{
    gInstance.Reset();
}

void NakamaV2Service::Awake()
{
    auto& events = engine::Platform::Get().Events();
    mPauseSubscription = events.OnPauseChanged([this](bool paused) { mNakamaCore->OnApplicationPause(paused); });
    mQuitSubscription = events.OnQuitRequested([this] { mNakamaCore->OnApplicationQuit(); });
}

void NakamaV2Service::OnDestroy()
{
    Unsubscribe();
}

void NakamaV2Service::Unsubscribe()
{
    // An id of 0 means no subscription, so a second call, as from the destructor after OnDestroy,
    // returns before it touches the platform.
    if (mPauseSubscription == 0 && mQuitSubscription == 0)
    {
        return;
    }
    auto& events = engine::Platform::Get().Events();
    events.Unsubscribe(mPauseSubscription);
    events.Unsubscribe(mQuitSubscription);
    mPauseSubscription = 0;
    mQuitSubscription = 0;
}

void NakamaV2Service::Update()
{
    // The frame update names this component as the caller, while the overload with a parameter
    // passes on whichever caller it is given.
    mNakamaCore->Update(this);
}

void NakamaV2Service::Init(StateService* state, const ServerDB::ServerConfig* serverConfig,
                           LogoutCallback onUnrecoverableLogoutCallback, NotificationCallback onNotification,
                           NoNetworkCallback onNoNetwork)
{
    mNakamaCore->Init(state, serverConfig, std::move(onUnrecoverableLogoutCallback), std::move(onNotification),
                      std::move(onNoNetwork));
}

void NakamaV2Service::SelectServer(const ServerDB::ServerConfig& serverConfig)
{
    mNakamaCore->SelectServer(serverConfig);
}

void NakamaV2Service::Update(engine::Component* caller)
{
    mNakamaCore->Update(caller);
}

engine::Task<BackendReply> NakamaV2Service::TryLoginByCachedSession()
{
    // Not a coroutine itself: the task runs on the core, so this component, which owns the core,
    // must stay alive until the task ends.
    return mNakamaCore->TryLoginByCachedSession();
}

engine::Task<BackendReply> NakamaV2Service::LoginEmailPassword(std::string email, std::string password)
{
    return mNakamaCore->LoginEmailPassword(std::move(email), std::move(password));
}

engine::Task<BackendReply> NakamaV2Service::RegisterEmailPassword(std::string email, std::string password,
                                                                  std::string username)
{
    return mNakamaCore->RegisterEmailPassword(std::move(email), std::move(password), std::move(username));
}

void NakamaV2Service::Logout(ResultCallback logoutResultCallback)
{
    mNakamaCore->Logout(std::move(logoutResultCallback));
}

engine::Task<BackendReply> NakamaV2Service::RefreshAccount()
{
    return mNakamaCore->RefreshAccount();
}

engine::Task<BackendReply> NakamaV2Service::Reauthenticate(std::string password)
{
    return mNakamaCore->Reauthenticate(std::move(password));
}

engine::Task<BackendReply> NakamaV2Service::GetPlayerData(std::string key)
{
    return mNakamaCore->GetPlayerData(std::move(key));
}

engine::Task<BackendReply> NakamaV2Service::SetPlayerData(std::string key, std::string jsonData)
{
    return mNakamaCore->SetPlayerData(std::move(key), std::move(jsonData));
}

void NakamaV2Service::CallRpc(std::string name, std::string payload, ResultCallback callback)
{
    mNakamaCore->CallRpc(std::move(name), std::move(payload), std::move(callback));
}

engine::Task<BackendReply> NakamaV2Service::CallRpcAsync(std::string rpcName, std::string payload)
{
    return mNakamaCore->CallRpcAsync(std::move(rpcName), std::move(payload));
}

engine::Task<BackendReply> NakamaV2Service::CallRpcAsync(std::string name, RpcParams parameters)
{
    return mNakamaCore->CallRpcAsync(std::move(name), std::move(parameters));
}

void NakamaV2Service::GetNotifications(ResultCallback callback)
{
    mNakamaCore->GetNotifications(std::move(callback));
}

engine::Task<std::optional<IBackendService::NotificationList>> NakamaV2Service::GetNotifications()
{
    return mNakamaCore->GetNotifications();
}

void NakamaV2Service::DeleteNotification(std::string id, ResultCallback callback)
{
    mNakamaCore->DeleteNotification(std::move(id), std::move(callback));
}

engine::Task<BackendReply> NakamaV2Service::CallHttpAsync(std::string rpcName, std::string payload)
{
    return mNakamaCore->CallHttpAsync(std::move(rpcName), std::move(payload));
}

} // namespace korveld
