/*
 * Maps key codes to names and back, and computes the codes of mouse and joystick buttons from
 * their indices. The lookups share one table that is built on first use, sorted by code and not
 * changed afterwards. Checking or naming a code is a binary search in it, while finding a code by
 * name scans it from the start. `None` has no row, so the functions that accept it deal with it
 * before they turn to the table.
 */
#include "engine/input/KeyCode.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

// One table row. It owns its name because generated names such as "Joystick2Button5" have no
// literal to point to.
struct NamedKey
{
    int32_t code;
    std::string name;
};

/// Names of the single keys; ranges (letters, digits, keypad, function keys, mouse and joystick
/// buttons) are generated below.
constexpr std::pair<int32_t, std::string_view> SINGLE_KEYS[] = {
    {8, "Backspace"},
    {9, "Tab"},
    {12, "Clear"},
    {13, "Return"},
    {19, "Pause"},
    {27, "Escape"},
    {32, "Space"},
    {33, "Exclaim"},
    {34, "DoubleQuote"},
    {35, "Hash"},
    {36, "Dollar"},
    {37, "Percent"},
    {38, "Ampersand"},
    {39, "Quote"},
    {40, "LeftParen"},
    {41, "RightParen"},
    {42, "Asterisk"},
    {43, "Plus"},
    {44, "Comma"},
    {45, "Minus"},
    {46, "Period"},
    {47, "Slash"},
    {58, "Colon"},
    {59, "Semicolon"},
    {60, "Less"},
    {61, "Equals"},
    {62, "Greater"},
    {63, "Question"},
    {64, "At"},
    {91, "LeftBracket"},
    {92, "Backslash"},
    {93, "RightBracket"},
    {94, "Caret"},
    {95, "Underscore"},
    {96, "BackQuote"},
    {123, "LeftCurlyBracket"},
    {124, "Pipe"},
    {125, "RightCurlyBracket"},
    {126, "Tilde"},
    {127, "Delete"},
    {266, "KeypadPeriod"},
    {267, "KeypadDivide"},
    {268, "KeypadMultiply"},
    {269, "KeypadMinus"},
    {270, "KeypadPlus"},
    {271, "KeypadEnter"},
    {272, "KeypadEquals"},
    {273, "UpArrow"},
    {274, "DownArrow"},
    {275, "RightArrow"},
    {276, "LeftArrow"},
    {277, "Insert"},
    {278, "Home"},
    {279, "End"},
    {280, "PageUp"},
    {281, "PageDown"},
    {300, "Numlock"},
    {301, "CapsLock"},
    {302, "ScrollLock"},
    {303, "RightShift"},
    {304, "LeftShift"},
    {305, "RightControl"},
    {306, "LeftControl"},
    {307, "RightAlt"},
    {308, "LeftAlt"},
    {309, "RightCommand"},
    {310, "LeftCommand"},
    {311, "LeftWindows"},
    {312, "RightWindows"},
    {313, "AltGr"},
    {315, "Help"},
    {316, "Print"},
    {317, "SysReq"},
    {318, "Break"},
    {319, "Menu"},
};

/// `prefix` followed by the decimal `number`. Appended rather than added: g++ 12 warns falsely
/// (-Wrestrict) on string operator+ with temporaries at -O3.
std::string Numbered(std::string_view prefix, int number)
{
    std::string text(prefix);
    text.append(std::to_string(number));
    return text;
}

// The listed codes and the generated ranges do not overlap, so each code gets one row. A key added
// to the enum needs a row here too, or `IsValidKeyCode` rejects it and `KeyCodeName` returns its
// number.
std::vector<NamedKey> BuildTable()
{
    std::vector<NamedKey> table;
    for (const auto& [code, name] : SINGLE_KEYS)
    {
        table.push_back({code, std::string(name)});
    }
    for (int i = 0; i < 10; ++i)
    {
        table.push_back({48 + i, Numbered("Alpha", i)});
        table.push_back({256 + i, Numbered("Keypad", i)});
    }
    for (int i = 0; i < 26; ++i)
    {
        // The codes are those of lowercase ASCII letters but the names are uppercase: i = 17 gives
        // code 114 with the name "R".
        table.push_back({97 + i, std::string(1, static_cast<char>('A' + i))});
    }
    for (int i = 0; i < 15; ++i)
    {
        table.push_back({282 + i, Numbered("F", i + 1)});
    }
    for (int i = 0; i < MAX_MOUSE_BUTTONS; ++i)
    {
        table.push_back({323 + i, Numbered("Mouse", i)});
    }
    // The bound is inclusive because the "any joystick" block 0 comes on top of the numbered ones;
    // its names carry no joystick number.
    for (int joystick = 0; joystick <= MAX_JOYSTICKS; ++joystick)
    {
        std::string prefix = joystick == 0 ? std::string("Joystick") : Numbered("Joystick", joystick);
        prefix.append("Button");
        for (int button = 0; button < BUTTONS_PER_JOYSTICK; ++button)
        {
            table.push_back({static_cast<int32_t>(JoystickButtonKey(joystick, button)), Numbered(prefix, button)});
        }
    }
    // The rows were appended out of order; `Find` needs them sorted for its search, and
    // `AllKeyCodes` takes its ascending order from here.
    std::sort(table.begin(), table.end(), [](const NamedKey& a, const NamedKey& b) { return a.code < b.code; });
    return table;
}

const std::vector<NamedKey>& Table()
{
    // Built once, on the first call; as the table never changes, pointers returned by `Find` stay
    // valid.
    static const std::vector<NamedKey> table = BuildTable();
    return table;
}

const NamedKey* Find(int32_t code)
{
    const auto& table = Table();
    auto it = std::lower_bound(table.begin(), table.end(), code,
                               [](const NamedKey& key, int32_t value) { return key.code < value; });
    // The search stops at the first code not below the wanted one, so a gap has to be ruled out:
    // 314 lands on 315, "Help", and yields null.
    return it != table.end() && it->code == code ? &*it : nullptr;
}

} // namespace

KeyCode JoystickButtonKey(int joystick, int button)
{
    // Without this check a button number too high would run into the next joystick's block:
    // joystick 1, button 20 gives 330 + 20 + 20 = 370, which is button 0 of joystick 2.
    if (joystick < 0 || joystick > MAX_JOYSTICKS || button < 0 || button >= BUTTONS_PER_JOYSTICK)
    {
        return KeyCode::None;
    }
    return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::JoystickButton0) + BUTTONS_PER_JOYSTICK * joystick +
                                button);
}

KeyCode MouseButtonKey(int button)
{
    // Button 7 would give 330, the code of `JoystickButton0`.
    if (button < 0 || button >= MAX_MOUSE_BUTTONS)
    {
        return KeyCode::None;
    }
    return static_cast<KeyCode>(static_cast<int32_t>(KeyCode::Mouse0) + button);
}

bool IsValidKeyCode(int32_t value)
{
    return value == 0 || Find(value) != nullptr;
}

std::string KeyCodeName(KeyCode key)
{
    if (key == KeyCode::None)
    {
        return "None";
    }
    const NamedKey* named = Find(static_cast<int32_t>(key));
    // The number is for display only; `KeyCodeFromName` does not turn it back into a code.
    return named ? named->name : std::to_string(static_cast<int32_t>(key));
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name)
{
    if (name == "None")
    {
        return KeyCode::None;
    }
    // The table is ordered by code, not by name, so a binary search is not possible here.
    for (const NamedKey& key : Table())
    {
        if (key.name == name)
        {
            return static_cast<KeyCode>(key.code);
        }
    }
    return std::nullopt;
}

std::span<const KeyCode> AllKeyCodes()
{
    // Static, because the returned span refers to this vector and must outlive the call.
    static const std::vector<KeyCode> codes = []
    {
        std::vector<KeyCode> all;
        for (const NamedKey& key : Table())
        {
            all.push_back(static_cast<KeyCode>(key.code));
        }
        return all;
    }();
    return codes;
}

} // namespace korveld::engine
