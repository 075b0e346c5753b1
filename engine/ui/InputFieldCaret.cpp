/*
 * Draws the caret or the selection highlight of a focused input field as plain quads laid over its
 * text. Positions come from the field's caret and anchor and from the text's layout at the time
 * the mesh is populated, so a later change shows only after the next population. A non-empty
 * selection replaces the caret.
 */
#include "engine/ui/InputFieldCaret.h"

#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace korveld::engine
{

InputFieldCaret::InputFieldCaret(InputField* owner) : mOwner(owner)
{
    // Keeps this graphic from taking pointer hits meant for the field.
    SetRaycastTarget(false);
}

void InputFieldCaret::OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context)
{
    (void)context;
    InputField* field = mOwner.Get();
    Text* text = field != nullptr ? field->GetTextComponent() : nullptr;
    if (field == nullptr || text == nullptr || !field->IsFocused())
    {
        return;
    }
    const TextLayout& layout = text->GetLayout();
    const Rect rect = text->GetRectTransform()->GetRect();
    const Vector4 uv(0.0f, 0.0f, 1.0f, 1.0f);
    const int caret = field->GetCaretPosition();
    const int anchor = field->GetSelectionAnchor();
    const auto lineBox = [&layout](int line, float& bottom, float& top)
    {
        if (line >= 0 && line < static_cast<int>(layout.Lines().size()))
        {
            bottom = layout.Lines()[static_cast<std::size_t>(line)].bottom;
            top = layout.Lines()[static_cast<std::size_t>(line)].top;
            return true;
        }
        return false;
    };
    if (caret != anchor)
    {
        const Color32 color = Color32::FromColor(field->GetSelectionColor());
        const int from = std::min(caret, anchor);
        const int to = std::max(caret, anchor);
        for (std::size_t k = 0; k < layout.Lines().size(); ++k)
        {
            const TextLine& line = layout.Lines()[k];
            // Clips the selection to this line. An empty line strictly inside the selection still
            // gets a quad: with selection 2 to 8 and a line where first and end are both 5, a and
            // b are both 5 and the line is kept.
            const int a = std::max(from, line.first);
            const int b = std::min(to, line.end);
            if (a >= b && !(a == b && from < line.first && to > line.end))
            {
                continue;
            }
            const float x0 = layout.CaretPosition(a).x;
            const float x1 = b >= line.end && k + 1 < layout.Lines().size() ? line.left + line.width
                                                                             : layout.CaretPosition(b).x;
            // The width is at least 2 units, which keeps empty lines visible.
            mesh.AddQuad(Rect::MinMaxRect(rect.x + x0, rect.y + line.bottom, rect.x + std::max(x1, x0 + 2.0f),
                                          rect.y + line.top),
                         uv, color);
        }
        return;
    }
    if (!field->CaretVisible())
    {
        return;
    }
    float bottom = 0.0f, top = 0.0f;
    const int line = layout.LineOfCharacter(caret);
    if (!lineBox(line, bottom, top))
    {
        return;
    }
    const float x = layout.CaretPosition(caret).x;
    const float width = std::max(field->GetCaretWidth(), 1.0f);
    // Centred on the caret position: x 10 with width 2 covers 9 to 11.
    mesh.AddQuad(Rect::MinMaxRect(rect.x + x - width * 0.5f, rect.y + bottom, rect.x + x + width * 0.5f, rect.y + top), uv,
                 Color32::FromColor(field->GetCaretColor()));
}

} // namespace korveld::engine
