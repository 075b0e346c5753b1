/*
 * Fills prefabricated layouts with content at run time. One template swaps whole objects into
 * containers chosen by id, another sets a single picture, and the third manages four entries of
 * picture, text and colour. Missing references and unknown ids or numbers are skipped quietly, so
 * a layout may leave parts out. The remap methods redirect the stored pointers when a layout is
 * cloned.
 */
#include "game/world/RtCompositeTemplate.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace korveld
{

void RtCompositeTemplate::Set(std::int32_t id, engine::GameObject* item)
{
    const auto at = std::find(Ids.begin(), Ids.end(), id);
    // Checked before anything is destroyed, so an unknown id or a null item leaves the old content
    // in place.
    if (at == Ids.end() || item == nullptr)
    {
        return;
    }
    const auto index = static_cast<std::size_t>(at - Ids.begin());
    if (index >= Roots.size() || Roots[index] == nullptr)
    {
        return;
    }
    engine::Transform* container = Roots[index];
    // The loop ends because each destroyed child leaves the container at once; a delayed destroy
    // would never bring the count down. The item must not already sit in this container, or it
    // would be destroyed before being attached.
    while (container->ChildCount() > 0)
    {
        engine::DestroyImmediate(container->GetChild(container->ChildCount() - 1)->GetGameObject());
    }
    item->GetTransform()->SetParent(container, false);
}

void RtCompositeTemplate::RemapReferences(const engine::CloneContext& context)
{
    for (engine::Transform*& root : Roots)
    {
        context.Remap(root);
    }
}

void RtItemTemplate::SetImage(const std::shared_ptr<engine::Texture2D>& texture)
{
    if (Image == nullptr)
    {
        return;
    }
    // The cell's own copy: cells of one layout show different pictures.
    Image->GetMaterial()->SetMainTexture(texture);
}

void RtItemTemplate::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Image);
    context.Remap(Text);
}

void RtQuadTemplate::SetEntry(int nr, const std::shared_ptr<engine::Texture2D>& picture, const std::string& text,
                              const engine::Color& colour)
{
    // Four is the number of stored texts and colours; the Image and Text lists come from the
    // layout and may be shorter, hence their own size checks.
    if (nr < 0 || nr >= 4)
    {
        return;
    }
    const auto i = static_cast<std::size_t>(nr);
    if (i < Image.size() && Image[i] != nullptr)
    {
        Image[i]->SetEnabled(picture != nullptr);
        if (picture != nullptr)
        {
            Image[i]->GetMaterial()->SetMainTexture(picture);
            // Keep the picture's aspect ratio: the cell's height follows its width.
            engine::Transform* cell = Image[i]->GetTransform();
            const engine::Vector3 scale = cell->GetLocalScale();
            // A picture 200 wide and 100 high gives 0.5, so a cell with x scale 2 gets y scale 1.
            // Deriving y from x keeps repeated calls from adding up.
            const float aspect = static_cast<float>(picture->GetHeight()) / static_cast<float>(picture->GetWidth());
            cell->SetLocalScale(engine::Vector3(scale.x, scale.x * aspect, scale.z));
        }
    }
    if (i < Text.size() && Text[i] != nullptr)
    {
        // This just shows or hides the object; the string itself is kept in mTexts for EntryText
        // to hand out.
        Text[i]->SetActive(!text.empty());
    }
    mTexts[i] = text;
    mColours[i] = colour;
    // The colour tints the image when there is no text; otherwise it is merely stored for
    // EntryColour.
    if (text.empty() && i < Image.size() && Image[i] != nullptr)
    {
        Image[i]->GetMaterial()->SetMainColor(colour);
    }
}

const std::string& RtQuadTemplate::EntryText(int nr) const
{
    // Static, so the returned reference stays valid after the call for a number outside 0 to 3.
    static const std::string none;
    return nr >= 0 && nr < 4 ? mTexts[static_cast<std::size_t>(nr)] : none;
}

engine::Color RtQuadTemplate::EntryColour(int nr) const
{
    return nr >= 0 && nr < 4 ? mColours[static_cast<std::size_t>(nr)] : engine::Color::White();
}

void RtQuadTemplate::RemapReferences(const engine::CloneContext& context)
{
    // Bound by reference so that the list's own pointers are rewritten, not copies of them.
    for (auto*& text : Text)
    {
        context.Remap(text);
    }
    for (auto*& image : Image)
    {
        context.Remap(image);
    }
}

} // namespace korveld
