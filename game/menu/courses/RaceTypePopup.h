#pragma once

#include "engine/async/Task.h"
#include "game/menu/courses/ValueChoicePopup.h"
#include "game/model/ModelEnums.h"

#include <functional>
#include <string>

namespace korveld
{
namespace engine
{
class GameObject;
}
} // namespace korveld

namespace korveld::menu
{

/// Picks a race type. Slalom is offered to testers and development builds only; free ride only when the opener
/// allows it (FreeOption shown).
class RaceTypePopup : public ValueChoicePopup
{
public:
    struct Parameters : IParameters
    {
        Parameters(bool allowCancel, bool allowFree, std::function<void(TrackRaceType)> callback)
            : OptionCallback(std::move(callback)), AllowCancel(allowCancel), AllowFree(allowFree)
        {
        }
        std::function<void(TrackRaceType)> OptionCallback;
        bool AllowCancel = true;
        bool AllowFree = false;
    };
    struct Result : IResult
    {
        explicit Result(TrackRaceType raceType) : RaceType(raceType) {}
        TrackRaceType RaceType;
    };

    static constexpr const char* SLALOM_NOT_AVAILABLE = "This race mode is not available yet";

    KV_COMPONENT_CLONE(RaceTypePopup)
    std::string TypeName() const override { return "RaceTypePopup"; }

    engine::GameObject* FreeOption = nullptr;

    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnButtonClick(int action) override;
    /// Closes without a result only when cancelling is allowed.
    void Cancel() override;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> Choose(int action);

    std::function<void(TrackRaceType)> mCallback;
    bool mAllowFree = false;
};

} // namespace korveld::menu
