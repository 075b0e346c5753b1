/*
 * Dresses a skier model in catalogue items chosen through two dropdowns and saves a camera's
 * picture of it as an icon. Start fills the part dropdown, hooks up both listeners and makes the
 * first selection; choosing a part refills the item list and ends by choosing its first item.
 * Dropdown entries are matched to Parts and mItems purely by index, so each list must keep the
 * order of its dropdown. A capture spans the frame: the click renders and starts a task, which
 * waits for the frame's end, renders again, reads the pixels and writes the file.
 */
#include "game/testtools/authoring/SkierItemCaptureTool.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Dropdown.h"
#include "game/model/PlayerItemDB.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/testtools/authoring/ToolOutput.h"

namespace korveld
{

using engine::Log;

// Copies the set-up only. The active camera, item list, last written path and capturing flag keep
// their defaults, so a copy does not appear to be in the middle of a capture; its own Start fills
// in the selection.
SkierItemCaptureTool::SkierItemCaptureTool(const SkierItemCaptureTool& other)
    : engine::Component(other), Parts(other.Parts), Skier(other.Skier), ItemDB(other.ItemDB),
      ItemMaterial(other.ItemMaterial), PPVolume(other.PPVolume), DropdownPart(other.DropdownPart),
      DropdownItems(other.DropdownItems), IconWidth(other.IconWidth), IconHeight(other.IconHeight),
      DataFolder(other.DataFolder), OutputPath(other.OutputPath)
{
}

void SkierItemCaptureTool::RemapReferences(const engine::CloneContext& context)
{
    for (PartData& part : Parts)
    {
        context.Remap(part.Camera);
        for (engine::GameObject*& object : part.SubParts)
        {
            context.Remap(object);
        }
    }
    context.Remap(Skier);
    context.Remap(ItemDB);
    context.Remap(PPVolume);
    context.Remap(DropdownPart);
    context.Remap(DropdownItems);
}

void SkierItemCaptureTool::Start()
{
    HideAll();
    if (DropdownPart != nullptr)
    {
        std::vector<std::string> names;
        for (const PartData& part : Parts)
        {
            names.emplace_back(ToString(part.ItemType));
        }
        DropdownPart->ClearOptions();
        DropdownPart->AddOptions(names);
        // Set without notifying, because the OnPartSelect call at the end of Start makes the first
        // selection, once the skier has been prepared.
        DropdownPart->SetValueWithoutNotify(0);
        DropdownPart->OnValueChanged().AddListener([this](int) { OnPartSelect(); });
    }
    if (DropdownItems != nullptr)
    {
        DropdownItems->OnValueChanged().AddListener([this](int) { OnItemSelect(); });
    }
    if (Skier != nullptr)
    {
        // The model stands still in its default pose.
        Skier->SetSex(PlayerOutfitDefinition::ESex::Male);
        if (SkierSetup* model = Skier->ActiveSetup())
        {
            model->SetAnimate(false);
            model->SetKinematic(true);
        }
    }
    OnPartSelect();
}

// Also drops the active camera, so a capture is refused until a part that has a camera is
// selected.
void SkierItemCaptureTool::HideAll()
{
    for (const PartData& part : Parts)
    {
        if (part.Camera != nullptr)
        {
            part.Camera->GetGameObject()->SetActive(false);
        }
        for (engine::GameObject* object : part.SubParts)
        {
            if (object != nullptr)
            {
                object->SetActive(false);
            }
        }
    }
    mActiveCamera = nullptr;
}

// The index is checked against both the dropdown's options and Parts, as value 0 can stand in a
// dropdown with no entries. The pointer leads into Parts and holds only while that list is
// unchanged.
const SkierItemCaptureTool::PartData* SkierItemCaptureTool::SelectedPart() const
{
    if (DropdownPart == nullptr)
    {
        return nullptr;
    }
    const int index = DropdownPart->GetValue();
    const int count = static_cast<int>(DropdownPart->GetOptions().size());
    return index >= 0 && index < count && index < static_cast<int>(Parts.size())
               ? &Parts[static_cast<std::size_t>(index)]
               : nullptr;
}

// Guards the index as SelectedPart does. An empty item list answers null even though OnPartSelect
// has set the dropdown to 0.
const PlayerItem* SkierItemCaptureTool::SelectedItem() const
{
    if (DropdownItems == nullptr)
    {
        return nullptr;
    }
    const int index = DropdownItems->GetValue();
    const int count = static_cast<int>(DropdownItems->GetOptions().size());
    return index >= 0 && index < count && index < static_cast<int>(mItems.size())
               ? mItems[static_cast<std::size_t>(index)]
               : nullptr;
}

void SkierItemCaptureTool::OnPartSelect()
{
    HideAll();
    const PartData* part = SelectedPart();
    if (part == nullptr)
    {
        return;
    }
    if (part->Camera != nullptr)
    {
        part->Camera->GetGameObject()->SetActive(true);
        mActiveCamera = part->Camera;
    }
    if (PPVolume != nullptr)
    {
        // Set even when null, so the profile of the part selected before does not linger.
        PPVolume->SetProfile(part->PPProfile);
    }
    for (engine::GameObject* object : part->SubParts)
    {
        if (object != nullptr)
        {
            object->SetActive(true);
        }
    }
    // Filled before the dropdown and in the same order, so that entry n of the dropdown is
    // mItems[n] when OnItemSelect looks it up.
    mItems = ItemDB != nullptr ? ItemDB->GetItemsOfType(part->ItemType) : std::vector<const PlayerItem*>{};
    if (DropdownItems != nullptr)
    {
        std::vector<std::string> names;
        for (const PlayerItem* item : mItems)
        {
            names.push_back(item->Name);
        }
        DropdownItems->ClearOptions();
        DropdownItems->AddOptions(names);
        // Silent, so that the first item is put on once, by the call below, and not a second time
        // through the listener.
        DropdownItems->SetValueWithoutNotify(0);
    }
    OnItemSelect();
}

// Every early return leaves the model as it was, so a part without items still shows what the
// skier wore before.
void SkierItemCaptureTool::OnItemSelect()
{
    const PartData* part = SelectedPart();
    const PlayerItem* item = SelectedItem();
    if (part == nullptr || item == nullptr || Skier == nullptr)
    {
        return;
    }
    // Calling an empty std::function would throw, so an unset one is treated like a null answer.
    engine::Material* material = ItemMaterial ? ItemMaterial(*item) : nullptr;
    if (material == nullptr)
    {
        Log::Error("no material for item " + item->Name);
        return;
    }
    Skier->SetPart(part->ItemType, material, engine::Color::White());
}

std::string SkierItemCaptureTool::GetFilename() const
{
    const PartData* part = SelectedPart();
    const PlayerItem* item = SelectedItem();
    if (part == nullptr || item == nullptr)
    {
        return "invalid";
    }
    std::string name = item->Name;
    // Works on a copy, so the catalogue name keeps its spaces: "Red Race Suit" becomes
    // "Red_Race_Suit" in the file name only.
    for (char& c : name)
    {
        if (c == ' ')
        {
            c = '_';
        }
    }
    return std::string(ToString(part->ItemType)) + "_" + name;
}

void SkierItemCaptureTool::OnCaptureClick()
{
    // Cleared first, so an empty path afterwards means that the capture is still waiting or has
    // failed.
    mLastWritten.clear();
    if (mActiveCamera == nullptr)
    {
        Log::Error("no camera for the selected part");
        return;
    }
    mActiveCamera->SetPixelRect(engine::Rect(0.0f, 0.0f, static_cast<float>(IconWidth), static_cast<float>(IconHeight)));
    mActiveCamera->Render();
    // Raised before the task starts, since the task is what lowers it again.
    mCapturing = true;
    StartTask(Capture());
}

engine::Task<void> SkierItemCaptureTool::Capture()
{
    co_await engine::EndOfFrame();
    mCapturing = false;
    Log::Info("capturing icon");
    const engine::Screen& screen = engine::Screen::Get();
    // The icon is read from a rectangle at the origin, so the screen must be at least as large as
    // the icon in both directions.
    if (screen.GetWidth() < IconWidth || screen.GetHeight() < IconHeight)
    {
        Log::Error("Screen too small");
        co_return;
    }
    // Checked again because the selection may have changed during the wait. The file name, too, is
    // taken from the selection as it stands now.
    if (mActiveCamera == nullptr)
    {
        co_return;
    }
    const std::string relative = OutputPath + GetFilename() + ".png";
    engine::Texture2D image(IconWidth, IconHeight, engine::TextureFormat::ARGB32, false);
    // Rendered again right before the read, so that the pixels come from this camera and not from
    // something drawn later in the frame.
    mActiveCamera->Render();
    image.ReadPixels(engine::Rect(0.0f, 0.0f, static_cast<float>(IconWidth), static_cast<float>(IconHeight)), 0, 0);
    image.Apply();
    // Resolved here only for the log line. A refused path needs no branch, as SavePng resolves it
    // again and reports the failure.
    if (const auto path = ToolOutput::Resolve(DataFolder, relative))
    {
        Log::Info("saving to file: " + path.Value().string());
    }
    const auto saved = ToolOutput::SavePng(DataFolder, relative, image);
    if (!saved)
    {
        Log::Error("icon not saved: " + saved.Error());
        co_return;
    }
    mLastWritten = saved.Value();
}

} // namespace korveld
