/*
 * Checks what the render system sends to the backend in a frame: which cameras render and in what
 * order, which renderers and sub-meshes become draws, and what environment goes with them. Tests
 * build cameras and drawables in a scene, step the host, and read the backend's records. Those
 * records pile up over steps, so a test that compares several steps either clears them in between
 * or counts across all of them. Listeners and draw sources are registered by reference and have to
 * be removed before they go out of scope.
 */
#include "engine/render/RenderSystem.h"

#include "RenderTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/IDrawSource.h"
#include "engine/render/Light.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

class RenderSystemTest : public ::testing::Test, public test::RenderFixture
{
protected:
    /// A camera at z = -10 looking along +z at the origin.
    Camera* MakeCamera(const std::string& name, float depth = 0.0f)
    {
        GameObject* object = MakeObject(name);
        object->GetTransform()->SetPosition({0, 0, -10});
        Camera* camera = object->AddComponent<Camera>();
        camera->SetDepth(depth);
        return camera;
    }
    // The name is what identifies a draw later, because the backend records it with each draw.
    std::shared_ptr<Material> MakeMaterial(const std::string& name, int queue = Material::DEFAULT_RENDER_QUEUE)
    {
        auto material = std::make_shared<Material>();
        material->SetName(name);
        material->SetRenderQueue(queue);
        return material;
    }
    // Returns the names in recorded order, so comparing the result checks both the selection and
    // the sorting.
    std::vector<std::string> MaterialsDrawnBy(const std::string& cameraName)
    {
        std::vector<std::string> names;
        for (const auto& draw : Backend().GetDrawsOfCamera(cameraName))
        {
            names.push_back(draw.materialName);
        }
        return names;
    }
};

TEST_F(RenderSystemTest, CamerasRenderInDepthOrderWithTiesInCreationOrder)
{
    MakeCamera("late", 2.0f);
    MakeCamera("first", -1.0f);
    MakeCamera("tie a", 0.0f);
    MakeCamera("tie b", 0.0f);
    // Its depth is the lowest, so it would head the list if disabled cameras were rendered.
    Camera* off = MakeCamera("disabled", -5.0f);
    off->SetEnabled(false);

    host.Step(0.02);

    EXPECT_EQ(Backend().GetCameraOrder(), (std::vector<std::string>{"first", "tie a", "tie b", "late"}));
}

TEST_F(RenderSystemTest, RenderersTooSmallOnScreenForTheQualityAreSkipped)
{
    // The size threshold is in pixels, so the expected results depend on this height of 720.
    Screen& screen = RenderSystem::Get().GetScreen();
    screen.SetSize(1280, 720);
    MakeCamera("main");
    // A unit quad (diameter about 1.4 m) at 10 m covers about 88 pixels of 720; at 910 m just under one.
    MakeDrawable("near", MakeMaterial("near"));
    MakeDrawable("far", MakeMaterial("far"))->GetTransform()->SetPosition({0, 0, 900});
    struct SizeCase
    {
        float minimum;
        std::vector<std::string> drawn;
    };
    // The far quad covers about 88 * 10 / 910 = 0.97 pixels, so a minimum of 1 drops it. A minimum
    // of 100 drops the near one too, and 0 drops nothing.
    const SizeCase cases[] = {
        {0.0f, {"near", "far"}},
        {1.0f, {"near"}},
        {100.0f, {}},
    };
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(c.minimum);
        // The limit is read at render time, so a change applies from the next step without
        // rebuilding anything.
        RenderSystem::Get().GetQualitySettings().SetMinimumScreenSize(c.minimum);
        Backend().ClearRecords();
        host.Step(0.02);
        EXPECT_EQ(MaterialsDrawnBy("main"), c.drawn);
    }
}

TEST_F(RenderSystemTest, DrawSourcesAreAskedForEveryCameraRenderWithItsView)
{
    struct Source final : IDrawSource
    {
        // The draw calls carry raw pointers, so the source owns the mesh and material beyond the
        // return of CollectDraws().
        std::shared_ptr<Mesh> mesh = test::MakeQuad();
        std::shared_ptr<Material> material = std::make_shared<Material>();
        std::vector<std::string> cameras;
        void CollectDraws(const CameraView& view, std::vector<DrawCall>& draws) override
        {
            // Logging the camera on each call shows both how often the source is asked and in what
            // order.
            cameras.push_back(view.camera->GetName());
            EXPECT_EQ(view.pixelHeight, view.camera->GetPixelHeight());
            DrawCall draw;
            draw.mesh = mesh.get();
            draw.material = material.get();
            draws.push_back(draw);
        }
    } source;
    source.material->SetName("from the source");
    MakeCamera("a", 0.0f);
    MakeCamera("b", 1.0f);
    RenderSystem::Get().AddDrawSource(source);
    RenderSystem::Get().AddDrawSource(source); // once only
    host.Step(0.02);
    // The source is a local object known to the system by reference, so it must be removed before
    // the test ends. The step after it also shows that a removed source is no longer asked.
    RenderSystem::Get().RemoveDrawSource(source);
    host.Step(0.02);
    // Two names, not four: the second registration had no effect, and the step after removal added
    // none.
    EXPECT_EQ(source.cameras, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(Backend().GetDrawsOfCamera("a").size(), 1u);
    EXPECT_EQ(Backend().GetDrawsOfCamera("a")[0].meshId, source.mesh->GetInstanceId());
}

TEST_F(RenderSystemTest, OnlyRunningRenderersOnVisibleLayersInsideTheViewAreDrawn)
{
    Camera* camera = MakeCamera("main");
    // The mask has each bit set except bit 5, so layer 5 alone is hidden from this camera.
    camera->SetCullingMask(~(1 << 5));
    MakeDrawable("visible", MakeMaterial("visible"));
    MakeDrawable("hidden layer", MakeMaterial("hidden layer"))->GetGameObject()->SetLayer(5);
    MakeDrawable("disabled", MakeMaterial("disabled"))->SetEnabled(false);
    MakeDrawable("inactive", MakeMaterial("inactive"))->GetGameObject()->SetActive(false);
    // The camera stands at z = -10 and looks along +z, so z = -50 is behind it.
    MakeDrawable("behind", MakeMaterial("behind"))->GetTransform()->SetPosition({0, 0, -50});
    MakeDrawable("no material", nullptr);

    host.Step(0.02);

    EXPECT_EQ(MaterialsDrawnBy("main"), (std::vector<std::string>{"visible"}));
}

TEST_F(RenderSystemTest, DrawsAreOrderedByRenderQueueThenByCreation)
{
    MakeCamera("main");
    // The creation order differs from the queue order on purpose: sky (1000) has to move ahead and
    // glass to the end, while ground and tree share the default queue and keep their creation
    // order.
    MakeDrawable("glass", MakeMaterial("glass", Material::TRANSPARENT_RENDER_QUEUE));
    MakeDrawable("ground", MakeMaterial("ground"));
    MakeDrawable("sky", MakeMaterial("sky", 1000));
    MakeDrawable("tree", MakeMaterial("tree"));

    host.Step(0.02);

    EXPECT_EQ(MaterialsDrawnBy("main"), (std::vector<std::string>{"sky", "ground", "tree", "glass"}));
}

TEST_F(RenderSystemTest, EachSubMeshWithAMaterialIsOneDrawCarryingTheLightmapSettings)
{
    MakeCamera("main");
    auto mesh = test::MakeQuad();
    mesh->SetSubMeshCount(2);
    ASSERT_TRUE(mesh->SetTriangles({0, 1, 2}, 1));
    MeshRenderer* renderer = MakeDrawable("parts", nullptr, mesh);
    // Materials are paired with sub-meshes by index. The mesh has two sub-meshes, so the third
    // material has nothing to draw, and the result is 2 draws rather than 3.
    renderer->SetSharedMaterials({MakeMaterial("a"), MakeMaterial("b"), MakeMaterial("extra slot")});
    renderer->SetLightmapIndex(3);

    host.Step(0.02);

    const auto draws = Backend().GetDrawsOfCamera("main");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].subMesh, 0);
    EXPECT_EQ(draws[1].subMesh, 1);
    EXPECT_EQ(draws[1].materialName, "b");
    EXPECT_EQ(draws[1].lightmapIndex, 3);
}

TEST_F(RenderSystemTest, MeshesUploadOnceUntilTheyChange)
{
    MakeCamera("main");
    auto mesh = test::MakeQuad();
    MakeDrawable("quad", MakeMaterial("m"), mesh);

    host.StepFrames(3, 0.02);
    // Three frames draw the same unchanged mesh, yet it is uploaded in the first one alone.
    EXPECT_EQ(Backend().GetMeshUploadCount(mesh->GetInstanceId()), 1);

    // Recalculating moves the mesh's change counter, so the next step uploads it again: 1 + 1 = 2.
    mesh->RecalculateNormals();
    host.Step(0.02);
    EXPECT_EQ(Backend().GetMeshUploadCount(mesh->GetInstanceId()), 2);
}

/// Listener that logs its callbacks and, like a dynamic-resolution component, renders into a
/// smaller texture and copies it to the real output in its image pass.
struct Redirect : ICameraListener
{
    // Not owned, and written through without a check, so it must be set before the camera renders.
    std::vector<std::string>* log;
    std::shared_ptr<RenderTexture> lowRes = std::make_shared<RenderTexture>(64, 36, 24);

    void OnPreCull(Camera& camera) override
    {
        log->push_back("pre-cull");
        // Swapping here is early enough for the same render to go into the small texture.
        camera.SetTargetTexture(lowRes);
    }
    void OnPostRender(Camera& camera) override
    {
        log->push_back("post-render");
        // The target is put back before the image pass runs, so that pass gets the screen (null)
        // as its destination.
        camera.SetTargetTexture(nullptr);
    }
    bool HasImagePass() const override { return true; }
    void OnRenderImage(Camera& camera, RenderTexture* source, RenderTexture* destination) override
    {
        (void)camera;
        log->push_back(std::string("image ") + (source == lowRes.get() ? "low-res" : "?") + " -> " +
                       (destination == nullptr ? "screen" : "texture"));
        // This is the single blit the test finds, so the pass itself has to carry the picture to
        // the output.
        Graphics::Blit(source, destination);
    }
};

TEST_F(RenderSystemTest, ListenersRunAroundTheRenderAndImagePassesWriteTheOutput)
{
    Camera* camera = MakeCamera("main");
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    std::vector<std::string> log;
    Redirect redirect;
    redirect.log = &log;
    camera->AddListener(redirect);

    host.Step(0.02);

    EXPECT_EQ(log, (std::vector<std::string>{"pre-cull", "post-render", "image low-res -> screen"}));
    const auto& renders = Backend().GetCameraRenders();
    ASSERT_EQ(renders.size(), 1u);
    // The record holds the target used during the render, although the camera's own target is null
    // again by now.
    EXPECT_EQ(renders[0].targetId, redirect.lowRes->GetInstanceId());
    EXPECT_EQ(renders[0].targetWidth, 64);
    ASSERT_EQ(Backend().GetBlits().size(), 1u);
    // A destination id of 0 is how the backend records the screen.
    EXPECT_EQ(Backend().GetBlits()[0].destinationId, 0u);
    // The listener is a local object and is destroyed before the fixture's camera, so it must not
    // stay registered.
    camera->RemoveListener(redirect);
}

TEST_F(RenderSystemTest, RenderingIntoATextureAndReadingItBackGivesABlankImageOfThatSize)
{
    Camera* camera = MakeCamera("offscreen");
    // Disabled, so that only the explicit render calls below produce renders.
    camera->SetEnabled(false);
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Color(0, 0, 0, 0));
    auto target = std::make_shared<RenderTexture>(16, 8, 32);
    camera->SetTargetTexture(target);
    MakeDrawable("canvas", MakeMaterial("ui"));

    camera->Render();
    // ReadPixels() takes its pixels from the active texture, so this has to come first.
    RenderTexture::SetActive(target.get());
    Texture2D image(16, 8);
    // Filling with white first means a clear pixel can come only from the read-back, not from the
    // image's initial content.
    image.Fill(Color::White());
    image.ReadPixels(Rect(0, 0, 16, 8), 0, 0);
    // The active texture is static state, so it is unset before the local target goes away.
    RenderTexture::SetActive(nullptr);

    // The far corner of a 16 x 8 image, which shows that the whole rectangle was copied and not
    // just its start.
    EXPECT_EQ(image.GetPixel(15, 7), Color::Clear());
    EXPECT_EQ(Backend().GetDrawsOfCamera("offscreen").size(), 1u);

    // A replacement shader holds for that one render only.
    camera->RenderWithShader("Hidden/Normals");
    camera->Render();
    // Render 0 is the plain one above, 1 has the replacement shader and 2 is plain again.
    ASSERT_EQ(Backend().GetCameraRenders().size(), 3u);
    EXPECT_EQ(Backend().GetCameraRenders()[1].camera.replacementShader, "Hidden/Normals");
    EXPECT_TRUE(Backend().GetCameraRenders()[2].camera.replacementShader.empty());
    Backend().ClearRecords();
    // A disabled camera renders only when asked.
    host.Step(0.02);
    EXPECT_TRUE(Backend().GetCameraRenders().empty());
}

TEST_F(RenderSystemTest, EnvironmentCarriesSettingsLightsAndThePostProcessingOfTheCamera)
{
    Camera* camera = MakeCamera("main");
    auto* layer = camera->GetGameObject()->AddComponent<PostProcessLayer>();
    layer->SetAntialiasingMode(AntialiasingMode::FastApproximateAntialiasing);
    auto profile = std::make_shared<PostProcessProfile>();
    profile->depthOfField.enabled = true;
    profile->depthOfField.focusDistance = 7.0f;
    // The profile sits on a separate object; the layer on the camera is what brings its values
    // into that camera's environment.
    MakeObject("volume")->AddComponent<PostProcessVolume>()->SetProfile(profile);
    Light* sun = MakeObject("sun")->AddComponent<Light>();
    sun->SetColor(Color::Yellow());
    RenderSettings::Get().fog = true;
    RenderSettings::Get().fogMode = FogMode::Linear;

    host.Step(0.02);
    // The second step runs without the layer, so record 0 shows post-processing on and record 1
    // shows it off.
    layer->SetEnabled(false);
    host.Step(0.02);

    const auto& renders = Backend().GetCameraRenders();
    ASSERT_EQ(renders.size(), 2u);
    const RenderEnvironment& on = renders[0].environment;
    EXPECT_TRUE(on.settings->fog);
    ASSERT_EQ(on.lights.size(), 1u);
    EXPECT_EQ(on.lights[0].color, Color::Yellow());
    EXPECT_TRUE(on.postProcess.enabled);
    EXPECT_EQ(on.postProcess.antialiasing, AntialiasingMode::FastApproximateAntialiasing);
    EXPECT_FLOAT_EQ(on.postProcess.depthOfField.focusDistance, 7.0f);
    EXPECT_FALSE(renders[1].environment.postProcess.enabled);
}

TEST_F(RenderSystemTest, APostProcessingLayerChoosesWhetherItsCameraIsMultisampled)
{
    Camera* plain = MakeCamera("plain");
    Camera* layered = MakeCamera("layered");
    auto* layer = layered->GetGameObject()->AddComponent<PostProcessLayer>();
    // Multisampling is expected when the layer runs with a mode other than None. A disabled layer
    // turns it off as well, whatever its mode says.
    const struct
    {
        bool running;
        AntialiasingMode mode;
        bool multisample;
    } cases[] = {{true, AntialiasingMode::FastApproximateAntialiasing, true},
                 {true, AntialiasingMode::TemporalAntialiasing, true},
                 {true, AntialiasingMode::None, false},
                 {false, AntialiasingMode::FastApproximateAntialiasing, false}};
    for (const auto& c : cases)
    {
        layer->SetEnabled(c.running);
        layer->SetAntialiasingMode(c.mode);
        Backend().ClearRecords();
        host.Step(0.02);
        const auto& renders = Backend().GetCameraRenders();
        ASSERT_EQ(renders.size(), 2u);
        for (const auto& render : renders)
        {
            // The camera without a layer is expected to be multisampled in each case, so one
            // camera's layer must not affect another.
            const bool expected = render.camera.cameraId == plain->GetInstanceId() || c.multisample;
            EXPECT_EQ(render.environment.postProcess.multisample, expected)
                << render.camera.cameraName << " mode " << static_cast<int>(c.mode) << " running " << c.running;
        }
    }
}

TEST_F(RenderSystemTest, DestroyedCamerasAndRenderersLeaveTheRegistries)
{
    Camera* camera = MakeCamera("main");
    MeshRenderer* renderer = MakeDrawable("quad", MakeMaterial("m"));
    host.Step(0.02);
    ASSERT_EQ(RenderSystem::Get().GetRenderers().size(), 1u);

    host.GetScenes().DestroyImmediate(renderer->GetGameObject());
    host.GetScenes().DestroyImmediate(camera->GetGameObject());
    // Checked before the next step: destroying an object takes its components out of the
    // registries at once, not at the end of a frame.
    EXPECT_TRUE(RenderSystem::Get().GetRenderers().empty());
    EXPECT_TRUE(RenderSystem::Get().GetCameras().empty());
    host.Step(0.02);
    // Still the one render from the first step, since no camera is left to add another.
    EXPECT_EQ(Backend().GetCameraRenders().size(), 1u);
}

} // namespace
} // namespace korveld::engine
