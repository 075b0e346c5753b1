#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Handle.h"
#include "engine/ui/KeyRepeat.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

#include <functional>
#include <string>

namespace korveld::engine
{

class Graphic;
class InputFieldCaret;
class Text;

/// An editable text: a click or selection focuses it (Tab, arrows, gamepad), typed text goes in at the caret,
/// with selection by Shift, mouse drag and Ctrl+A, the clipboard (Ctrl+C, Ctrl+X, Ctrl+V), Home/End,
/// Backspace/Delete, a character limit, content types with their validation (integers, decimals, letters and
/// digits, names, e-mail addresses, passwords shown masked, PINs), an optional per-character filter and a
/// placeholder shown while empty. Enter submits (single line) or breaks the line (multi-line), Escape ends editing
/// with the text it started with, Tab ends editing and moves on.
///
/// The text is UTF-8; caret and selection positions count code points.
class InputField : public Selectable,
                   public IUpdateSelectedHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IPointerClickHandler,
                   public ISubmitHandler
{
public:
    /// Presets of line type, masking and validation. The numbers are stored in scene files.
    enum class ContentType
    {
        Standard = 0,
        Autocorrected = 1,
        IntegerNumber = 2,
        DecimalNumber = 3,
        Alphanumeric = 4,
        Name = 5,
        EmailAddress = 6,
        Password = 7,
        Pin = 8,
        Custom = 9,
    };
    enum class LineType
    {
        SingleLine = 0,
        /// Wraps, Enter submits.
        MultiLineSubmit = 1,
        /// Wraps, Enter breaks the line.
        MultiLineNewline = 2,
    };
    enum class InputType
    {
        Standard = 0,
        AutoCorrect = 1,
        /// Shown as the asterisk character, never copied to the clipboard.
        Password = 2,
    };
    enum class CharacterValidation
    {
        None = 0,
        /// Digits, a minus sign in front.
        Integer = 1,
        /// Digits, a minus sign in front, one decimal point.
        Decimal = 2,
        /// Latin letters and digits.
        Alphanumeric = 3,
        /// Letters, single spaces and apostrophes; each word starts with a capital.
        Name = 4,
        /// Letters, digits, one '@', single dots and the other characters addresses allow.
        EmailAddress = 5,
    };
    /// Decides a typed or pasted character: (text so far, position, character) -> the character to insert, or 0
    /// to refuse it. Replaces the built-in validation when set.
    using CharacterFilter = std::function<char32_t(const std::string& text, int position, char32_t character)>;

    InputField() = default;
    InputField(const InputField& other);
    ~InputField() override;
    KV_COMPONENT_CLONE(InputField)
    std::string TypeName() const override { return "InputField"; }
    void RemapReferences(const CloneContext& context) override;

    const std::string& GetText() const { return mText; }
    /// Sets the text (cut to the limit; kept as given otherwise) and fires onValueChanged when it changed.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);

    Text* GetTextComponent() const { return mTextComponent.Get(); }
    void SetTextComponent(Text* text);
    Graphic* GetPlaceholder() const { return mPlaceholder.Get(); }
    void SetPlaceholder(Graphic* placeholder);

    /// Maximum number of characters (0 = none).
    int GetCharacterLimit() const { return mCharacterLimit; }
    void SetCharacterLimit(int limit);
    ContentType GetContentType() const { return mContentType; }
    /// Sets the content type and, except for Custom, its line type, input type and validation.
    void SetContentType(ContentType type);
    LineType GetLineType() const { return mLineType; }
    void SetLineType(LineType type);
    InputType GetInputType() const { return mInputType; }
    void SetInputType(InputType type);
    CharacterValidation GetCharacterValidation() const { return mCharacterValidation; }
    void SetCharacterValidation(CharacterValidation validation);
    char32_t GetAsteriskChar() const { return mAsteriskChar; }
    void SetAsteriskChar(char32_t c);
    bool GetReadOnly() const { return mReadOnly; }
    void SetReadOnly(bool value) { mReadOnly = value; }
    void SetCharacterFilter(CharacterFilter filter) { mFilter = std::move(filter); }

    /// Blinks per second of the caret (0 = steady).
    float GetCaretBlinkRate() const { return mCaretBlinkRate; }
    void SetCaretBlinkRate(float rate) { mCaretBlinkRate = rate; }
    /// Caret width, canvas units.
    float GetCaretWidth() const { return mCaretWidth; }
    void SetCaretWidth(float width) { mCaretWidth = width; }
    const Color& GetCaretColor() const { return mCaretColor; }
    void SetCaretColor(const Color& color) { mCaretColor = color; }
    const Color& GetSelectionColor() const { return mSelectionColor; }
    void SetSelectionColor(const Color& color) { mSelectionColor = color; }

    UiEvent<const std::string&>& OnValueChanged() { return mOnValueChanged; }
    /// Editing ended (focus lost, Enter, Escape, Tab) with this text.
    UiEvent<const std::string&>& OnEndEdit() { return mOnEndEdit; }
    /// Enter in a single-line or submitting multi-line field.
    UiEvent<const std::string&>& OnSubmit() { return mOnSubmit; }

    bool IsFocused() const { return mFocused; }
    /// Starts editing (the caret goes to the end, the text is selected).
    void ActivateInputField();
    /// Ends editing: onEndEdit fires.
    void DeactivateInputField();
    /// Whether the last edit ended with Escape (the text went back to what it was).
    bool WasCanceled() const { return mCanceled; }

    int GetCaretPosition() const { return mCaret; }
    void SetCaretPosition(int position);
    int GetSelectionAnchor() const { return mAnchor; }
    /// Selects [anchor, caret) (either order).
    void SetSelection(int anchor, int caret);
    void SelectAll();
    std::string GetSelectedText() const;
    /// The text as shown (masked for passwords).
    std::string GetDisplayText() const;

    void OnUpdateSelected(BaseEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;

    /// Whether the caret shows now (focused and in the visible half of its blink).
    bool CaretVisible() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend class UiComponentFields;
    bool Multiline() const { return mLineType != LineType::SingleLine; }
    bool HasSelection() const { return mAnchor != mCaret; }
    void DeleteSelection();
    /// Inserts one character through the filter and the limit; answers whether it went in.
    bool Insert(char32_t c);
    char32_t Validate(int position, char32_t c) const;
    void Changed(bool notify);
    void UpdateDisplay();
    void MoveCaret(int position, bool extend);
    int WordBoundary(int from, int direction) const;
    int LineBoundary(int from, bool end) const;
    int VerticalNeighbour(int from, int direction) const;
    int CharacterAtScreen(const Vector2& screen) const;
    bool KeyFires(KeyRepeat& repeat, bool held);
    void ResetBlink();
    void EnsureCaretGraphic();
    void UpdateScroll();

    std::string mText;
    std::u32string mChars;
    Handle<Text> mTextComponent;
    Handle<Graphic> mPlaceholder;
    int mCharacterLimit = 0;
    ContentType mContentType = ContentType::Standard;
    LineType mLineType = LineType::SingleLine;
    InputType mInputType = InputType::Standard;
    CharacterValidation mCharacterValidation = CharacterValidation::None;
    char32_t mAsteriskChar = U'\u2022';
    bool mReadOnly = false;
    CharacterFilter mFilter;
    float mCaretBlinkRate = 0.85f;
    float mCaretWidth = 2.0f;
    Color mCaretColor = Color(0.95f, 0.97f, 1.0f, 1.0f);
    Color mSelectionColor = Color(0.66f, 0.81f, 1.0f, 0.75f);

    bool mFocused = false;
    bool mCanceled = false;
    std::string mOriginalText;
    int mCaret = 0;
    int mAnchor = 0;
    float mBlinkStart = 0.0f;
    bool mCaretShown = false;
    float mScroll = 0.0f;
    KeyRepeat mLeft, mRight, mUp, mDown, mDelete;
    Handle<InputFieldCaret> mCaretGraphic;
    UiEvent<const std::string&> mOnValueChanged;
    UiEvent<const std::string&> mOnEndEdit;
    UiEvent<const std::string&> mOnSubmit;
};

} // namespace korveld::engine
