/*
 * Edits a text held as code points in mChars, with mText as its UTF-8 form and mCaret and mAnchor
 * as indices into mChars that span the selection. Selecting, submitting or clicking the field
 * starts an edit; while it has focus, OnUpdateSelected reads keys and typed characters, and Insert
 * passes new characters through Validate. Changed then brings mText, the display and the listeners
 * up to date. DeactivateInputField ends the edit, restoring the old text after Escape. LateUpdate
 * scrolls the text and blinks the caret.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Time.h"
#include "engine/input/Clipboard.h"
#include "engine/input/Input.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputFieldCaret.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{
/// Held editing keys repeat after this delay, then at this interval (seconds).
constexpr float KEY_REPEAT_DELAY = 0.5f;
constexpr float KEY_REPEAT_INTERVAL = 0.05f;
/// Space kept between the caret and the visible edge of a scrolled single-line text, canvas units.
constexpr float SCROLL_MARGIN = 4.0f;

bool IsAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool IsDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

/// Letters for names: Latin letters, and every non-ASCII character that is not a space, control or symbol block
/// we know of (umlauts, accents, other scripts).
bool IsNameLetter(char32_t c)
{
    if (IsAsciiLetter(c))
        return true;
    // Turns away everything below 0xC0 that isn't an ASCII letter, digits and punctuation
    // included.
    if (c < 0xC0)
        return false;
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented Latin
    // letters.
    return c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F);
}

char32_t ToUpper(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 32;
    // Accented small letters here lie 32 above their capitals, so 0xE4 becomes 0xC4. 0xFF stays as
    // it is, because its capital isn't in this range; letters of other scripts stay unchanged too.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    return c;
}

char32_t ToLower(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    return c;
}

bool IsWordCharacter(char32_t c)
{
    return IsAsciiLetter(c) || IsDigit(c) || c >= 0xC0 || c == U'_';
}

constexpr std::u32string_view EMAIL_SPECIALS = U"!#$%&'*+-/=?^_`{|}~";
} // namespace

// Copies the text and settings but not the focus, caret, selection, scroll position, caret graphic
// or event listeners. mTextComponent and mPlaceholder still refer to the source's objects until
// RemapReferences has run.
InputField::InputField(const InputField& other)
    : Selectable(other), IUpdateSelectedHandler(other), IBeginDragHandler(other), IDragHandler(other),
      IEndDragHandler(other), IPointerClickHandler(other), ISubmitHandler(other), mText(other.mText),
      mChars(other.mChars), mTextComponent(other.mTextComponent), mPlaceholder(other.mPlaceholder),
      mCharacterLimit(other.mCharacterLimit), mContentType(other.mContentType), mLineType(other.mLineType),
      mInputType(other.mInputType), mCharacterValidation(other.mCharacterValidation),
      mAsteriskChar(other.mAsteriskChar), mReadOnly(other.mReadOnly), mFilter(other.mFilter),
      mCaretBlinkRate(other.mCaretBlinkRate), mCaretWidth(other.mCaretWidth), mCaretColor(other.mCaretColor),
      mSelectionColor(other.mSelectionColor)
{
}

InputField::~InputField() = default;

void InputField::RemapReferences(const CloneContext& context)
{
    Selectable::RemapReferences(context);
    context.Remap(mTextComponent);
    context.Remap(mPlaceholder);
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    // The caret graphic is created just for an active and enabled field, so enabling is a moment
    // to try.
    EnsureCaretGraphic();
    UpdateDisplay();
}

void InputField::OnDisable()
{
    // Ends a running edit, so that mOnEndEdit still fires for a field that is switched off while
    // in use.
    if (mFocused)
    {
        DeactivateInputField();
    }
    Selectable::OnDisable();
}

// ---- Text ----

void InputField::SetText(const std::string& text)
{
    mChars = Utf8::Decode(text);
    // The limit counts code points, not bytes: with limit 3, four umlauts of two bytes each are
    // cut to three. 0 means no limit. The text doesn't pass through Validate or mFilter.
    if (mCharacterLimit > 0 && static_cast<int>(mChars.size()) > mCharacterLimit)
    {
        mChars.resize(static_cast<std::size_t>(mCharacterLimit));
    }
    const std::string before = mText;
    mText = Utf8::Encode(mChars);
    // The new text may be shorter, and both indices must stay within it.
    mCaret = std::min(mCaret, static_cast<int>(mChars.size()));
    mAnchor = std::min(mAnchor, static_cast<int>(mChars.size()));
    UpdateDisplay();
    // Fires after the display is up to date, and not when the stored text comes out the same.
    if (mText != before)
    {
        mOnValueChanged.Invoke(mText);
    }
}

// Does the same as SetText, including the cut to the character limit, but leaves mOnValueChanged
// silent.
void InputField::SetTextWithoutNotify(const std::string& text)
{
    mChars = Utf8::Decode(text);
    if (mCharacterLimit > 0 && static_cast<int>(mChars.size()) > mCharacterLimit)
    {
        mChars.resize(static_cast<std::size_t>(mCharacterLimit));
    }
    mText = Utf8::Encode(mChars);
    mCaret = std::min(mCaret, static_cast<int>(mChars.size()));
    mAnchor = std::min(mAnchor, static_cast<int>(mChars.size()));
    UpdateDisplay();
}

void InputField::SetTextComponent(Text* text)
{
    mTextComponent = text;
    EnsureCaretGraphic();
    UpdateDisplay();
}

void InputField::SetPlaceholder(Graphic* placeholder)
{
    mPlaceholder = placeholder;
    UpdateDisplay();
}

void InputField::SetCharacterLimit(int limit)
{
    mCharacterLimit = std::max(limit, 0);
    if (mCharacterLimit > 0 && static_cast<int>(mChars.size()) > mCharacterLimit)
    {
        // Setting the current text again makes SetText cut it and tell the listeners.
        SetText(mText);
    }
}

void InputField::SetContentType(ContentType type)
{
    mContentType = type;
    // A content type is a preset for the input type and validation, and for many types also the
    // line type. Standard and Autocorrected leave the line type alone, and Custom leaves all three
    // as they are. Text already in the field isn't validated again.
    switch (type)
    {
    case ContentType::Standard:
        mInputType = InputType::Standard;
        mCharacterValidation = CharacterValidation::None;
        break;
    case ContentType::Autocorrected:
        mInputType = InputType::AutoCorrect;
        mCharacterValidation = CharacterValidation::None;
        break;
    case ContentType::IntegerNumber:
        mLineType = LineType::SingleLine;
        mInputType = InputType::Standard;
        mCharacterValidation = CharacterValidation::Integer;
        break;
    case ContentType::DecimalNumber:
        mLineType = LineType::SingleLine;
        mInputType = InputType::Standard;
        mCharacterValidation = CharacterValidation::Decimal;
        break;
    case ContentType::Alphanumeric:
        mLineType = LineType::SingleLine;
        mInputType = InputType::Standard;
        mCharacterValidation = CharacterValidation::Alphanumeric;
        break;
    case ContentType::Name:
        mLineType = LineType::SingleLine;
        mInputType = InputType::Standard;
        mCharacterValidation = CharacterValidation::Name;
        break;
    case ContentType::EmailAddress:
        mLineType = LineType::SingleLine;
        mInputType = InputType::Standard;
        mCharacterValidation = CharacterValidation::EmailAddress;
        break;
    case ContentType::Password:
        mLineType = LineType::SingleLine;
        mInputType = InputType::Password;
        mCharacterValidation = CharacterValidation::None;
        break;
    case ContentType::Pin:
        mLineType = LineType::SingleLine;
        mInputType = InputType::Password;
        mCharacterValidation = CharacterValidation::Integer;
        break;
    case ContentType::Custom:
        break;
    }
    UpdateDisplay();
}

void InputField::SetLineType(LineType type)
{
    mLineType = type;
    // The other presets stand for single-line input, so a multi-line type turns their label into
    // Standard. mInputType and mCharacterValidation keep their values.
    if (mContentType != ContentType::Standard && mContentType != ContentType::Autocorrected &&
        type != LineType::SingleLine)
    {
        mContentType = ContentType::Standard;
    }
    UpdateDisplay();
}

void InputField::SetInputType(InputType type)
{
    mInputType = type;
    // A setting changed by hand no longer matches a preset, so the content type becomes Custom.
    mContentType = ContentType::Custom;
    UpdateDisplay();
}

void InputField::SetCharacterValidation(CharacterValidation validation)
{
    mCharacterValidation = validation;
    mContentType = ContentType::Custom;
}

void InputField::SetAsteriskChar(char32_t c)
{
    mAsteriskChar = c != 0 ? c : U'*';
    UpdateDisplay();
}

std::string InputField::GetDisplayText() const
{
    if (mInputType == InputType::Password)
    {
        // One mask character per code point keeps caret and selection indices valid for the masked
        // text as well.
        return Utf8::Encode(std::u32string(mChars.size(), mAsteriskChar));
    }
    return mText;
}

void InputField::UpdateDisplay()
{
    if (Text* text = mTextComponent.Get())
    {
        // With markup switched off, typed tags show as plain characters and the layout's character
        // indices match mChars.
        text->SetRichText(false);
        text->SetText(GetDisplayText());
        if (!Multiline())
        {
            // A single line must not wrap; UpdateScroll shifts it sideways to follow the caret.
            text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
        }
    }
    if (Graphic* placeholder = mPlaceholder.Get())
    {
        placeholder->SetEnabled(mChars.empty());
    }
    if (InputFieldCaret* caret = mCaretGraphic.Get())
    {
        caret->SetVerticesDirty();
    }
}

// The common last step after edits to mChars. mText is encoded and the display refreshed before
// the listeners run, so they see the finished state.
void InputField::Changed(bool notify)
{
    mText = Utf8::Encode(mChars);
    UpdateDisplay();
    ResetBlink();
    if (notify)
    {
        mOnValueChanged.Invoke(mText);
    }
}

// ---- Validation ----

char32_t InputField::Validate(int position, char32_t c) const
{
    // A filter replaces the built-in rules completely. Like them, it returns the character to
    // insert, possibly a different one, or 0 to refuse it.
    if (mFilter)
    {
        return mFilter(mText, position, c);
    }
    const std::u32string& t = mChars;
    const std::size_t pos = static_cast<std::size_t>(position);
    switch (mCharacterValidation)
    {
    case CharacterValidation::None:
        return c;
    case CharacterValidation::Integer:
    case CharacterValidation::Decimal:
    {
        const bool hasMinus = !t.empty() && t.front() == U'-';
        // Nothing goes in front of a minus sign.
        if (hasMinus && pos == 0)
            return 0;
        if (IsDigit(c))
            return c;
        // A minus is accepted just at the very front, so typing it before "5" gives "-5".
        if (c == U'-' && pos == 0 && !hasMinus)
            return c;
        // A comma is stored as a point, and one point is the limit: "3,5" becomes "3.5", and a
        // second separator is refused.
        if ((c == U'.' || c == U',') && mCharacterValidation == CharacterValidation::Decimal &&
            t.find(U'.') == std::u32string::npos)
            return U'.';
        return 0;
    }
    case CharacterValidation::Alphanumeric:
        return IsAsciiLetter(c) || IsDigit(c) ? c : 0;
    case CharacterValidation::Name:
    {
        // Beyond the ends of the text, a space counts as the character before and a line break as
        // the one after. The first letter therefore becomes a capital, and typing "anna MARIA"
        // gives "Anna Maria".
        const char32_t before = pos > 0 ? t[pos - 1] : U' ';
        const char32_t after = pos < t.size() ? t[pos] : U'\n';
        if (IsNameLetter(c))
        {
            // Capital at the start of a word, small letters inside it.
            return (before == U' ' || before == U'-') ? ToUpper(c) : ToLower(c);
        }
        // One apostrophe in the whole text, and not at the start or after a space.
        if (c == U'\'')
            return (before != U' ' && before != U'\'' && after != U'\'' && t.find(U'\'') == std::u32string::npos) ? c : 0;
        // No space at the start and none next to another space.
        if (c == U' ')
            return (pos > 0 && before != U' ' && after != U' ') ? c : 0;
        return 0;
    }
    case CharacterValidation::EmailAddress:
    {
        if (IsAsciiLetter(c) || IsDigit(c))
            return c;
        // A second @ is refused wherever it is typed.
        if (c == U'@')
            return t.find(U'@') == std::u32string::npos ? c : 0;
        if (EMAIL_SPECIALS.find(c) != std::u32string_view::npos)
            return c;
        if (c == U'.')
        {
            const char32_t before = pos > 0 ? t[pos - 1] : U' ';
            const char32_t after = pos < t.size() ? t[pos] : U'\n';
            // Refuses a point next to another point, so typing can't produce "a..b".
            return (before != U'.' && after != U'.') ? c : 0;
        }
        return 0;
    }
    }
    return c;
}

// ---- Editing ----

void InputField::DeleteSelection()
{
    if (!HasSelection())
    {
        return;
    }
    // The anchor lies behind the caret after selecting backwards: anchor 5 and caret 2 erase three
    // characters from index 2 and leave both at 2. mText isn't updated here; the callers do that.
    const int from = std::min(mAnchor, mCaret);
    const int to = std::max(mAnchor, mCaret);
    mChars.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    mCaret = mAnchor = from;
}

bool InputField::Insert(char32_t c)
{
    if (mReadOnly)
    {
        return false;
    }
    const bool hadSelection = HasSelection();
    // A selection lifts the limit check, since at least one character goes out before the new one
    // comes in.
    if (!hadSelection && mCharacterLimit > 0 && static_cast<int>(mChars.size()) >= mCharacterLimit)
    {
        return false;
    }
    // Validation sees the text as it will be with the selection replaced.
    std::u32string saved = mChars;
    const int savedCaret = mCaret, savedAnchor = mAnchor;
    DeleteSelection();
    // mFilter is given mText, so it has to match the shortened mChars before Validate runs.
    mText = Utf8::Encode(mChars);
    const char32_t accepted = Validate(mCaret, c);
    if (accepted == 0)
    {
        // A refused character must not cost the user the selected text, so text, caret and anchor
        // all go back.
        mChars = std::move(saved);
        mCaret = savedCaret;
        mAnchor = savedAnchor;
        mText = Utf8::Encode(mChars);
        return false;
    }
    // From here mText lags behind mChars until Changed runs. A run of inserts stays correct
    // because the next call encodes mText again before validating.
    mChars.insert(mChars.begin() + mCaret, accepted);
    mCaret = mAnchor = mCaret + 1;
    return true;
}

void InputField::MoveCaret(int position, bool extend)
{
    // The clamp lets callers pass mCaret - 1 or mCaret + 1 without checking the ends.
    mCaret = std::clamp(position, 0, static_cast<int>(mChars.size()));
    // Leaving the anchor where it is makes the selection grow or shrink with the caret.
    if (!extend)
    {
        mAnchor = mCaret;
    }
    ResetBlink();
    if (InputFieldCaret* caret = mCaretGraphic.Get())
    {
        caret->SetVerticesDirty();
    }
}

void InputField::SetCaretPosition(int position)
{
    MoveCaret(position, false);
}

void InputField::SetSelection(int anchor, int caret)
{
    mAnchor = std::clamp(anchor, 0, static_cast<int>(mChars.size()));
    // Extending keeps the anchor just set; a plain move would overwrite it with the caret.
    MoveCaret(caret, true);
}

void InputField::SelectAll()
{
    SetSelection(0, static_cast<int>(mChars.size()));
}

std::string InputField::GetSelectedText() const
{
    const int from = std::min(mAnchor, mCaret);
    const int to = std::max(mAnchor, mCaret);
    return Utf8::Encode(std::u32string_view(mChars).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

int InputField::WordBoundary(int from, int direction) const
{
    const int n = static_cast<int>(mChars.size());
    int i = from;
    // To the left it skips separators and then the word, to the right the word and then the
    // separators, so both ways stop at word starts. In "one two", going left from 5 gives 4 and
    // from 4 gives 0; going right from 0 gives 4.
    if (direction < 0)
    {
        while (i > 0 && !IsWordCharacter(mChars[static_cast<std::size_t>(i - 1)]))
            --i;
        while (i > 0 && IsWordCharacter(mChars[static_cast<std::size_t>(i - 1)]))
            --i;
    }
    else
    {
        while (i < n && IsWordCharacter(mChars[static_cast<std::size_t>(i)]))
            ++i;
        while (i < n && !IsWordCharacter(mChars[static_cast<std::size_t>(i)]))
            ++i;
    }
    return i;
}

int InputField::LineBoundary(int from, bool end) const
{
    Text* text = mTextComponent.Get();
    // A single line, or a field without a text component, has the ends of the whole text as its
    // boundaries.
    if (!Multiline() || text == nullptr)
    {
        return end ? static_cast<int>(mChars.size()) : 0;
    }
    const TextLayout& layout = text->GetLayout();
    const int line = layout.LineOfCharacter(from);
    if (line < 0 || line >= static_cast<int>(layout.Lines().size()))
    {
        return end ? static_cast<int>(mChars.size()) : 0;
    }
    const TextLine& l = layout.Lines()[static_cast<std::size_t>(line)];
    if (!end)
    {
        return l.first;
    }
    // Before the line's break or wrapping space, except on the last line.
    const bool last = line + 1 == static_cast<int>(layout.Lines().size());
    // For "Hello" and a line break, first 0 and end 6 give 5, so the caret stays on this line and
    // doesn't land at the start of the next. The max keeps the result from falling before the
    // line.
    return last ? l.end : std::max(l.first, l.end - 1);
}

int InputField::VerticalNeighbour(int from, int direction) const
{
    Text* text = mTextComponent.Get();
    if (text == nullptr)
    {
        return from;
    }
    const TextLayout& layout = text->GetLayout();
    const int line = layout.LineOfCharacter(from);
    const int target = line + direction;
    // Up from the first line goes to the start of the text, down from the last line to its end.
    if (line < 0 || target < 0 || target >= static_cast<int>(layout.Lines().size()))
    {
        return direction < 0 ? 0 : static_cast<int>(mChars.size());
    }
    const Vector2 caret = layout.CaretPosition(from);
    const TextLine& l = layout.Lines()[static_cast<std::size_t>(target)];
    // Looks up the character at the caret's x and half the height of the target line. The x is
    // taken afresh on each call, so passing a short line doesn't remember the earlier column.
    return layout.CharacterAt(Vector2(caret.x, (l.top + l.bottom) * 0.5f));
}

int InputField::CharacterAtScreen(const Vector2& screen) const
{
    Text* text = mTextComponent.Get();
    if (text == nullptr || text->GetRectTransform() == nullptr)
    {
        return static_cast<int>(mChars.size());
    }
    const Vector2 local = text->GetRectTransform()->WorldToLocal(screen);
    const Rect rect = text->GetRectTransform()->GetRect();
    // The layout measures from the rectangle's minimum corner, so that corner is subtracted from
    // the local position.
    return text->GetLayout().CharacterAt(local - rect.Min());
}

// ---- Focus ----

void InputField::ActivateInputField()
{
    // Several events can call this for one click. Leaving early while focused keeps mOriginalText
    // and the selection of the running edit.
    if (mFocused || !IsActiveAndEnabled() || !IsInteractable() || mTextComponent.Get() == nullptr)
    {
        return;
    }
    mFocused = true;
    mCanceled = false;
    // Kept so that Escape can bring the text back.
    mOriginalText = mText;
    // The whole text starts out selected, so the first typed character replaces it.
    mAnchor = 0;
    mCaret = static_cast<int>(mChars.size());
    ResetBlink();
    UpdateDisplay();
}

void InputField::DeactivateInputField()
{
    if (!mFocused)
    {
        return;
    }
    // Cleared before any listener runs, so a listener that causes another call here meets the
    // early return.
    mFocused = false;
    if (mCanceled)
    {
        // Escape: the text goes back to what it was when editing began.
        mChars = Utf8::Decode(mOriginalText);
        // The argument is worked out before Changed overwrites mText, so it compares the edited
        // text with the original and stays false when nothing was altered.
        Changed(mText != mOriginalText);
    }
    mAnchor = mCaret;
    mScroll = 0.0f;
    UpdateScroll();
    UpdateDisplay();
    // Fires for cancelled edits as well, then with the restored text.
    mOnEndEdit.Invoke(mText);
}

void InputField::OnSelect(BaseEventData& data)
{
    Selectable::OnSelect(data);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& data)
{
    DeactivateInputField();
    Selectable::OnDeselect(data);
}

void InputField::OnSubmit(BaseEventData& data)
{
    (void)data;
    // Lets a field that is still selected, for instance after Enter ended its edit, be opened
    // again.
    if (!mFocused)
    {
        ActivateInputField();
    }
}

void InputField::OnPointerClick(PointerEventData& data)
{
    if (data.button == PointerButton::Left && !mFocused)
    {
        ActivateInputField();
    }
}

void InputField::OnPointerDown(PointerEventData& data)
{
    // Read before the base call, which may select the field and so give it focus.
    const bool wasFocused = mFocused;
    Selectable::OnPointerDown(data);
    if (data.button != PointerButton::Left || !mFocused)
    {
        return;
    }
    // A click places the caret (Shift extends the selection, a double click selects the word); focusing by
    // keyboard selects the whole text instead.
    const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    const int at = CharacterAtScreen(data.position);
    if (data.clickCount >= 2)
    {
        // In "one two" a double click at index 1 selects 0 to 4, the space after the word
        // included.
        SetSelection(WordBoundary(at, -1), WordBoundary(at, 1));
    }
    else
    {
        // On the click that brings focus, Shift is ignored: the anchor is then the 0 set by
        // ActivateInputField, not a place the user chose.
        MoveCaret(at, shift && wasFocused);
    }
}

void InputField::OnBeginDrag(PointerEventData& data)
{
    (void)data;
}

void InputField::OnDrag(PointerEventData& data)
{
    if (data.button != PointerButton::Left || !mFocused)
    {
        return;
    }
    // The anchor set by OnPointerDown stays put, so dragging stretches the selection from there.
    MoveCaret(CharacterAtScreen(data.position), true);
}

void InputField::OnEndDrag(PointerEventData& data)
{
    (void)data;
}

// ---- Keys ----

bool InputField::KeyFires(KeyRepeat& repeat, bool held)
{
    // Unscaled time keeps held keys repeating while the game's time scale is 0.
    return repeat.Fires(held, Time::Current().UnscaledTime(), KEY_REPEAT_DELAY, KEY_REPEAT_INTERVAL);
}

void InputField::OnUpdateSelected(BaseEventData& data)
{
    if (!mFocused)
    {
        return;
    }
    const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    const bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl) ||
                      Input::GetKey(KeyCode::LeftCommand) || Input::GetKey(KeyCode::RightCommand);
    const bool password = mInputType == InputType::Password;

    if (Input::GetKeyDown(KeyCode::Tab))
    {
        // Editing ends and the event system moves on to the next control.
        DeactivateInputField();
        return;
    }
    // Comes after the Tab branch, so Tab leaves the event unused, while other keys stay with the
    // field.
    data.Use();
    if (Input::GetKeyDown(KeyCode::Escape))
    {
        // Must be set first, because DeactivateInputField reads it to decide whether to restore
        // the text.
        mCanceled = true;
        DeactivateInputField();
        return;
    }

    bool changed = false;
    if (ctrl && Input::GetKeyDown(KeyCode::A))
    {
        SelectAll();
    }
    // Passwords can't be copied or cut, but pasting into them works.
    if (ctrl && Input::GetKeyDown(KeyCode::C) && !password && HasSelection())
    {
        Clipboard::SetText(GetSelectedText());
    }
    if (ctrl && Input::GetKeyDown(KeyCode::X) && !password && !mReadOnly && HasSelection())
    {
        Clipboard::SetText(GetSelectedText());
        DeleteSelection();
        changed = true;
    }
    if (ctrl && Input::GetKeyDown(KeyCode::V) && !mReadOnly)
    {
        for (char32_t c : Utf8::Decode(Clipboard::GetText()))
        {
            // Drops carriage returns and other control characters, tabs included, and line breaks
            // in a single line. A pasted "\r\n" therefore arrives as one break in a multi-line
            // field.
            if (c == U'\r' || (c == U'\n' && !Multiline()) || (c < 0x20 && c != U'\n') || c == 0x7F)
            {
                continue;
            }
            // Insert stands on the left of ||; the other way round, one success would keep the
            // following characters from being inserted.
            changed = Insert(c) || changed;
        }
    }
    if (KeyFires(mLeft, Input::GetKey(KeyCode::LeftArrow)))
    {
        // Without Shift an arrow key collapses the selection to its edge: with anchor 2 and caret
        // 6, left goes to 2 and right to 6.
        if (HasSelection() && !shift)
            MoveCaret(std::min(mAnchor, mCaret), false);
        else
            MoveCaret(ctrl ? WordBoundary(mCaret, -1) : mCaret - 1, shift);
    }
    if (KeyFires(mRight, Input::GetKey(KeyCode::RightArrow)))
    {
        if (HasSelection() && !shift)
            MoveCaret(std::max(mAnchor, mCaret), false);
        else
            MoveCaret(ctrl ? WordBoundary(mCaret, 1) : mCaret + 1, shift);
    }
    if (Multiline() && KeyFires(mUp, Input::GetKey(KeyCode::UpArrow)))
    {
        MoveCaret(VerticalNeighbour(mCaret, -1), shift);
    }
    if (Multiline() && KeyFires(mDown, Input::GetKey(KeyCode::DownArrow)))
    {
        MoveCaret(VerticalNeighbour(mCaret, 1), shift);
    }
    if (Input::GetKeyDown(KeyCode::Home))
    {
        MoveCaret(ctrl ? 0 : LineBoundary(mCaret, false), shift);
    }
    if (Input::GetKeyDown(KeyCode::End))
    {
        MoveCaret(ctrl ? static_cast<int>(mChars.size()) : LineBoundary(mCaret, true), shift);
    }
    if (KeyFires(mDelete, Input::GetKey(KeyCode::Delete)) && !mReadOnly)
    {
        if (HasSelection())
        {
            DeleteSelection();
            changed = true;
        }
        else if (mCaret < static_cast<int>(mChars.size()))
        {
            // Ctrl deletes up to the start of the next word, otherwise one character goes.
            const int to = ctrl ? WordBoundary(mCaret, 1) : mCaret + 1;
            mChars.erase(static_cast<std::size_t>(mCaret), static_cast<std::size_t>(to - mCaret));
            changed = true;
        }
    }

    // Typed text: the window types Backspace as '\b' and Enter as '\n' (repeats included).
    for (char32_t c : Utf8::Decode(Input::InputString()))
    {
        if (c == U'\b')
        {
            if (mReadOnly)
                continue;
            if (HasSelection())
            {
                DeleteSelection();
                changed = true;
            }
            else if (mCaret > 0)
            {
                // Backspace is handled ahead of the Ctrl check further down, so Ctrl can make it
                // delete back to the start of the word.
                const int from = ctrl ? WordBoundary(mCaret, -1) : mCaret - 1;
                mChars.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(mCaret - from));
                mCaret = mAnchor = from;
                changed = true;
            }
            continue;
        }
        if (c == U'\n' || c == U'\r')
        {
            if (mLineType == LineType::MultiLineNewline)
            {
                changed = Insert(U'\n') || changed;
                continue;
            }
            // Reports edits made earlier in this frame first, since mText would otherwise lack
            // them when mOnSubmit passes it on.
            if (changed)
            {
                Changed(true);
                changed = false;
            }
            mOnSubmit.Invoke(mText);
            DeactivateInputField();
            // Characters typed after Enter in the same frame are dropped.
            return;
        }
        // With Ctrl held, letters belong to shortcuts and must not be typed into the text.
        if (c < 0x20 || c == 0x7F || ctrl)
        {
            continue;
        }
        changed = Insert(c) || changed;
    }
    // All edits of one frame lead to a single notification here.
    if (changed)
    {
        mAnchor = std::min(mAnchor, static_cast<int>(mChars.size()));
        mCaret = std::min(mCaret, static_cast<int>(mChars.size()));
        Changed(true);
    }
}

// ---- Caret ----

void InputField::ResetBlink()
{
    mBlinkStart = Time::Current().UnscaledTime();
}

bool InputField::CaretVisible() const
{
    if (!mFocused)
    {
        return false;
    }
    // A rate of zero or less means a steady caret, and the division below never sees it.
    if (mCaretBlinkRate <= 0.0f)
    {
        return true;
    }
    const float period = 1.0f / mCaretBlinkRate;
    const float t = std::fmod(Time::Current().UnscaledTime() - mBlinkStart, period);
    // At 2 blinks per second the period is 0.5 and the caret shows for the first 0.25 seconds.
    // ResetBlink moves the start to now, so the caret is visible right after typing or moving.
    return t < period * 0.5f;
}

void InputField::EnsureCaretGraphic()
{
    Text* text = mTextComponent.Get();
    // Makes one caret per field. LateUpdate calls this each time, so a text component or parent
    // that arrives later still gets one.
    if (mCaretGraphic || text == nullptr || !IsActiveAndEnabled())
    {
        return;
    }
    Transform* parent = text->GetTransform()->GetParent();
    if (parent == nullptr)
    {
        return;
    }
    GameObject* object = parent->GetGameObject()->CreateChild(GetName() + " Caret");
    object->GetTransform()->SetSiblingIndex(text->GetTransform()->GetSiblingIndex());
    RectTransform* rt = object->AddComponent<RectTransform>();
    const RectTransform* textRect = text->GetRectTransform();
    // The same anchors, pivot and size give the caret the text's local coordinates, so text
    // positions can be used for it directly.
    if (textRect != nullptr)
    {
        rt->SetAnchors(textRect->GetAnchorMin(), textRect->GetAnchorMax());
        rt->SetPivot(textRect->GetPivot());
        rt->SetAnchoredPosition(textRect->GetAnchoredPosition());
        rt->SetSizeDelta(textRect->GetSizeDelta());
    }
    mCaretGraphic = object->AddComponent<InputFieldCaret>(this);
}

void InputField::UpdateScroll()
{
    Text* text = mTextComponent.Get();
    RectTransform* textRect = text != nullptr ? text->GetRectTransform() : nullptr;
    RectTransform* area = textRect != nullptr ? textRect->GetParentRect() : nullptr;
    if (textRect == nullptr || area == nullptr)
    {
        return;
    }
    if (mFocused && !Multiline())
    {
        // Keep the caret inside the visible part of a single line that is wider than its area.
        const float width = textRect->GetRect().width;
        const float caretX = text->GetCaretLocalPosition(mCaret).x - textRect->GetRect().x;
        // With width 200 and caretX 250 the scroll becomes 54, which puts the caret at 196, 4
        // units before the right edge.
        if (caretX - mScroll > width - SCROLL_MARGIN)
        {
            mScroll = caretX - width + SCROLL_MARGIN;
        }
        // A caret left of the visible part pulls the scroll back: from scroll 54, caretX 30 gives
        // 26, and the caret shows at 4. The scroll doesn't go below 0.
        if (caretX - mScroll < 0.0f)
        {
            mScroll = std::max(0.0f, caretX - SCROLL_MARGIN);
        }
    }
    Vector2 position = textRect->GetAnchoredPosition();
    const float wanted = -mScroll;
    // The text rectangle is stretched in its area: its anchored x is the scroll alone.
    if (position.x != wanted)
    {
        position.x = wanted;
        textRect->SetAnchoredPosition(position);
    }
    // The caret's rectangle copies the text's after scrolling, so caret and selection move along
    // with the characters.
    if (InputFieldCaret* caret = mCaretGraphic.Get())
    {
        RectTransform* caretRect = caret->GetRectTransform();
        caretRect->SetAnchors(textRect->GetAnchorMin(), textRect->GetAnchorMax());
        caretRect->SetPivot(textRect->GetPivot());
        caretRect->SetSizeDelta(textRect->GetSizeDelta());
        caretRect->SetAnchoredPosition(textRect->GetAnchoredPosition());
    }
}

void InputField::LateUpdate()
{
    EnsureCaretGraphic();
    UpdateScroll();
    const bool shown = CaretVisible();
    // The caret is redrawn when its visibility flips, not in every frame.
    if (shown != mCaretShown)
    {
        mCaretShown = shown;
        if (InputFieldCaret* caret = mCaretGraphic.Get())
        {
            caret->SetVerticesDirty();
        }
    }
}

} // namespace korveld::engine
