/*
 * Keeps one valid calendar reading and lets buttons move it a field at a time. A click runs the
 * listener added by Wire, which calls Step: that changes a copy of the value, has SetValue pull it
 * into range, rewrites the texts and then raises the change event. SetValue alone neither touches
 * the texts nor raises the event, so code that sets the value directly must refresh the display
 * itself.
 */
#include "engine/ui/DatePicker.h"

#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cstdio>

namespace korveld::engine
{

namespace
{
// Wraps into low..high, both included. Adding span again handles negative remainders: day 1 minus
// 1 in a 31-day month gives -1 % 31 = -1, then 30, and so day 31.
int Wrap(int value, int low, int high)
{
    const int span = high - low + 1;
    return low + (((value - low) % span) + span) % span;
}

std::string Digits(int value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}
} // namespace

// The event and the records of wired buttons are left out, so the copy starts without listeners
// and Wire connects its own buttons to it.
DatePicker::DatePicker(const DatePicker& other)
    : UiBehaviour(other), Texts(other.Texts), UpButtons(other.UpButtons), DownButtons(other.DownButtons),
      mValue(other.mValue)
{
}

void DatePicker::RemapReferences(const CloneContext& context)
{
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        context.Remap(Texts[i]);
        context.Remap(UpButtons[i]);
        context.Remap(DownButtons[i]);
    }
}

int DatePicker::DaysInMonth(int year, int month)
{
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2)
    {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return DAYS[std::clamp(month, 1, 12) - 1];
}

void DatePicker::SetValue(const Value& value)
{
    Value v;
    v.year = std::clamp(value.year, 1, 9999);
    v.month = std::clamp(value.month, 1, 12);
    // Relies on the year and month clamped just above: 29 February 2024 stepped to 2025 becomes
    // the 28th.
    v.day = std::clamp(value.day, 1, DaysInMonth(v.year, v.month));
    v.hour = std::clamp(value.hour, 0, 23);
    v.minute = std::clamp(value.minute, 0, 59);
    mValue = v;
}

void DatePicker::Refresh()
{
    const int values[FIELD_COUNT] = {mValue.day, mValue.month, mValue.year, mValue.hour, mValue.minute};
    const int widths[FIELD_COUNT] = {2, 2, 4, 2, 2};
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        if (Texts[i] != nullptr)
        {
            Texts[i]->SetText(Digits(values[i], widths[i]));
        }
    }
}

void DatePicker::Step(Field field, int delta)
{
    Value v = mValue;
    switch (field)
    {
    case Field::Day:
        v.day = Wrap(v.day + delta, 1, DaysInMonth(v.year, v.month));
        break;
    case Field::Month:
        v.month = Wrap(v.month + delta, 1, 12);
        break;
    case Field::Year:
        v.year = std::clamp(v.year + delta, 1, 9999);
        break;
    case Field::Hour:
        v.hour = Wrap(v.hour + delta, 0, 23);
        break;
    case Field::Minute:
        v.minute = Wrap(v.minute + delta, 0, 59);
        break;
    }
    SetValue(v);
    Refresh();
    // Comes last so that listeners find the new value and the new texts in place.
    mValueChanged.Invoke();
}

const char* DatePicker::FieldName(int field)
{
    static constexpr const char* NAMES[FIELD_COUNT] = {"Day", "Month", "Year", "Hour", "Minute"};
    return NAMES[std::clamp(field, 0, FIELD_COUNT - 1)];
}

void DatePicker::Wire()
{
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        const auto field = static_cast<Field>(i);
        // Awake and enable both lead here; comparing with the button already wired prevents a
        // second listener, which would make one click step twice.
        if (UpButtons[i] != nullptr && mWiredUp[i] != UpButtons[i])
        {
            mWiredUp[i] = UpButtons[i];
            UpButtons[i]->OnClick().AddListener([this, field] { Step(field, 1); });
        }
        if (DownButtons[i] != nullptr && mWiredDown[i] != DownButtons[i])
        {
            mWiredDown[i] = DownButtons[i];
            DownButtons[i]->OnClick().AddListener([this, field] { Step(field, -1); });
        }
    }
}

} // namespace korveld::engine
