/*
 * Assembles the login page, the account and settings popups and a small count badge from
 * UiLayout's building blocks, and hooks the screens into the menu. Each builder creates its
 * objects under the parent it is given and returns a Widgets struct of plain pointers into that
 * tree, so the struct is only as good as the objects behind it. AddAccountScreens runs the
 * builders, puts the matching screen component on each root, copies the pointers into it and lists
 * it with the MenuManager. The badge is not registered there; its builder is called on its own.
 * Heights are summed by hand from the helpers' fixed row sizes, so a new row usually means a
 * taller panel.
 */
#include "apps/contentbuilder/AccountContent.h"

#include "apps/contentbuilder/UiLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "game/core/InstallationSettings.h"
#include "game/core/MenuManager.h"
#include "game/menu/AccountScreenComponents.h"

namespace korveld::content::account
{

using namespace korveld::engine;

namespace
{

// Shared by FieldRow and the user name row of the registration popup, so that the row is exactly
// as high as the field inside it.
constexpr float FIELD_HEIGHT = 44.0f;
// ButtonIn and ButtonRow both use this height, so a row of buttons and the buttons in it stay
// equally high.
constexpr float BUTTON_HEIGHT = 48.0f;

/// A panel of `size` in the middle of `parent` with a column inside; answers the column (`panel` receives the
/// panel's object).
RectTransform& CentredPanel(UiLayout& ui, RectTransform& parent, const std::string& name, const Vector2& size,
                            GameObject** panelObject = nullptr, const std::string& colorKey = "background.panel")
{
    // The column fills the panel and is padded inside it, so the usable area is smaller than
    // `size`: a panel of 520 by 430 leaves 520 - 56 = 464 across and 430 - 48 = 382 down. Rows in
    // the column lie 12 apart, which counts towards that height too.
    RectTransform& panel = ui.Panel(parent, name, colorKey);
    UiLayout::Place(panel, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(), size);
    RectTransform& column = ui.Column(panel, "Column", 12.0f);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 28.0f, 28.0f, 24.0f, 24.0f);
    // The panel's object is wanted only by the login page, which has to switch its two panels
    // separately; popups are switched by their root and pass null.
    if (panelObject != nullptr)
    {
        *panelObject = panel.GetGameObject();
    }
    return column;
}

/// A popup: a blocker over the whole screen and a centred panel; answers the root and the panel's column.
std::pair<GameObject*, RectTransform*> PopupFrame(UiLayout& ui, RectTransform& parent, const std::string& name,
                                                  const Vector2& size)
{
    // The root spans the parent and carries blocker and panel, so showing or hiding this one
    // object handles the whole popup. It is also the object AsPopup puts the screen component on.
    RectTransform& root = UiLayout::Rect(parent, name);
    UiLayout::Fill(root);
    Image& blocker = ui.Background(root, "Blocker", "", "background.blocker");
    // As a raycast target the blocker takes the pointer events that miss the panel, so the
    // controls of the page behind do not react while the popup is open. It is created before the
    // panel, which puts the panel after it among the root's children.
    blocker.SetRaycastTarget(true);
    // Opaque, so the page behind does not show through the popup.
    RectTransform& column = CentredPanel(ui, root, "Panel", size, nullptr, "background.header");
    // Callers add their rows to the column and hand the root out as `Root`; mixing the two up
    // would place rows outside the padded panel.
    return {root.GetGameObject(), &column};
}

// Takes the full column width at a fixed height of 40, which the popup heights below count on. The
// reference matters only where the heading changes later, as in the key capture popup.
Text& Title(UiLayout& ui, RectTransform& column, const std::string& text)
{
    Text& title = ui.Label(column, "Title", text, "heading", "text.accent", TextAnchor::MiddleLeft, "condensedBold");
    UiLayout::Size(*title.GetRectTransform(), -1.0f, 40.0f, 1.0f, -1.0f);
    return title;
}

// Wraps at the column's width, but the height comes from the caller and is not measured from the
// text. Longer wording therefore needs a larger `height` here and often a taller popup.
Text& Paragraph(UiLayout& ui, RectTransform& column, const std::string& name, const std::string& text, float height,
                const std::string& colorKey = "text.primary")
{
    Text& label = ui.Label(column, name, text, "small", colorKey, TextAnchor::UpperLeft);
    label.SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    UiLayout::Size(*label.GetRectTransform(), -1.0f, height, 1.0f, -1.0f);
    return label;
}

// `limit` is passed on to the input field. Fields that take the same kind of value use the same
// limit throughout, 64 for e-mail addresses and 51 for passwords; if they differed, a password set
// in one popup might not fit into the login form.
InputField* FieldRow(UiLayout& ui, RectTransform& column, const std::string& name, const std::string& placeholder,
                     InputField::ContentType type, int limit)
{
    FieldParts parts = ui.Field(column, name, placeholder, type, limit);
    UiLayout::Size(*parts.field->GetRectTransform(), -1.0f, FIELD_HEIGHT, 1.0f, -1.0f);
    return parts.field;
}

// Without a width the button gets a flexible share of 1 and stretches over the free space of its
// row or column. With a width, such as 300, the flexible share is switched off with -1 and the
// button keeps that width.
Button* ButtonIn(UiLayout& ui, RectTransform& row, const std::string& name, const std::string& label,
                 ButtonStyle style, float width = -1.0f)
{
    ButtonParts parts = ui.Button(row, name, label, style);
    UiLayout::Size(*parts.button->GetRectTransform(), width, BUTTON_HEIGHT, width < 0.0f ? 1.0f : -1.0f, -1.0f);
    return parts.button;
}

// An empty row for ButtonIn to fill from left to right, so the order of the calls is the order of
// the buttons.
RectTransform& ButtonRow(UiLayout& ui, RectTransform& column, const std::string& name)
{
    RectTransform& row = ui.Row(column, name, 12.0f);
    UiLayout::Size(row, -1.0f, BUTTON_HEIGHT, 1.0f, -1.0f);
    return row;
}

// The box starts unchecked, so terms and privacy consent have to be given by the user, and a
// remembered choice has to be set by the screen.
Toggle* CheckRow(UiLayout& ui, RectTransform& column, const std::string& name, const std::string& label)
{
    ToggleParts parts = ui.Checkbox(column, name, label, false);
    UiLayout::Size(*parts.toggle->GetRectTransform(), -1.0f, 32.0f, 1.0f, -1.0f);
    return parts.toggle;
}

} // namespace

// The logged-out form and the logged-in panel are both centred on the page and overlap, so just
// one of them should be visible at a time; `LoggedOutUI` and `LoggedInUI` are the handles for
// switching them.
menu::LoginPage::Widgets BuildLoginPage(UiLayout& ui, RectTransform& parent, const std::vector<std::string>& servers)
{
    menu::LoginPage::Widgets w;
    RectTransform& root = UiLayout::Rect(parent, "Login");
    UiLayout::Fill(root);
    w.Root = root.GetGameObject();
    ui.Background(root, "Background", "", "background.page");

    Text& game = ui.Label(root, "Game Title", "KORVELD", "title", "text.primary", TextAnchor::MiddleCenter, "bold");
    // Anchor and pivot both sit at the top centre, so the offset of -56 puts the title's upper
    // edge 56 below the top of the page and its lower edge at 112.
    UiLayout::Place(*game.GetRectTransform(), Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f),
                    Vector2(0.0f, -56.0f), Vector2(600.0f, 56.0f));
    Text& version = ui.Label(root, "Version", "", "caption", "text.secondary", TextAnchor::LowerRight);
    // Pinned by its lower right corner, 20 in from the side and 14 up; the developer panel mirrors
    // this at the lower left.
    UiLayout::Place(*version.GetRectTransform(), Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f),
                    Vector2(-20.0f, 14.0f), Vector2(300.0f, 24.0f));
    w.VersionText = &version;

    // The form while no session exists.
    RectTransform& form = CentredPanel(ui, root, "Logged Out", Vector2(520.0f, 430.0f), &w.LoggedOutUI);
    // Seven rows follow one another here: 40 + 44 + 44 + 32 + 48 + 48 + 48 = 304, plus six gaps of
    // 12 makes 376 of the 382 available. Another row needs a taller panel.
    Title(ui, form, "Log in");
    w.EmailAdress = FieldRow(ui, form, "Email", "E-mail address", InputField::ContentType::EmailAddress, 64);
    w.Password = FieldRow(ui, form, "Password", "Password", InputField::ContentType::Password, 51);
    w.ToggleRememberLogin = CheckRow(ui, form, "Remember", "Remember me and log in automatically");
    w.LoginButton = ButtonIn(ui, form, "Login Button", "Log in", ButtonStyle::Primary);
    RectTransform& accountRow = ButtonRow(ui, form, "Account Buttons");
    w.RegisterButton = ButtonIn(ui, accountRow, "Register", "Register", ButtonStyle::Secondary);
    w.ResetPasswordButton = ButtonIn(ui, accountRow, "Reset Password", "Forgot password", ButtonStyle::Flat);
    w.GuestButton = ButtonIn(ui, form, "Guest", "Play as guest", ButtonStyle::Secondary);

    // The panel naming the account while a session exists.
    RectTransform& session = CentredPanel(ui, root, "Logged In", Vector2(520.0f, 270.0f), &w.LoggedInUI);
    Title(ui, session, "Welcome back");
    Text& name = ui.Label(session, "Logged In Text", "", "body", "text.primary");
    UiLayout::Size(*name.GetRectTransform(), -1.0f, 32.0f, 1.0f, -1.0f);
    // The label is created without a name in it; the page fills it in through this pointer.
    w.LoggedInText = &name;
    w.ToGameButton = ButtonIn(ui, session, "To Game", "Continue", ButtonStyle::Primary);
    RectTransform& sessionRow = ButtonRow(ui, session, "Session Buttons");
    w.ChangePasswordButton = ButtonIn(ui, sessionRow, "Change Password", "Change password", ButtonStyle::Secondary);
    // The button's object is handed out beside the button itself, so the button can be hidden as a
    // whole where changing the password does not apply.
    w.ChangePasswordObj = w.ChangePasswordButton->GetGameObject();
    w.LogoutButton = ButtonIn(ui, sessionRow, "Logout", "Log out", ButtonStyle::Danger);

    // The developer panel with the server choice (hidden by the page).
    RectTransform& dev = UiLayout::Rect(root, "Dev UI");
    UiLayout::Place(dev, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(20.0f, 14.0f),
                    Vector2(320.0f, 44.0f));
    // An empty list gives the dropdown the single entry "-", so it has something to show. In that
    // case entry 0 stands for no server, and code that turns the selected index into a server has
    // to allow for it.
    DropdownParts dropdown = ui.Dropdown(dev, "Server", servers.empty() ? std::vector<std::string>{"-"} : servers);
    UiLayout::Fill(*dropdown.dropdown->GetRectTransform());
    w.DevUI = dev.GetGameObject();
    w.ServerDropdown = dropdown.dropdown;
    return w;
}

// The text area of 170 takes most of the height: 40 + 170 + 48 and two gaps of 12 make 282 of the
// 287 inside the padding.
menu::WelcomePopup::Widgets BuildWelcomePopup(UiLayout& ui, RectTransform& parent)
{
    menu::WelcomePopup::Widgets w;
    auto [root, column] = PopupFrame(ui, parent, "Welcome Popup", Vector2(620.0f, 335.0f));
    w.Root = root;
    Title(ui, *column, "Welcome");
    w.WelcomeText = &Paragraph(ui, *column, "Welcome Text", "", 170.0f);
    RectTransform& row = ButtonRow(ui, *column, "Buttons");
    w.RegisterButton = ButtonIn(ui, row, "Register", "Register", ButtonStyle::Primary);
    w.LoginButton = ButtonIn(ui, row, "Login", "Log in", ButtonStyle::Secondary);
    return w;
}

// Only builds the two consent boxes and hands them out; nothing here ties the Continue button to
// them, so that rule belongs to the screen.
menu::GuestLicensePopup::Widgets BuildGuestLicensePopup(UiLayout& ui, RectTransform& parent)
{
    menu::GuestLicensePopup::Widgets w;
    auto [root, column] = PopupFrame(ui, parent, "Guest License Popup", Vector2(560.0f, 320.0f));
    w.Root = root;
    Title(ui, *column, "Play as guest");
    Paragraph(ui, *column, "Info", "Please accept the terms of use and the privacy policy to play as a guest.", 48.0f,
              "text.secondary");
    w.ToggleTOS = CheckRow(ui, *column, "Terms", "I accept the terms of use");
    w.ToggleDP = CheckRow(ui, *column, "Privacy", "I accept the privacy policy");
    RectTransform& row = ButtonRow(ui, *column, "Buttons");
    w.ButtonCancel = ButtonIn(ui, row, "Cancel", "Cancel", ButtonStyle::Secondary);
    w.ButtonContinue = ButtonIn(ui, row, "Continue", "Continue", ButtonStyle::Primary);
    return w;
}

// The rows add up to 40 + 44 + 20 + 44 + 44 + 32 + 32 + 48 = 304, and seven gaps of 12 bring that
// to 388 of the 402 available.
menu::RegisterPopup::Widgets BuildRegisterPopup(UiLayout& ui, RectTransform& parent)
{
    menu::RegisterPopup::Widgets w;
    auto [root, column] = PopupFrame(ui, parent, "Register Popup", Vector2(600.0f, 450.0f));
    w.Root = root;
    Title(ui, *column, "Create an account");
    // A nested row, so that the spinner can stand to the right of the field. The field stretches
    // and the spinner keeps its 28, which leaves the field's width unchanged whatever the spinner
    // shows.
    RectTransform& nameRow = ui.Row(*column, "Username Row", 10.0f);
    UiLayout::Size(nameRow, -1.0f, FIELD_HEIGHT, 1.0f, -1.0f);
    w.Username = FieldRow(ui, nameRow, "Username", "User name", InputField::ContentType::Alphanumeric, 20);
    UiLayout::Size(*w.Username->GetRectTransform(), -1.0f, FIELD_HEIGHT, 1.0f, -1.0f);
    Image& spinner = ui.Icon(nameRow, "Checking", "ui/icons/refresh", 28.0f, "accent");
    UiLayout::Size(*spinner.GetRectTransform(), 28.0f, 28.0f);
    // The transform is handed out rather than the image, which lets the screen move or turn the
    // icon without looking it up.
    w.UpdatingImageRect = spinner.GetRectTransform();
    // The fixed height of 20 reserves the line, so the fields underneath do not jump when the
    // message about the name changes.
    w.UsernameInfoText = &ui.Label(*column, "Username Info", "", "caption", "text.secondary");
    UiLayout::Size(*w.UsernameInfoText->GetRectTransform(), -1.0f, 20.0f, 1.0f, -1.0f);
    w.EMailAdress = FieldRow(ui, *column, "Email", "E-mail address", InputField::ContentType::EmailAddress, 64);
    w.Password = FieldRow(ui, *column, "Password", "Password (at least 8 characters)",
                          InputField::ContentType::Password, 51);
    w.ToggleTOS = CheckRow(ui, *column, "Terms", "I accept the terms of use");
    w.ToggleDP = CheckRow(ui, *column, "Privacy", "I accept the privacy policy");
    RectTransform& row = ButtonRow(ui, *column, "Buttons");
    w.ButtonCancel = ButtonIn(ui, row, "Cancel", "Cancel", ButtonStyle::Secondary);
    w.ButtonRegister = ButtonIn(ui, row, "Register", "Register", ButtonStyle::Primary);
    return w;
}

// The info line gets 26, enough for a single line of small text; the total is 40 + 26 + 44 + 48
// and three gaps of 12, or 194 of 214.
menu::ResetPasswordPopup::Widgets BuildResetPasswordPopup(UiLayout& ui, RectTransform& parent)
{
    menu::ResetPasswordPopup::Widgets w;
    auto [root, column] = PopupFrame(ui, parent, "Reset Password Popup", Vector2(560.0f, 262.0f));
    w.Root = root;
    Title(ui, *column, "Reset password");
    Paragraph(ui, *column, "Info", "We will send a link to set a new password to this address.", 26.0f,
              "text.secondary");
    w.EmailAdress = FieldRow(ui, *column, "Email", "E-mail address", InputField::ContentType::EmailAddress, 64);
    RectTransform& row = ButtonRow(ui, *column, "Buttons");
    w.CancelButton = ButtonIn(ui, row, "Cancel", "Cancel", ButtonStyle::Secondary);
    w.ResetButton = ButtonIn(ui, row, "Reset", "Send link", ButtonStyle::Primary);
    return w;
}

// Asks for the new password once, so there is no second entry to compare it with. Both fields
// share the limit of the login form's password field.
menu::ChangePasswordPopup::Widgets BuildChangePasswordPopup(UiLayout& ui, RectTransform& parent)
{
    menu::ChangePasswordPopup::Widgets w;
    auto [root, column] = PopupFrame(ui, parent, "Change Password Popup", Vector2(560.0f, 272.0f));
    w.Root = root;
    Title(ui, *column, "Change password");
    w.InputOldPassword = FieldRow(ui, *column, "Old Password", "Current password", InputField::ContentType::Password, 51);
    w.InputNewPassword = FieldRow(ui, *column, "New Password", "New password", InputField::ContentType::Password, 51);
    RectTransform& row = ButtonRow(ui, *column, "Buttons");
    w.CancelButton = ButtonIn(ui, row, "Cancel", "Cancel", ButtonStyle::Secondary);
    w.ChangeButton = ButtonIn(ui, row, "Change", "Change", ButtonStyle::Primary);
    return w;
}

namespace
{

/// A row of a settings tab: a caption on the left, the control on the right (answers the row).
RectTransform& SettingRow(UiLayout& ui, RectTransform& tab, const std::string& name, const std::string& caption,
                          Text** captionText = nullptr)
{
    // In a half-width column of the settings popup, 538 across, the caption's 250 and the gap of
    // 14 leave 274 for the control. A choice button of 240 fits; a slider followed by a value
    // label gets 274 - 14 - 80 = 180.
    RectTransform& row = ui.Row(tab, name, 14.0f);
    UiLayout::Size(row, -1.0f, 36.0f, 1.0f, -1.0f);
    Text& label = ui.Label(row, "Caption", caption, "body", "text.primary");
    // The fixed caption width lines the controls up underneath each other within a tab.
    UiLayout::Size(*label.GetRectTransform(), 250.0f, 36.0f);
    // Only rows whose caption must be reached later ask for it; the others leave the pointer null.
    if (captionText != nullptr)
    {
        *captionText = &label;
    }
    return row;
}

// The range is 0 to 1 for each setting, so the screen has to convert to and from the real unit.
// `value` is just the position before the stored settings are loaded.
Slider* RowSlider(UiLayout& ui, RectTransform& row, float value)
{
    SliderParts parts = ui.Slider(row, "Slider", 0.0f, 1.0f, value);
    UiLayout::Size(*parts.slider->GetRectTransform(), -1.0f, 28.0f, 1.0f, -1.0f);
    return parts.slider;
}

// Has a fixed width instead of stretching, so switches stay the same size in narrow and wide tabs.
Toggle* RowSwitch(UiLayout& ui, RectTransform& row)
{
    ToggleParts parts = ui.Switch(row, "Switch", "", false);
    UiLayout::Size(*parts.toggle->GetRectTransform(), 90.0f, 32.0f);
    return parts.toggle;
}

/// A button showing the current choice.
Button* ChoiceButton(UiLayout& ui, RectTransform& row, Text** shown)
{
    // The dash is a placeholder until the screen writes the current choice through `shown`. That
    // pointer is written without a check and must not be null.
    ButtonParts parts = ui.Button(row, "Choice", "-", ButtonStyle::Secondary, "ui/icons/chevron-down");
    UiLayout::Size(*parts.button->GetRectTransform(), 240.0f, 40.0f);
    *shown = parts.label;
    return parts.button;
}

/// The value a slider row shows at its right end.
Text& ValueLabel(UiLayout& ui, RectTransform& row)
{
    // A fixed width with right-aligned text keeps the slider beside it from changing its length as
    // the digits change.
    Text& value = ui.Label(row, "Value", "", "body", "text.secondary", TextAnchor::MiddleRight);
    UiLayout::Size(*value.GetRectTransform(), 80.0f, 36.0f);
    return value;
}

/// Half of a preview: a bar filling away from the middle (`towardsLeft` for the left or lower half).
Slider* PreviewBar(UiLayout& ui, RectTransform& row, const std::string& name, bool towardsLeft)
{
    // Two of these side by side show one signed value: the left one fills from right to left, the
    // right one keeps the default direction, and both grow from the shared middle. The left half
    // has to be created first, since the row places its children in order of creation.
    SliderParts parts = ui.Bar(row, name, 0.0f);
    if (towardsLeft)
    {
        parts.slider->SetDirection(Slider::Direction::RightToLeft);
    }
    UiLayout::Size(*parts.slider->GetRectTransform(), -1.0f, 14.0f, 1.0f, -1.0f);
    return parts.slider;
}

/// A binding: its caption and the button showing the bound key or axis (answers the row).
RectTransform& KeyCell(UiLayout& ui, RectTransform& parent, const std::string& caption, Button** button, Text** label,
                       float buttonWidth = 190.0f)
{
    // The caption doubles as the object's name. `button` and `label` are written unconditionally
    // and must not be null. In the keyboard grid the cell needs 150 + 10 + 190 = 350 of its 354.
    RectTransform& cell = ui.Row(parent, caption, 10.0f);
    UiLayout::Size(cell, -1.0f, 36.0f, 1.0f, -1.0f);
    Text& text = ui.Label(cell, "Caption", caption, "body", "text.primary");
    UiLayout::Size(*text.GetRectTransform(), 150.0f, 36.0f);
    ButtonParts key = ui.Button(cell, "Key", "-", ButtonStyle::Secondary);
    UiLayout::Size(*key.button->GetRectTransform(), buttonWidth, 36.0f);
    *button = key.button;
    *label = key.label;
    // The row is returned so that a caller can append to it, as the gamepad axes do with their
    // invert switch.
    return cell;
}

} // namespace

// Builds the tab bar, four pages stacked in one area, the button row and finally a second popup
// for capturing a key. Inside the padding it has 1160 - 56 = 1104 across, the figure the widths
// further down are based on.
menu::SettingsPopup::Widgets BuildSettingsPopup(UiLayout& ui, RectTransform& parent)
{
    menu::SettingsPopup::Widgets w;
    auto [root, column] = PopupFrame(ui, parent, "Settings Popup", Vector2(1160.0f, 580.0f));
    w.Root = root;
    Title(ui, *column, "Settings");
    TabParts tabs = ui.Tabs(*column, "Tabs", {"Input", "Graphics", "Sound", "Info"});
    // Index i of `TabButtons` belongs to index i of `Tabs`, so the order of the tab labels, the
    // indices passed to `tab` and this count of 4 have to change together.
    for (std::size_t i = 0; i < 4; ++i)
    {
        w.TabButtons[i] = tabs.tabs[i].toggle;
    }
    RectTransform& pages = UiLayout::Rect(*column, "Pages");
    // All pages share this height of 320. A page whose rows need more does not enlarge the popup.
    UiLayout::Size(pages, -1.0f, 320.0f, 1.0f, -1.0f);
    const auto tab = [&](std::size_t index, const std::string& name) -> RectTransform& {
        RectTransform& page = ui.Column(pages, name, 8.0f);
        // Each page fills the same area, so pages lie on top of one another and only the selected
        // one should be active.
        UiLayout::Fill(page);
        w.Tabs[index] = page.GetGameObject();
        return page;
    };

    RectTransform& input = tab(0, "Input");
    w.InputMethodButton =
        ChoiceButton(ui, SettingRow(ui, input, "Input Method", "Input method"), &w.InputMethodText);
    RectTransform& camera = SettingRow(ui, input, "Camera", "Camera distance");
    w.CamdistSlider = RowSlider(ui, camera, 0.5f);
    w.CamdistText = &ValueLabel(ui, camera);
    // One panel per input method, in the same place; the popup shows the chosen method's.
    const auto panel = [&](const std::string& name) -> RectTransform& {
        // With the two rows above it, a panel makes 36 + 8 + 36 + 8 + 210 = 298 of the page's 320.
        // That holds for one visible panel only; two at once would not fit.
        RectTransform& p = ui.Column(input, name, 8.0f);
        UiLayout::Size(p, -1.0f, 210.0f, 1.0f, -1.0f);
        return p;
    };
    // Splits the container into two equal columns with 28 between them, (1104 - 28) / 2 = 538
    // each. `height` has to cover the taller column: two setting rows need 36 + 8 + 36 = 80.
    const auto halves = [&](RectTransform& container, const std::string& name, float height) {
        RectTransform& row = ui.Row(container, name, 28.0f, TextAnchor::UpperLeft);
        UiLayout::Size(row, -1.0f, height, 1.0f, -1.0f);
        std::array<RectTransform*, 2> columns{};
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            columns[i] = &ui.Column(row, i == 0 ? "Left" : "Right", 8.0f);
            UiLayout::Size(*columns[i], -1.0f, height, 1.0f, -1.0f);
        }
        // The array holds pointers to columns that belong to the row, so returning it by value is
        // fine although the lambda's locals end here.
        return columns;
    };

    RectTransform& keyboard = panel("Keyboard");
    w.KeyboardPanel = keyboard.GetGameObject();
    auto timing = halves(keyboard, "Timing", 80.0f);
    RectTransform& deflect = SettingRow(ui, *timing[0], "Deflect", "Steering deflects in");
    w.DeflectSlider = RowSlider(ui, deflect, 0.2f);
    w.DeflectText = &ValueLabel(ui, deflect);
    RectTransform& recenter = SettingRow(ui, *timing[0], "Recenter", "Steering recentres in");
    w.RecenterSlider = RowSlider(ui, recenter, 0.5f);
    w.RecenterText = &ValueLabel(ui, recenter);
    RectTransform& smoothing = SettingRow(ui, *timing[1], "Smoothing", "Smoothing");
    w.SmoothingSlider = RowSlider(ui, smoothing, 0.3f);
    w.SmoothingText = &ValueLabel(ui, smoothing);
    RectTransform& preview = SettingRow(ui, *timing[1], "Preview", "Steering");
    w.KeyboardBarLeft = PreviewBar(ui, preview, "Left", true);
    w.KeyboardBarRight = PreviewBar(ui, preview, "Right", false);
    // Three cells of 354 and two gaps of 16 take 1094 of 1104, and two lines of 40 with a gap of
    // 10 give the 90 set below. A seventh key would start a third line and need more height.
    RectTransform& keys = ui.Grid(keyboard, "Keys", Vector2(354.0f, 40.0f), Vector2(16.0f, 10.0f), 3);
    UiLayout::Size(keys, -1.0f, 90.0f, 1.0f, -1.0f);
    // The position in this list is the index into `KeyButtons` and `KeyTexts`, so it must follow
    // the popup's own key order. The loop runs to KEY_COUNT, which must not exceed the number of
    // names.
    const char* keyNames[] = {"Hocke", "Brake", "Left", "Right", "Press Jump", "Reset to Start"};
    for (std::size_t i = 0; i < menu::SettingsPopup::KEY_COUNT; ++i)
    {
        KeyCell(ui, keys, keyNames[i], &w.KeyButtons[i], &w.KeyTexts[i]);
    }

    // Tilt: sensitivity with its fine steps, smoothing and the mode on the left; the four action buttons, the
    // preview and the lower restart button on the right.
    RectTransform& motion = panel("Motion");
    w.Motion.Panel = motion.GetGameObject();
    // The left column needs four rows, 4 * 36 + 3 * 8 = 168; the right one 88 + 8 + 36 + 8 + 36 =
    // 176. Both stay within 200.
    auto motionHalves = halves(motion, "Columns", 200.0f);
    RectTransform& sensitivity = SettingRow(ui, *motionHalves[0], "Sensitivity", "Sensitivity");
    w.Motion.SensitivitySlider = RowSlider(ui, sensitivity, 0.5f);
    w.Motion.SensitivityText = &ValueLabel(ui, sensitivity);
    RectTransform& steps = SettingRow(ui, *motionHalves[0], "Steps", "Fine steps");
    w.Motion.SensitivityDown = ButtonIn(ui, steps, "Down", "-", ButtonStyle::Secondary, 60.0f);
    w.Motion.SensitivityUp = ButtonIn(ui, steps, "Up", "+", ButtonStyle::Secondary, 60.0f);
    RectTransform& motionSmoothing = SettingRow(ui, *motionHalves[0], "Smoothing", "Smoothing");
    w.Motion.SmoothingSlider = RowSlider(ui, motionSmoothing, 0.1f);
    w.Motion.SmoothingText = &ValueLabel(ui, motionSmoothing);
    w.Motion.ModeButton = ChoiceButton(ui, SettingRow(ui, *motionHalves[0], "Mode", "Tilt mode"), &w.Motion.ModeText);
    // Two cells of 255 and a gap of 12 make 522 of the column's 538; two lines of 40 and a gap of
    // 8 give the height of 88.
    RectTransform& slots = ui.Grid(*motionHalves[1], "Action Buttons", Vector2(255.0f, 40.0f), Vector2(12.0f, 8.0f), 2);
    UiLayout::Size(slots, -1.0f, 88.0f, 1.0f, -1.0f);
    for (std::size_t i = 0; i < menu::ConfigSettingsMotion::SLOT_COUNT; ++i)
    {
        // Built with ui.Button directly because the label is needed as well, and ButtonIn returns
        // only the button. The grid sets the size, so no Size call is needed.
        ButtonParts slot = ui.Button(slots, "Slot " + std::to_string(i), "-", ButtonStyle::Secondary);
        w.Motion.AssignmentButtons[i] = slot.button;
        w.Motion.AssignmentTexts[i] = slot.label;
    }
    RectTransform& tilt = SettingRow(ui, *motionHalves[1], "Preview", "Steering");
    w.Motion.FeedbackLeft = PreviewBar(ui, tilt, "Left", true);
    w.Motion.FeedbackRight = PreviewBar(ui, tilt, "Right", false);
    w.Motion.LowerRestartToggle =
        RowSwitch(ui, SettingRow(ui, *motionHalves[1], "Lower Restart", "Lower restart button"));

    // Touch: the mode, the steering side and the classic mode's default pose on the left; size, border and the
    // lower restart button on the right.
    RectTransform& touch = panel("Touch");
    w.Touch.Panel = touch.GetGameObject();
    auto touchHalves = halves(touch, "Columns", 200.0f);
    w.Touch.ModeButton = ChoiceButton(ui, SettingRow(ui, *touchHalves[0], "Mode", "Touch mode"), &w.Touch.ModeText);
    w.Touch.SteeringSideButton =
        ChoiceButton(ui, SettingRow(ui, *touchHalves[0], "Steering Side", "Steering side"), &w.Touch.SteeringSideText);
    RectTransform& defaultHocke = SettingRow(ui, *touchHalves[0], "Default Hocke", "Hocke is default pose");
    w.Touch.DefaultHockeToggle = RowSwitch(ui, defaultHocke);
    // The whole row goes into the list, not just its switch, so the caption disappears together
    // with the control outside the classic mode.
    w.Touch.ClassicModeObjects.push_back(defaultHocke.GetGameObject());
    RectTransform& size = SettingRow(ui, *touchHalves[1], "Size", "Button size");
    w.Touch.SizeSlider = RowSlider(ui, size, 1.0f);
    w.Touch.SizeText = &ValueLabel(ui, size);
    w.Touch.BorderSlider = RowSlider(ui, SettingRow(ui, *touchHalves[1], "Border", "Distance from the edge"), 0.2f);
    w.Touch.LowerRestartToggle =
        RowSwitch(ui, SettingRow(ui, *touchHalves[1], "Lower Restart", "Lower restart button"));

    RectTransform& gamepad = panel("Gamepad");
    w.GamepadPanel = gamepad.GetGameObject();
    auto bindings = halves(gamepad, "Bindings", 80.0f);
    // As with the keys, the order of both lists is the index into the widget arrays, and the
    // GAMEPAD counts must not exceed the lengths of the lists.
    const char* buttonNames[] = {"Press Jump", "Reset to Start"};
    const char* axisNames[] = {"Hocke / Brake", "Steering"};
    // Gamepad names are longer than key names.
    constexpr float GAMEPAD_BUTTON_WIDTH = 220.0f;
    for (std::size_t i = 0; i < menu::SettingsPopup::GAMEPAD_KEY_COUNT; ++i)
    {
        KeyCell(ui, *bindings[0], buttonNames[i], &w.GamepadKeyButtons[i], &w.GamepadKeyTexts[i], GAMEPAD_BUTTON_WIDTH);
    }
    for (std::size_t i = 0; i < menu::SettingsPopup::GAMEPAD_AXIS_COUNT; ++i)
    {
        // The invert switch is added to the same row: 150 + 10 + 220 + 10 + 130 = 520, which still
        // fits the 538 of a half. A wider button or caption soon breaks this.
        RectTransform& row = KeyCell(ui, *bindings[1], axisNames[i], &w.GamepadAxisButtons[i], &w.GamepadAxisTexts[i],
                                     GAMEPAD_BUTTON_WIDTH);
        ToggleParts invert = ui.Switch(row, "Invert", "Invert", false);
        UiLayout::Size(*invert.toggle->GetRectTransform(), 130.0f, 32.0f);
        w.GamepadInvertToggles[i] = invert.toggle;
    }
    auto bars = halves(gamepad, "Preview", 36.0f);
    // The caption names brake first because the brake bar is the left half and the Hocke bar the
    // right one.
    RectTransform& forward = SettingRow(ui, *bars[0], "Forward", "Brake / Hocke");
    w.GamepadBrakeBar = PreviewBar(ui, forward, "Brake", true);
    w.GamepadHockeBar = PreviewBar(ui, forward, "Hocke", false);
    RectTransform& steer = SettingRow(ui, *bars[1], "Steer", "Steering");
    w.GamepadSteerLeftBar = PreviewBar(ui, steer, "Left", true);
    w.GamepadSteerRightBar = PreviewBar(ui, steer, "Right", false);

    // Graphics in two columns: the level and the screen on the left, the level's own values on the right.
    RectTransform& graphics = tab(1, "Graphics");
    RectTransform& graphicsColumns = ui.Row(graphics, "Columns", 28.0f, TextAnchor::UpperLeft);
    // Takes the page's full height; five rows per column need 5 * 36 + 4 * 8 = 212, so there is
    // room for two more.
    UiLayout::Size(graphicsColumns, -1.0f, 320.0f, 1.0f, -1.0f);
    const auto graphicsColumn = [&](const std::string& name) -> RectTransform& {
        RectTransform& c = ui.Column(graphicsColumns, name, 8.0f);
        UiLayout::Size(c, -1.0f, 320.0f, 1.0f, -1.0f);
        return c;
    };
    RectTransform& level = graphicsColumn("Level");
    RectTransform& custom = graphicsColumn("Custom");
    w.QualityButton = ChoiceButton(ui, SettingRow(ui, level, "Quality", "Quality"), &w.QualityText);
    w.TargetFpsButton = ChoiceButton(ui, SettingRow(ui, level, "Frame Rate", "Frame rate"), &w.TargetFpsText);
    w.ResolutionButton = ChoiceButton(ui, SettingRow(ui, level, "Resolution", "Resolution"), &w.ResolutionText);
    RectTransform& fullscreen = SettingRow(ui, level, "Fullscreen", "Full screen");
    w.FullscreenRow = fullscreen.GetGameObject();
    w.FullscreenToggle = RowSwitch(ui, fullscreen);
    w.PostprocessingToggle = RowSwitch(ui, SettingRow(ui, level, "Post Processing", "Post-processing"));
    // One variable serves all the custom rows: each SettingRow call overwrites it. Every row must
    // therefore push it to `CustomLabels` before the next row is made, or one caption is lost and
    // another listed twice.
    Text* caption = nullptr;
    w.TextureQualityButton =
        ChoiceButton(ui, SettingRow(ui, custom, "Texture Quality", "Texture quality", &caption), &w.TextureQualityText);
    w.CustomLabels.push_back(caption);
    w.ViewDistanceSlider = RowSlider(ui, SettingRow(ui, custom, "View Distance", "View distance", &caption), 1.0f);
    w.CustomLabels.push_back(caption);
    w.TreeDensitySlider = RowSlider(ui, SettingRow(ui, custom, "Tree Density", "Tree density", &caption), 1.0f);
    w.CustomLabels.push_back(caption);
    w.HighTreesToggle = RowSwitch(ui, SettingRow(ui, custom, "High Trees", "3D trees and spectators", &caption));
    w.CustomLabels.push_back(caption);
    w.TrackmarksToggle = RowSwitch(ui, SettingRow(ui, custom, "Track Marks", "Track marks", &caption));
    w.CustomLabels.push_back(caption);

    RectTransform& sound = tab(2, "Sound");
    w.SoundToggle = RowSwitch(ui, SettingRow(ui, sound, "Sound", "Sound"));
    w.EffectsVolumeSlider = RowSlider(ui, SettingRow(ui, sound, "Effects", "Effects volume"), 1.0f);
    w.MusicVolumeSlider = RowSlider(ui, SettingRow(ui, sound, "Music", "Music volume"), 1.0f);

    RectTransform& info = tab(3, "Info");
    w.VersionText = &Paragraph(ui, info, "Version", "", 60.0f, "text.secondary");
    RectTransform& debug = SettingRow(ui, info, "Debug", "Show debug information");
    // The row's object is exposed so that the option can be hidden with its caption; the
    // back-office row below works the same way.
    w.DebugOptions = debug.GetGameObject();
    w.ToggleDebugUi = RowSwitch(ui, debug);
    RectTransform& backoffice = SettingRow(ui, info, "Backoffice", "Show back-office controls");
    w.BackofficeOptions = backoffice.GetGameObject();
    w.BackofficeUiToggle = RowSwitch(ui, backoffice);
    RectTransform& infoButtons = ButtonRow(ui, info, "Info Buttons");
    // The fixed width of 300 lines these buttons up with the three in the row below, which take 3
    // * 300 + 2 * 12 = 924 of 1104.
    w.SysInfoButton = ButtonIn(ui, infoButtons, "System Info", "System information", ButtonStyle::Secondary, 300.0f);
    w.CacheButton = ButtonIn(ui, infoButtons, "Clear Cache", "Clear cache", ButtonStyle::Secondary, 300.0f);
    RectTransform& documents = ButtonRow(ui, info, "Documents");
    w.WebsiteButton = ButtonIn(ui, documents, "Website", "Website", ButtonStyle::Secondary, 300.0f);
    w.PrivacyButton = ButtonIn(ui, documents, "Privacy Policy", "Privacy policy", ButtonStyle::Secondary, 300.0f);
    w.TermsButton = ButtonIn(ui, documents, "Terms", "Terms of use", ButtonStyle::Secondary, 300.0f);

    RectTransform& row = ButtonRow(ui, *column, "Buttons");
    // Made without ButtonIn, which has no parameter for an icon, so the size has to be set by
    // hand.
    ButtonParts help = ui.Button(row, "Help", "Help", ButtonStyle::Flat, "ui/icons/info");
    UiLayout::Size(*help.button->GetRectTransform(), 160.0f, BUTTON_HEIGHT);
    w.HelpButton = help.button;
    // The spacer takes up the free width between the fixed-size buttons and so pushes Cancel and
    // Save to the right edge, away from Help.
    ui.Spacer(row);
    w.CancelButton = ButtonIn(ui, row, "Cancel", "Cancel", ButtonStyle::Secondary, 200.0f);
    w.SaveButton = ButtonIn(ui, row, "Save", "Save", ButtonStyle::Primary, 200.0f);

    // A popup root of its own beside the settings root, not beneath it. AsPopup attaches its
    // component to `Root` only, so this one is not listed with the manager and has to be shown and
    // hidden through `KeyCaptureRoot`.
    auto [captureRoot, captureColumn] = PopupFrame(ui, parent, "Key Capture Popup", Vector2(480.0f, 134.0f));
    w.KeyCaptureRoot = captureRoot;
    // Kept so that the heading can name the binding being changed.
    w.KeyCaptureTitle = &Title(ui, *captureColumn, "");
    Paragraph(ui, *captureColumn, "Hint", "Escape keeps the current key.", 26.0f, "text.secondary");
    return w;
}

menu::CountCircle::Widgets BuildCountCircle(UiLayout& ui, RectTransform& parent, float diameter)
{
    menu::CountCircle::Widgets w;
    RectTransform& badge = UiLayout::Rect(parent, "Count");
    // Anchored to the parent's upper right corner but pivoted at its own centre, so the centre
    // lies 4 in and 4 down from the corner at any diameter. With 30, the badge reaches 15 - 4 = 11
    // beyond the parent's edges.
    UiLayout::Place(badge, Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f), Vector2(-4.0f, -4.0f),
                    Vector2(diameter, diameter));
    w.Object = badge.GetGameObject();
    w.Background = &ui.Background(badge, "Circle", "ui/widgets/knob", "danger");
    Text& number = ui.Label(badge, "Number", "0", "caption", "text.onAccent", TextAnchor::MiddleCenter, "bold");
    // Filling the badge keeps the centred number in the middle of the circle whatever the diameter
    // is.
    UiLayout::Fill(*number.GetRectTransform());
    w.Text = &number;
    return w;
}

namespace
{
/// Puts the popup component T on the screen's root with the screen's controls.
template <class T, class W> T& AsPopup(const W& widgets, MenuManager& manager)
{
    // The `template` keyword is required because the type of `Root` depends on W. `Root` must
    // already be set by the builder. The widgets are assigned after the component exists, so code
    // that runs during AddComponent cannot rely on them.
    auto* popup = widgets.Root->template AddComponent<T>();
    popup->Widgets = widgets;
    // Applies to all popups made here; one that should be cancellable needs this changed on the
    // returned reference.
    popup->AllowCancel = false;
    manager.Popups.push_back(popup);
    return *popup;
}
} // namespace

// The login page goes under `pages` and the popups under `popups`. The manager's lists are
// appended to, never cleared, so calling this twice would add a second set of screens.
void AddAccountScreens(UiLayout& ui, RectTransform& pages, RectTransform& popups, MenuManager& manager)
{
    std::vector<std::string> servers;
    for (const ServerDB::ServerConfig& server : InstallationSettings::Current().Servers)
    {
        // Descriptions are taken in the order of the configured servers, so a dropdown index is
        // also an index into that list.
        servers.push_back(server.Description);
    }
    menu::LoginPage::Widgets login = BuildLoginPage(ui, pages, servers);
    auto* page = login.Root->AddComponent<menu::LoginScreen>();
    page->Widgets = login;
    page->SceneLocation = MenuSceneManager::EPage::Login;
    manager.MenuPages.push_back(page);
    // This overwrites whatever start page was set before; a later assignment elsewhere would win
    // in turn.
    manager.StartPage = page;

    // T is named explicitly and W follows from the argument. The order of these calls is the order
    // in the manager's popup list and of the objects under `popups`.
    AsPopup<menu::WelcomeScreen>(BuildWelcomePopup(ui, popups), manager);
    AsPopup<menu::GuestLicenseScreen>(BuildGuestLicensePopup(ui, popups), manager);
    AsPopup<menu::RegisterScreen>(BuildRegisterPopup(ui, popups), manager);
    AsPopup<menu::ResetPasswordScreen>(BuildResetPasswordPopup(ui, popups), manager);
    AsPopup<menu::ChangePasswordScreen>(BuildChangePasswordPopup(ui, popups), manager);
    AsPopup<menu::ConfigPopup>(BuildSettingsPopup(ui, popups), manager);
}

} // namespace korveld::content::account
