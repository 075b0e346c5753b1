#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <vector>

namespace korveld
{
namespace engine
{
class Camera;
class SceneArchive;
class Transform;
} // namespace engine

class IMenuSkier;
class MenuManager;
class WorldTrigger;

/// Manager of the 3D scene behind the menus. It moves the scene's camera smoothly to a location per page when the
/// menu changes pages, switches the clickable world triggers per location, reports their clicks to the menu
/// manager, keeps the camera's aspect in step with the screen, and registers itself with the menu manager from the
/// first frame in which that one is initialised until it is destroyed.
class MenuSceneManager : public engine::Component
{
public:
    /// A camera location and the target of a world trigger (stored numbers).
    enum class EPage : std::int32_t
    {
        None = 0,
        Login = 1,
        Main = 2,
        Player = 3,
        Tracks = 4,
        Challenges = 5,
    };
    /// The camera's place for one page.
    struct CameraConfig
    {
        /// Position and rotation of the camera there.
        engine::Transform* CameraTarget = nullptr;
        EPage MenuPage = EPage::None;
        /// Seconds to move there.
        float TransitionDuration = 1.0f;
        /// The triggers clickable there.
        std::vector<EPage> EnabledTriggers;
        /// Scene-file form (in place: the references bind to this record).
        void Serialize(engine::SceneArchive& archive);
    };
    struct TriggerConfig
    {
        korveld::WorldTrigger* WorldTrigger = nullptr;
        EPage TargetPage = EPage::None;
        void Serialize(engine::SceneArchive& archive);
    };

    /// Seconds of a snap's nominal move.
    static constexpr float MOVE_DURATION = 1.0f;

    KV_COMPONENT_CLONE(MenuSceneManager)
    std::string TypeName() const override { return "MenuSceneManager"; }

    // ---- Set in the scene ----
    engine::Camera* Camera3d = nullptr;
    engine::GameObject* SceneRoot = nullptr;
    /// The camera's object (switched with the scene; Camera3d's object when not set).
    engine::GameObject* CameraObject = nullptr;
    /// The scene's skier model, set by that model when it starts (not stored in scene files; not owned); null
    /// while the scene has none.
    IMenuSkier* Skier = nullptr;
    std::vector<TriggerConfig> Triggers;
    std::vector<CameraConfig> CamLocations;
    EPage InitialPage = EPage::Login;
    EPage FallbackPage = EPage::Main;
    engine::GameObject* NewsTicker = nullptr;
    engine::GameObject* FrameTimer = nullptr;

    /// Starts a smooth camera move to the page's location (FallbackPage's when it has none).
    void TransitionToPage(EPage page);
    /// Puts the camera at the page's location at once (nothing for a page without one).
    void SetPage(EPage page);
    /// Post-processing on the camera exactly when `enablePostProcessing`; the aspect from the settings.
    void SetCameraQuality(bool enablePostProcessing);
    /// Switches the scene's root object and its camera object on or off.
    void EnableMenuScene(bool enable);
    /// Camera at InitialPage and the scene shown (used by the return to the start).
    void EmergencyReset();
    engine::GameObject* GetNewsTickerElement() const { return NewsTicker; }
    engine::GameObject* GetFrameTimer() const { return FrameTimer; }
    /// The click callback of every trigger: hands the page to the menu manager.
    void TriggerCallback(EPage page);

    EPage CurrentPage() const { return mCurrentPage; }
    EPage TargetPage() const { return mTargetPage; }
    bool IsRegistered() const { return mRegistered; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    const CameraConfig* FindConfig(EPage page) const;
    void EnableTriggersOf(const CameraConfig& config);
    void ApplyAspect();

    EPage mCurrentPage = EPage::None;
    EPage mTargetPage = EPage::None;
    float mPositionTimer = 0.0f;
    float mCurrentDuration = MOVE_DURATION;
    engine::Transform* mCamTransform = nullptr;
    int mLastResolutionWidth = 0;
    int mLastResolutionHeight = 0;
    bool mStarted = false;
    bool mRegistered = false;
};

} // namespace korveld
