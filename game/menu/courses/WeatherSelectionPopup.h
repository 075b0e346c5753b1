/*
 * Declares the weather choice on top of ValueChoicePopup: Open takes the callback from Parameters,
 * and a button press closes with a Result before calling it.
 */
#pragma once

#include "game/menu/courses/ValueChoicePopup.h"
#include "game/model/ModelEnums.h"

#include <functional>
#include <string>

namespace korveld::menu
{

/// Picks a weather; answers a Result and calls the optional callback after closing.
class WeatherSelectionPopup : public ValueChoicePopup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::function<void(WeatherType)> callback) : Callback(std::move(callback)) {}
        std::function<void(WeatherType)> Callback;
    };
    struct Result : IResult
    {
        explicit Result(WeatherType weather) : Weather(weather) {}
        WeatherType Weather;
    };

    KV_COMPONENT_CLONE(WeatherSelectionPopup)
    std::string TypeName() const override { return "WeatherSelectionPopup"; }

    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnButtonClick(int idx) override;

private:
    // Set anew by each Open; empty when Open got other parameters or none, and then just the
    // Result carries the choice.
    std::function<void(WeatherType)> mCallback;
};

} // namespace korveld::menu
