#pragma once

#include "engine/ui/UiBehaviour.h"
#include "engine/ui/UiEvent.h"

#include <array>

namespace korveld::engine
{

class Button;
class Text;

/// A date-and-time picker: day, month, year, hour and minute, each shown in a text with a button above that
/// raises it and one below that lowers it. Days follow the month's length (the 31st becomes the 30th when the
/// month changes to April), months, hours and minutes wrap around, years stay within 1..9999. The value is a
/// calendar reading with no zone: callers convert to and from local time.
class DatePicker : public UiBehaviour
{
public:
    enum class Field
    {
        Day = 0,
        Month = 1,
        Year = 2,
        Hour = 3,
        Minute = 4,
    };
    static constexpr int FIELD_COUNT = 5;

    struct Value
    {
        int year = 2000;
        int month = 1; ///< 1..12
        int day = 1;   ///< 1..days of the month
        int hour = 0;  ///< 0..23
        int minute = 0;
        bool operator==(const Value&) const = default;
    };

    DatePicker() = default;
    /// The copy's buttons are wired when it awakes.
    DatePicker(const DatePicker& other);
    KV_COMPONENT_CLONE(DatePicker)
    std::string TypeName() const override { return "DatePicker"; }
    void RemapReferences(const CloneContext& context) override;

    /// The field's text and its two buttons, set in the scene (any may be missing).
    std::array<Text*, FIELD_COUNT> Texts{};
    std::array<Button*, FIELD_COUNT> UpButtons{};
    std::array<Button*, FIELD_COUNT> DownButtons{};

    /// The value, made valid (fields clamped into their ranges); shown at the next Refresh.
    void SetValue(const Value& value);
    const Value& GetValue() const { return mValue; }
    /// Writes the fields' texts from the value.
    void Refresh();
    /// Moves one field by `delta` steps and refreshes.
    void Step(Field field, int delta);

    /// Raised after every change by the buttons or Step.
    UiEvent<>& OnValueChanged() { return mValueChanged; }

    static int DaysInMonth(int year, int month);
    /// Connects the buttons set so far (done when the picker awakes and is enabled; each button once).
    void Wire();
    /// The scene names of the fields ("Day", "Month", ...).
    static const char* FieldName(int field);

protected:
    void UiAwake() override { Wire(); }
    void OnEnable() override { Wire(); }

private:
    Value mValue;
    UiEvent<> mValueChanged;
    std::array<Button*, FIELD_COUNT> mWiredUp{};
    std::array<Button*, FIELD_COUNT> mWiredDown{};
};

} // namespace korveld::engine
