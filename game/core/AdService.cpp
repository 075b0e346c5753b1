/*
 * Answers an advert request with a refusal before ShowAd returns, so the callback runs inside the
 * caller's own call; an empty callback is stored but not called.
 */
#include "game/core/AdService.h"

#include <memory>

namespace korveld
{

namespace
{
std::unique_ptr<AdService>& Storage()
{
    static std::unique_ptr<AdService> instance;
    return instance;
}
} // namespace

AdService& AdService::Get()
{
    auto& instance = Storage();
    if (!instance)
    {
        instance = std::make_unique<AdService>();
    }
    return *instance;
}

void AdService::ResetInstance()
{
    Storage().reset();
}

void AdService::ShowAd(Callback callback)
{
    mAdCallback = std::move(callback);
    if (mAdCallback)
    {
        mAdCallback(EResult::NotReady, "Ad system not enabled");
    }
}

} // namespace korveld
