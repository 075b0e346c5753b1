#pragma once

#include "game/core/Popup.h"
#include "game/model/BackofficeRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class Dropdown;
class GameObject;
class InputField;
class RectTransform;
class Text;
} // namespace engine

class IPlayerScreenController;

/// One item code of the back-office list: code, usage type, uses, granted item and item count.
class CodeListElement : public engine::Component
{
public:
    using Callback = std::function<void(int index)>;

    KV_COMPONENT_CLONE(CodeListElement)
    std::string TypeName() const override { return "CodeListElement"; }

    engine::Text* TextCode = nullptr;
    engine::Text* TextType = nullptr;
    engine::Text* TextCount = nullptr;
    engine::Text* TextItem = nullptr;
    engine::Text* TextItemCount = nullptr;
    engine::Button* ButtonDelete = nullptr;

    void Setup(int index, const std::string& code, const std::string& codeType, std::int32_t count,
               const std::string& itemName, const std::string& itemCount, Callback callback);
    void OnClick();

    int Index() const { return mIndex; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mIndex = 0;
    Callback mCallback;
};

/// The item codes of the server for the back-office: one row per code, and a button that sets up a new one in the
/// code popup. Everything goes through the player screen's controller.
class DevCodeListPopup : public Popup
{
public:
    KV_COMPONENT_CLONE(DevCodeListPopup)
    std::string TypeName() const override { return "DevCodeListPopup"; }

    engine::GameObject* ElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::Button* ButtonNewCode = nullptr;
    engine::Button* ButtonClose = nullptr;

    /// The type texts of the list (they differ from the code popup's option texts).
    static std::string CodeTypeText(std::int32_t codeType);

    void Setup(MenuManager* menuManager) override;
    /// Parameters are ignored; in a development build only; shown at once.
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnClose() override;

    void CodeListCallback(std::optional<std::vector<CodeItem>> codeList, const std::string& message);
    /// The rows' delete button: logs the code, changes nothing.
    void DeleteCallback(int idx);
    void OnNewCodeClick();
    void GenerateCodePopupCallback(std::int32_t codeType, std::int32_t itemId, std::int32_t itemCount);
    void GenerateCodeCommandCallback(bool success, const std::string& message);

    std::vector<CodeListElement*> Rows() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void ClearList();
    void RequestList();
    IPlayerScreenController* Controller();

    IPlayerScreenController* mPsc = nullptr;
    std::vector<CodeItem> mCodeList;
};

/// Sets up one new item code: usage type, granted catalogue item and item count. Answers the chosen entry's
/// position in the catalogue list and the id of the item there, which is what the server takes.
class DevCodePopup : public Popup
{
public:
    using Callback = std::function<void(std::int32_t codeType, std::int32_t itemId, std::int32_t count)>;
    struct Parameters : IParameters
    {
        explicit Parameters(Callback callback) : OnChosen(std::move(callback)) {}
        Callback OnChosen;
    };
    struct Result : IResult
    {
        Result(std::int32_t codeType, int itemIdx, std::int32_t itemId, std::int32_t count)
            : CodeType(codeType), ItemIdx(itemIdx), ItemId(itemId), Count(count)
        {
        }
        std::int32_t CodeType = 0;
        /// Position of the chosen entry in the catalogue list.
        int ItemIdx = 0;
        std::int32_t ItemId = 0;
        std::int32_t Count = 0;
    };

    KV_COMPONENT_CLONE(DevCodePopup)
    std::string TypeName() const override { return "DevCodePopup"; }

    engine::Dropdown* DropdownCodeType = nullptr;
    engine::Dropdown* DropdownItem = nullptr;
    engine::InputField* InputCount = nullptr;
    engine::Button* ButtonGenerate = nullptr;
    engine::Button* ButtonCancel = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Only with a Parameters record, in a development build; keeps the last choices and count; shown at once.
    void Open(std::shared_ptr<IParameters> parameters) override;
    /// Closes with the choice and calls the callback; a count that is no decimal integer (or an empty catalogue)
    /// keeps the popup open.
    void OnGenerateClick();
    void Cancel();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    Callback mCallback;
};

} // namespace korveld
