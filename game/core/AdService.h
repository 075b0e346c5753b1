#pragma once

#include "game/model/IService.h"

#include <functional>
#include <string>

namespace korveld
{

/// The advert service: there is no advert network behind it, so it never has an advert to show.
class AdService : public IService
{
public:
    enum class EResult : int
    {
        NotReady = 0,
        NotCompleted = 1,
        Completed = 2,
        Error = 3,
    };
    using Callback = std::function<void(EResult, const std::string&)>;

    static AdService& Get();
    static void ResetInstance();

    void Initialize() {}
    void SetAppPaused(bool paused) { (void)paused; }
    bool Initialized() const { return mIsInitialized; }
    bool AdIsReady() const { return false; }
    /// Calls `callback` at once with NotReady and "Ad system not enabled".
    void ShowAd(Callback callback);

private:
    bool mIsInitialized = false;
    Callback mAdCallback;
};

} // namespace korveld
