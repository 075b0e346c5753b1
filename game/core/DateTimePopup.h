#pragma once

#include "game/core/Popup.h"
#include "game/model/util/DateTime.h"

#include <functional>

namespace korveld
{
namespace engine
{
class Button;
class DatePicker;
} // namespace engine

/// The date and time picker. Shown in local time, answered in universal time. An initial value before the
/// minimum is raised to it; the picker itself is not limited. The callback is called only for Done.
class DateTimePopup : public Popup
{
public:
    using Callback = std::function<void(const korveld::DateTime&)>;
    struct Parameters : IParameters
    {
        Parameters(korveld::DateTime dateTime, korveld::DateTime minimumDate, DateTimePopup::Callback callback)
            : Callback(std::move(callback)), DateTime(dateTime), MinimumDate(minimumDate)
        {
        }
        DateTimePopup::Callback Callback;
        korveld::DateTime DateTime;
        korveld::DateTime MinimumDate;
    };
    struct Result : IResult
    {
        explicit Result(korveld::DateTime dateTime) : DateTime(dateTime) {}
        korveld::DateTime DateTime;
    };

    /// The help category of the help button.
    static constexpr const char* HELP_CATEGORY = "challenge_datetime";

    KV_COMPONENT_CLONE(DateTimePopup)
    std::string TypeName() const override { return "DateTimePopup"; }

    engine::DatePicker* DateTimePicker = nullptr;
    engine::Button* ButtonDone = nullptr;
    engine::Button* ButtonCancel = nullptr;
    engine::Button* ButtonHelp = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Opens only with parameters of its own type (logged otherwise).
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnDoneClick();
    void OnCancelClick();
    void OnHelpClick();

    /// The picker's value as a universal time.
    DateTime PickedValue() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::shared_ptr<Parameters> mParameters;
};

} // namespace korveld
