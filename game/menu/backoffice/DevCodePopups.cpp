/*
 * Shows the server's item codes as rows and lets the user request a new one. Opening the list
 * clears the rows and asks the controller for the codes, and CodeListCallback builds the rows from
 * the answer. The new-code button opens the second popup, whose callback hands the choice to the
 * controller; a successful answer clears and requests the list again. A row knows only its index,
 * which is resolved against the code list of the latest successful answer.
 */
#include "game/menu/backoffice/DevCodePopups.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IPlayerScreenController.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/backoffice/BackofficeItems.h"

namespace korveld
{

using backoffice::Bind;
using backoffice::SetText;

// ---- Row ----

void CodeListElement::Setup(int index, const std::string& code, const std::string& codeType, std::int32_t count,
                            const std::string& itemName, const std::string& itemCount, Callback callback)
{
    mIndex = index;
    mCallback = std::move(callback);
    SetText(TextCode, code);
    SetText(TextType, codeType);
    SetText(TextCount, std::to_string(count));
    SetText(TextItem, itemName);
    SetText(TextItemCount, itemCount);
    // The handler reads the stored index and callback at click time. Since Bind adds a listener,
    // Setup should run once per row, right after the row is instantiated.
    Bind(ButtonDelete, [this] { OnClick(); });
}

void CodeListElement::OnClick()
{
    if (mCallback)
    {
        mCallback(mIndex);
    }
}

// Passes each widget pointer through the clone context so that a cloned row writes to its own
// widgets and not to the template's. A new widget field needs its own line here.
void CodeListElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TextCode);
    context.Remap(TextType);
    context.Remap(TextCount);
    context.Remap(TextItem);
    context.Remap(TextItemCount);
    context.Remap(ButtonDelete);
}

// ---- Code list ----

std::string DevCodeListPopup::CodeTypeText(std::int32_t codeType)
{
    // The numbers are the option positions of DevCodePopup's type dropdown, whose value is sent as
    // the code type. A value such as 2 falls through to the default text.
    switch (codeType)
    {
    case 0:
        return "Singe Use";
    case 1:
        return "Multi Use";
    default:
        return "unknown";
    }
}

void DevCodeListPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    mPsc = ControllerManager::TryGetController<IPlayerScreenController>();
    Bind(ButtonNewCode, [this] { OnNewCodeClick(); });
    Bind(ButtonClose, [this] { Close(nullptr); });
}

// Looks the controller up again as long as none was found, so a controller that was missing during
// Setup can still be picked up later.
IPlayerScreenController* DevCodeListPopup::Controller()
{
    if (mPsc == nullptr)
    {
        mPsc = ControllerManager::TryGetController<IPlayerScreenController>();
    }
    return mPsc;
}

void DevCodeListPopup::Open(std::shared_ptr<IParameters> parameters)
{
    // This popup has no parameters record of its own, so it passes true and only the build test
    // can refuse it.
    if (!backoffice::Admit(*this, true))
    {
        return;
    }
    ClearList();
    Popup::Open(std::move(parameters));
    // The popup is opened and made visible before the request, because without a controller the
    // callback runs at once, inside RequestList.
    SetVisible(true);
    RequestList();
}

void DevCodeListPopup::OnClose()
{
    ClearList();
    Popup::OnClose();
}

// Removes the rows only; mCodeList keeps its old content until the next successful answer replaces
// it.
void DevCodeListPopup::ClearList()
{
    if (Content != nullptr)
    {
        ClearChildren(*Content, ElementTemplate);
    }
}

void DevCodeListPopup::RequestList()
{
    IPlayerScreenController* controller = Controller();
    if (controller == nullptr)
    {
        // A missing controller is reported through the normal callback, so it takes the same path
        // as a failed answer.
        CodeListCallback(std::nullopt, "code list not available");
        return;
    }
    controller->GetCodeList([this](std::optional<std::vector<CodeItem>> codeList, const std::string& message)
                            { CodeListCallback(std::move(codeList), message); });
}

void DevCodeListPopup::CodeListCallback(std::optional<std::vector<CodeItem>> codeList, const std::string& message)
{
    // No list means failure: the message is queued and the former mCodeList stays. An empty list
    // is a success that simply yields no rows.
    if (!codeList)
    {
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(message, false);
        }
        return;
    }
    mCodeList = std::move(*codeList);
    if (Content == nullptr || ElementTemplate == nullptr)
    {
        return;
    }
    // Rows are added to what is there: every request is preceded by a clear.
    for (std::size_t i = 0; i < mCodeList.size(); ++i)
    {
        const CodeItem& code = mCodeList[i];
        engine::GameObject* row = InstantiateFromTemplate(*ElementTemplate, *Content);
        if (auto* element = row != nullptr ? row->GetComponent<CodeListElement>() : nullptr)
        {
            // The index ties the row to mCodeList: the third code gets 2, and its button calls
            // DeleteCallback(2).
            element->Setup(static_cast<int>(i), code.Code, CodeTypeText(code.CodeType), code.Count,
                           backoffice::ItemName(code.ItemId), std::to_string(code.ItemCount),
                           [this](int idx) { DeleteCallback(idx); });
        }
    }
}

void DevCodeListPopup::DeleteCallback(int idx)
{
    // With three codes, an index of 3 or -1 does nothing.
    if (idx < 0 || static_cast<std::size_t>(idx) >= mCodeList.size())
    {
        return;
    }
    engine::Log::Info("deleting code: " + mCodeList[static_cast<std::size_t>(idx)].Code);
}

void DevCodeListPopup::OnNewCodeClick()
{
    if (!IsOpen())
    {
        return;
    }
    // The choice comes back through the callback in the parameters; the popup's Result is not used
    // here.
    OpenPopup(typeid(DevCodePopup),
              std::make_shared<DevCodePopup::Parameters>(
                  [this](std::int32_t codeType, std::int32_t itemId, std::int32_t itemCount)
                  { GenerateCodePopupCallback(codeType, itemId, itemCount); }));
}

void DevCodeListPopup::GenerateCodePopupCallback(std::int32_t codeType, std::int32_t itemId, std::int32_t itemCount)
{
    IPlayerScreenController* controller = Controller();
    if (controller == nullptr)
    {
        GenerateCodeCommandCallback(false, "code list not available");
        return;
    }
    controller->GenerateCode(codeType, itemId, itemCount, [this](bool success, const std::string& message)
                             { GenerateCodeCommandCallback(success, message); });
}

void DevCodeListPopup::GenerateCodeCommandCallback(bool success, const std::string& message)
{
    if (!success)
    {
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(message, false);
        }
        return;
    }
    // After a success the whole list is fetched again, so the new code's row is built from the
    // server's data. A failure leaves the shown rows untouched.
    ClearList();
    RequestList();
}

std::vector<CodeListElement*> DevCodeListPopup::Rows() const
{
    std::vector<CodeListElement*> rows;
    if (Content == nullptr)
    {
        return rows;
    }
    for (engine::GameObject* child : LiveChildren(*Content, ElementTemplate))
    {
        if (auto* row = child->GetComponent<CodeListElement>())
        {
            rows.push_back(row);
        }
    }
    return rows;
}

void DevCodeListPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ElementTemplate);
    context.Remap(Content);
    context.Remap(ButtonNewCode);
    context.Remap(ButtonClose);
}

// ---- New code ----

void DevCodePopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    Bind(ButtonGenerate, [this] { OnGenerateClick(); });
    Bind(ButtonCancel, [this] { Cancel(); });
}

void DevCodePopup::Open(std::shared_ptr<IParameters> parameters)
{
    // The cast gives null for absent parameters as well as for a record of another type. Admit has
    // to refuse that case before own is dereferenced below.
    auto own = std::dynamic_pointer_cast<Parameters>(parameters);
    if (!backoffice::Admit(*this, own != nullptr))
    {
        return;
    }
    mCallback = own->OnChosen;
    if (DropdownCodeType != nullptr)
    {
        // The order matters, as the position is sent as the code type: the first option sends 0,
        // the second 1.
        DropdownCodeType->SetOptions({{"Single Use", {}}, {"Unlimited Use", {}}});
    }
    // Refilled on each opening, so the options follow the catalogue that ItemIdAt will index.
    backoffice::FillItemDropdown(DropdownItem);
    Popup::Open(std::move(parameters));
    SetVisible(true);
}

void DevCodePopup::OnGenerateClick()
{
    const std::optional<backoffice::ItemChoice> choice = backoffice::ReadItemChoice(DropdownItem, InputCount);
    if (!IsOpen() || DropdownCodeType == nullptr || !choice)
    {
        return;
    }
    const std::int32_t codeType = DropdownCodeType->GetValue();
    // The callback is copied before closing, so the call below does not depend on what closing
    // does to this popup. Calling it after Close means the request starts once the popup has been
    // told to close.
    auto callback = mCallback;
    Close(std::make_shared<Result>(codeType, choice->position, choice->itemId, choice->count));
    if (callback)
    {
        callback(codeType, choice->itemId, choice->count);
    }
}

// Closes without a result and without calling the callback, so no code is requested.
void DevCodePopup::Cancel()
{
    Close(nullptr);
}

void DevCodePopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(DropdownCodeType);
    context.Remap(DropdownItem);
    context.Remap(InputCount);
    context.Remap(ButtonGenerate);
    context.Remap(ButtonCancel);
}

} // namespace korveld
