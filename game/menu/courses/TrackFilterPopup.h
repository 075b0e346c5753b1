/*
 * Declares the popup that picks a course filter: Open takes the callback from the parameters, and
 * a button click closes with a Result and then passes the same filter to the callback.
 */
#pragma once

#include "game/menu/courses/ValueChoicePopup.h"
#include "game/model/ModelEnums.h"

#include <functional>
#include <string>

namespace korveld::menu
{

/// Picks a course filter; answers a Result and calls the optional callback after closing.
class TrackFilterPopup : public ValueChoicePopup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::function<void(TrackFilter)> callback) : OptionCallback(std::move(callback)) {}
        // May be empty; an opener that waits for the Result does not need it.
        std::function<void(TrackFilter)> OptionCallback;
    };
    struct Result : IResult
    {
        explicit Result(TrackFilter filter) : Filter(filter) {}
        TrackFilter Filter;
    };

    KV_COMPONENT_CLONE(TrackFilterPopup)
    std::string TypeName() const override { return "TrackFilterPopup"; }

    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnButtonClick(int filter) override;

private:
    // Replaced on each Open, so a callback does not carry over to the next opener.
    std::function<void(TrackFilter)> mCallback;
};

} // namespace korveld::menu
