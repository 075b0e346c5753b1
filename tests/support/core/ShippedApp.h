#pragma once

#include "engine/async/Task.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/null/HeadlessHost.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korveld::testing
{

/// The application started headless from the first scene the content build ships, over the built bundles of this
/// build (KORVELD_CONTENT_DIR), with a Bullet physics world on the frame loop so the areas' ground answers rays.
/// The user folders are a temporary folder. One instance at a time (process-wide registries).
///
///     ShippedApp app("my-test");
///     ASSERT_TRUE(app.StartToMenu());
///     auto result = app.Run(someTask());
class ShippedApp
{
public:
    /// Seconds of one frame.
    static constexpr double FRAME_SECONDS = 0.02;

    /// Installs the platform in a temporary folder named after `name`, the built content and every scene component.
    explicit ShippedApp(const std::string& name);
    ~ShippedApp();
    ShippedApp(const ShippedApp&) = delete;
    ShippedApp& operator=(const ShippedApp&) = delete;

    /// The content folder of this build: $KORVELD_CONTENT_DIR, else the one the build wrote.
    static std::filesystem::path ContentFolder();

    /// Loads the first scene and steps until the menu manager is initialised and the 3D menu scene registered.
    bool StartToMenu(int maxFrames = 1000);
    /// One frame.
    void Frame() { mHost.Step(FRAME_SECONDS); }
    /// Frames until `done` holds; false after `maxFrames`.
    bool PumpUntil(const std::function<bool()>& done, int maxFrames = 3000);
    /// Starts `task` and pumps until it returns; none after `maxFrames`.
    template <class T> std::optional<T> Run(engine::Task<T> task, int maxFrames = 3000)
    {
        auto out = std::make_shared<std::optional<T>>();
        mHost.GetScheduler().Start(Capture(std::move(task), out));
        PumpUntil([&] { return out->has_value(); }, maxFrames);
        return *out;
    }
    /// The same for a task without a value; false when it did not end.
    bool RunVoid(engine::Task<void> task, int maxFrames = 3000);

    engine::HeadlessHost& Host() { return mHost; }

private:
    template <class T> static engine::Task<void> Capture(engine::Task<T> task, std::shared_ptr<std::optional<T>> out)
    {
        out->emplace(co_await std::move(task));
    }

    std::filesystem::path mRoot;
    engine::HeadlessHost mHost;
    engine::BulletPhysicsWorld mPhysics;
};

} // namespace korveld::testing
