#pragma once

#include "engine/async/Task.h"
#include "engine/scene/Component.h"
#include "game/model/ModelEnums.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{

namespace engine
{
class Camera;
class GameObject;
class Material;
struct PostProcessProfile;
class PostProcessVolume;
class Dropdown;
} // namespace engine

class PlayerItemDB;
class PlayerItem;
class SkierAppearence;

/// The authoring component that makes the outfit items' icons: it dresses a skier model in one catalogue item at a
/// time, frames it with the camera of the item's outfit part and saves the picture as a PNG named as the game looks
/// the icon up (PlayerItem::IconFilename). Worked through a part dropdown, an item dropdown and a capture button;
/// the content builder drives the same operations off screen.
class SkierItemCaptureTool final : public engine::Component
{
public:
    /// One outfit part that can be captured, set up in the scene.
    struct PartData
    {
        EPlayerItemType ItemType = EPlayerItemType::Dress;
        /// The camera that frames this part.
        engine::Camera* Camera = nullptr;
        /// Post-processing profile of this part's pictures (may be null).
        std::shared_ptr<engine::PostProcessProfile> PPProfile;
        /// Objects shown only while this part is selected (backdrop, lights).
        std::vector<engine::GameObject*> SubParts;
    };

    SkierItemCaptureTool() = default;
    KV_COMPONENT_CLONE(SkierItemCaptureTool)
    std::string TypeName() const override { return "SkierItemCaptureTool"; }
    void RemapReferences(const engine::CloneContext& context) override;

    std::vector<PartData> Parts;
    SkierAppearence* Skier = nullptr;
    PlayerItemDB* ItemDB = nullptr;
    /// The material an item dresses its part in (the scene's way to the item assets); null answers dress nothing.
    std::function<engine::Material*(const PlayerItem&)> ItemMaterial;
    engine::PostProcessVolume* PPVolume = nullptr;
    engine::Dropdown* DropdownPart = nullptr;
    engine::Dropdown* DropdownItems = nullptr;
    /// Size of an icon, pixels.
    int IconWidth = 256;
    int IconHeight = 256;
    /// The application's data folder, which the icons never leave.
    std::filesystem::path DataFolder;
    /// Folder of the icons, relative to DataFolder.
    std::string OutputPath = "Items/Icons/Resources/";

    /// The camera of the selected part, or null.
    engine::Camera* ActiveCamera() const { return mActiveCamera; }
    /// Shows the selected part's camera, profile and sub-parts and lists its items (bound to the part dropdown).
    void OnPartSelect();
    /// Dresses the model's part in the selected item (bound to the item dropdown).
    void OnItemSelect();
    /// Part type name, "_", item name with every space as "_"; "invalid" when a dropdown has no entry.
    std::string GetFilename() const;
    /// Renders the active camera at the icon size and, at the end of the frame, saves the picture.
    void OnCaptureClick();
    /// The file the last capture wrote; empty before one or after a failed one.
    const std::filesystem::path& LastWritten() const { return mLastWritten; }
    /// A capture is waiting for the end of its frame.
    bool IsCapturing() const { return mCapturing; }

    void Start() override;

private:
    SkierItemCaptureTool(const SkierItemCaptureTool& other);

    void HideAll();
    const PartData* SelectedPart() const;
    const PlayerItem* SelectedItem() const;
    engine::Task<void> Capture();

    engine::Camera* mActiveCamera = nullptr;
    std::vector<const PlayerItem*> mItems;
    std::filesystem::path mLastWritten;
    bool mCapturing = false;
};

} // namespace korveld
