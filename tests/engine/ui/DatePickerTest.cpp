/*
 * Checks a date and time picker first through its value alone and then through clicks on its
 * buttons. The first test sets a value, steps one field and compares the whole result, so a change
 * that spills into another field is caught. The second builds a text and two buttons for each
 * field, wires them, and follows simulated clicks through to the value, the texts and the change
 * event.
 */
#include "engine/ui/DatePicker.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld::engine;
using korveld::uitest::UiDriver;
using korveld::uitest::UiTestHost;
using Field = DatePicker::Field;
using Value = DatePicker::Value;

TEST(DatePicker, StepsFollowTheCalendar)
{
    UiTestHost host;
    Canvas& canvas = host.MakeCanvas();
    // No texts or buttons are assigned here, so setting and stepping the value has to work without
    // them.
    auto* picker = host.MakeRect(*canvas.GetGameObject(), "Picker").GetGameObject()->AddComponent<DatePicker>();
    struct Case
    {
        const char* name;
        Value start;
        Field field;
        int delta;
        Value expected;
    };
    // A step changes its own field and carries into no other: minute 0 minus 1 becomes 59 while
    // the hour stays 8. The day is the exception, cut back when the new month is shorter, as 31
    // March plus a month gives 30 April. Years stop at their limit where the other fields wrap.
    const Case cases[] = {
        {"the 31st into April becomes the 30th", {2027, 3, 31, 10, 0}, Field::Month, 1, {2027, 4, 30, 10, 0}},
        {"leap day into a common year", {2028, 2, 29, 0, 0}, Field::Year, 1, {2029, 2, 28, 0, 0}},
        {"days wrap within the month", {2028, 2, 29, 0, 0}, Field::Day, 1, {2028, 2, 1, 0, 0}},
        {"December wraps to January, the year stays", {2027, 12, 5, 0, 0}, Field::Month, 1, {2027, 1, 5, 0, 0}},
        {"minutes wrap below zero", {2027, 6, 1, 8, 0}, Field::Minute, -1, {2027, 6, 1, 8, 59}},
        {"hours wrap past midnight", {2027, 6, 1, 23, 30}, Field::Hour, 1, {2027, 6, 1, 0, 30}},
        {"years stop at 9999", {9999, 6, 1, 0, 0}, Field::Year, 1, {9999, 6, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One picker serves all cases, so each sets its full start value first.
        picker->SetValue(c.start);
        picker->Step(c.field, c.delta);
        EXPECT_EQ(picker->GetValue(), c.expected);
    }
    // Values out of range are cut to the nearest valid one and not wrapped: hour 25 becomes 23,
    // not 1, and day 31 becomes 28 in February 2027.
    picker->SetValue(Value{2027, 2, 31, 25, 61});
    EXPECT_EQ(picker->GetValue(), (Value{2027, 2, 28, 23, 59})) << "set values are made valid";
}

TEST(DatePicker, ButtonsStepTheirFieldAndTheTextsFollow)
{
    UiTestHost host;
    Canvas& canvas = host.MakeCanvas();
    RectTransform& root = host.MakeRect(*canvas.GetGameObject(), "Picker", Vector2(600.0f, 200.0f));
    auto* picker = root.GetGameObject()->AddComponent<DatePicker>();
    for (int i = 0; i < DatePicker::FIELD_COUNT; ++i)
    {
        // Columns 120 apart, from -240 for field 0 to 240 for field 4. The controls are 100 wide,
        // so a click cannot land on a neighbour.
        const float x = -240.0f + 120.0f * static_cast<float>(i);
        const std::string name = DatePicker::FieldName(i);
        picker->Texts[i] = host.MakeRect(*root.GetGameObject(), name, Vector2(100.0f, 30.0f), Vector2(x, 0.0f))
                               .GetGameObject()
                               ->AddComponent<Text>();
        auto button = [&](const std::string& suffix, float y)
        {
            RectTransform& rt = host.MakeRect(*root.GetGameObject(), name + suffix, Vector2(100.0f, 30.0f), Vector2(x, y));
            rt.GetGameObject()->AddComponent<Image>();
            return rt.GetGameObject()->AddComponent<Button>();
        };
        picker->UpButtons[i] = button("Up", 60.0f);
        picker->DownButtons[i] = button("Down", -60.0f);
    }
    picker->Wire();
    // If this second call added its listeners again, one click would step twice and the day below
    // would go from 9 to 11.
    picker->Wire(); // once per button
    int changes = 0;
    picker->OnValueChanged().AddListener([&] { ++changes; });
    picker->SetValue(Value{2027, 1, 9, 7, 5});
    // Brings the texts up to date without a frame. Days are padded to two digits.
    picker->Refresh();
    EXPECT_EQ(picker->Texts[0]->GetText(), "09");
    EXPECT_EQ(picker->Texts[2]->GetText(), "2027");
    host.Frame();

    UiDriver driver(host);
    driver.Click(*picker->UpButtons[0]->GetGameObject()).Click(*picker->DownButtons[4]->GetGameObject());
    host.Flush(1);
    // Index 0 is the day, going up from 9 to 10, and index 4 the minute, going down from 5 to 4.
    EXPECT_EQ(picker->GetValue(), (Value{2027, 1, 10, 7, 4}));
    EXPECT_EQ(picker->Texts[0]->GetText(), "10");
    EXPECT_EQ(picker->Texts[4]->GetText(), "04");
    // One change for each click. The listener was already in place when SetValue ran, so setting a
    // value from code raises no event.
    EXPECT_EQ(changes, 2);
}
