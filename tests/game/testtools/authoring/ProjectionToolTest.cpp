/*
 * Checks two tools that project an image onto ground textures, using a headless scene with real
 * ray casts against mesh colliders. ProjectionTool sends rays from a camera through the grid
 * points of an image quad and paints the ground texture where they land. ProjectionTool2 works the
 * other way round: it takes the texels of each ground collider and asks which of them a proxy
 * reaches through its image quad. The fixture supplies ground, cameras and physics; a test builds
 * its objects, lets them settle so that the colliders can be hit, projects, and then reads log
 * lines and pixels.
 */
#include "game/testtools/authoring/ProjectionTool.h"

#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/core/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/null/HeadlessHost.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/testtools/authoring/ProjectionTool2.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korveld
{
namespace
{

using engine::Color;
using engine::Texture2D;
using engine::Vector2;
using engine::Vector3;

// The half alpha tells texels apart: a painted one becomes opaque, an untouched one stays at 0.5.
const Color GREY(0.5f, 0.5f, 0.5f, 0.5f);
const Color RED(1.0f, 0.0f, 0.0f, 1.0f);

// RGBA32 stores 8 bits per channel, which cannot hold 0.5 exactly. That is why the checks on grey
// allow a difference of 0.01.
std::shared_ptr<Texture2D> Filled(int w, int h, const Color& color)
{
    auto texture = std::make_shared<Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
    texture->Fill(color);
    return texture;
}

/// A mesh of four vertices with texture coordinates, triangles {0, 1, 2} and {2, 1, 3}.
std::shared_ptr<engine::Mesh> Quad(const Vector3 (&corners)[4], const Vector2 (&uvs)[4])
{
    auto mesh = std::make_shared<engine::Mesh>("quad");
    mesh->SetVertices({corners[0], corners[1], corners[2], corners[3]});
    EXPECT_TRUE(mesh->SetUVs(0, {uvs[0], uvs[1], uvs[2], uvs[3]}));
    EXPECT_TRUE(mesh->SetTriangles({0, 1, 2, 2, 1, 3}));
    // Normals follow from the vertices and the winding of the triangles, so this comes after both
    // are set.
    mesh->RecalculateNormals();
    return mesh;
}

void Paint(engine::GameObject& object, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<Texture2D> texture)
{
    object.AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    auto material = std::make_shared<engine::Material>();
    // A null texture leaves the material without a main texture, which is how the tests make a
    // ground that has nothing to paint on.
    if (texture != nullptr)
    {
        material->SetTexture("_MainTex", texture);
    }
    object.AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
}

/// A headless scene with a physics world: a flat ground of 10 x 10 m at y = 0 (texture coordinates 0..1 over x and
/// z from -5 to 5) whose renderer's material holds `ground` as its main texture.
class ProjectionFixture : public ::testing::Test
{
protected:
    // The layer masks are shared by the whole process, so they are reset for each test. The
    // physics world is made current because the ray casts go through the static Physics interface.
    ProjectionFixture()
    {
        engine::LayerMask::Reset();
        scene = &host.GetScenes().CreateScene("projection");
        physics = std::make_unique<engine::BulletPhysicsWorld>();
        physics->BindScenes(host.GetScenes());
        physics->MakeCurrent();
    }
    ~ProjectionFixture() override
    {
        // The objects go while the physics world that holds their colliders still exists. Left to
        // the member order, the world would be destroyed first, as it is declared after the host.
        host.GetScenes().UnloadAllButPersistent();
        physics.reset();
    }

    // The ground is 10 m wide from x0 on, so several can lie side by side. The order of the
    // corners makes its triangles face up, towards the rays.
    engine::MeshCollider* AddGround(const std::string& name, std::shared_ptr<Texture2D> texture, float x0 = -5.0f)
    {
        const float x1 = x0 + 10.0f;
        auto mesh = Quad({{x0, 0, -5}, {x0, 0, 5}, {x1, 0, -5}, {x1, 0, 5}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
        engine::GameObject* object = scene->CreateGameObject(name);
        auto* collider = object->AddComponent<engine::MeshCollider>();
        // Collider and renderer share one mesh, so the texture coordinates of a hit belong to the
        // texture that is painted.
        collider->SetSharedMesh(mesh);
        Paint(*object, mesh, std::move(texture));
        return collider;
    }
    engine::Camera* AddCamera(const Vector3& position, const Vector3& forward, float fieldOfView = 60.0f)
    {
        engine::GameObject* object = scene->CreateGameObject("camera");
        object->GetTransform()->SetPosition(position);
        // The cameras here look down or along x. Forward is at right angles to all of these,
        // whereas the usual up vector would be parallel to the view straight down and leave the
        // rotation undefined.
        object->GetTransform()->SetRotation(engine::Quaternion::LookRotation(forward, Vector3::Forward()));
        auto* camera = object->AddComponent<engine::Camera>();
        camera->SetFieldOfView(fieldOfView);
        return camera;
    }
    /// Empties the scene for the next case.
    void Reset()
    {
        for (engine::GameObject* object : scene->GetRootGameObjects())
        {
            // Destroyed at once and not at the end of a frame, so the next case cannot find a
            // proxy or hit a ground left over from this one.
            engine::DestroyImmediate(object);
        }
    }
    // Call this after the last object is placed and before projecting: it gives new components a
    // frame and then brings the colliders to their transforms, without which rays could miss them.
    void Settle()
    {
        host.StepFrames(1, 0.02);
        engine::Physics::SyncTransforms();
    }

    engine::HeadlessHost host;
    engine::Scene* scene = nullptr;
    std::unique_ptr<engine::BulletPhysicsWorld> physics;
};

class ProjectionToolTest : public ProjectionFixture
{
protected:
    /// The tool with a 5 x 5 m quad at half height under a camera 10 m up: the quad's image covers the ground
    /// from -5 to 5 in x and z, one source pixel per 2.5 m.
    ProjectionTool& MakeTool(std::shared_ptr<Texture2D> source, int vertexCount = 4)
    {
        engine::GameObject* quad = scene->CreateGameObject("quad");
        // The first two corners lie diagonally opposite, unlike those of the ground. The quad is
        // halfway between the camera and the ground, so distances double on the way down: a corner
        // at 2.5 m lands at 5 m.
        auto mesh = Quad({{-2.5f, 5, -2.5f}, {2.5f, 5, 2.5f}, {2.5f, 5, -2.5f}, {-2.5f, 5, 2.5f}},
                         {{0, 0}, {1, 1}, {1, 0}, {0, 1}});
        // Any count other than 4 gives a single triangle, which the tool must refuse as no quad.
        if (vertexCount != 4)
        {
            mesh->SetVertices({{-2.5f, 5, -2.5f}, {2.5f, 5, 2.5f}, {2.5f, 5, -2.5f}});
            (void)mesh->SetTriangles({0, 1, 2});
        }
        Paint(*quad, mesh, std::move(source));
        auto* tool = scene->CreateGameObject("tool")->AddComponent<ProjectionTool>();
        tool->ProjectionQuad = quad;
        tool->Camera = AddCamera({0, 10, 0}, Vector3::Down());
        return *tool;
    }
};

TEST_F(ProjectionToolTest, TheQuadsImageIsPaintedWhereTheCamerasRaysMeetTheGround)
{
    auto ground = Filled(16, 16, GREY);
    AddGround("ground", ground);
    ProjectionTool& tool = MakeTool(Filled(4, 4, RED));
    Settle();
    engine::LogCapture log;
    // Cells run between grid points 0..3 of each axis: the ground from -5 to 2.5 m, texels 0..11.
    EXPECT_EQ(tool.Project(), 9);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "texture width = 4, heigt = 4"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "hitcount = 9"));
    ASSERT_EQ(tool.TouchedTextures().size(), 1u);
    // The very same texture object: the tool paints the ground's texture in place.
    EXPECT_EQ(tool.TouchedTextures()[0], ground);
    // Nearly facing the projector: nearly the full colour.
    const Color inside = ground->GetPixel(5, 5);
    EXPECT_GT(inside.r, 0.95f);
    EXPECT_LT(inside.g, 0.05f);
    EXPECT_EQ(inside.a, 1.0f) << "a painted texel is opaque";
    const Color outside = ground->GetPixel(14, 14);
    EXPECT_NEAR(outside.r, 0.5f, 1e-2f);
    EXPECT_NEAR(outside.a, 0.5f, 1e-2f) << "beyond the last grid point nothing is painted";
}

// Each case takes away one thing the projection needs and must leave both the hit count and the
// ground as they were.
TEST_F(ProjectionToolTest, NothingIsDrawnWithoutTwoGridPointsAnAlphaAQuadOrATargetTexture)
{
    struct Case
    {
        const char* name;
        int width, height;
        Color color;
        int vertexCount;
        bool groundTexture;
        const char* line;
    };
    // A source of w x h pixels has (w - 1) x (h - 1) cells, so a width or height of 1 leaves none:
    // 1 x 4 gives 0 x 3.
    const Case cases[] = {
        {"narrow", 1, 4, RED, 4, true, "hitcount = 0"},
        {"low", 4, 1, RED, 4, true, "hitcount = 0"},
        {"transparent", 4, 4, Color(1, 0, 0, 0), 4, true, "hitcount = 0"},
        {"no quad", 4, 4, RED, 3, true, "Projection Object is not a quad"},
        {"no target", 4, 4, RED, 4, false, "hitcount = 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        auto ground = Filled(16, 16, GREY);
        AddGround("ground", c.groundTexture ? ground : nullptr);
        ProjectionTool& tool = MakeTool(Filled(c.width, c.height, c.color), c.vertexCount);
        Settle();
        engine::LogCapture log;
        EXPECT_EQ(tool.Project(), 0);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, c.line));
        // Checked at a texel that the full projection would paint, where the alpha would have
        // become 1.
        EXPECT_NEAR(ground->GetPixel(5, 5).a, 0.5f, 1e-2f);
    }
}

TEST_F(ProjectionToolTest, SavingStaysInsideTheOutputFolder)
{
    AddGround("ground", Filled(16, 16, GREY));
    ProjectionTool& tool = MakeTool(Filled(4, 4, RED));
    Settle();
    ASSERT_EQ(tool.Project(), 9);
    const auto folder = std::filesystem::temp_directory_path() / "korveld-projection-save";
    // A folder left by an earlier run would spoil the check that refused names create nothing.
    std::filesystem::remove_all(folder);
    tool.OutputFolder = folder;
    engine::LogCapture log;
    // A name that climbs out of the folder and an absolute one are both refused, with one error
    // each and no file written.
    EXPECT_EQ(tool.Save("../outside"), 0);
    EXPECT_EQ(tool.Save("/tmp/outside"), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Subfolders are allowed and created on the way. The texture's index and the extension are
    // added to the name, and the result is the number of files saved.
    EXPECT_EQ(tool.Save("ground/painted"), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "ground/painted0.png"));
    std::filesystem::remove_all(folder);
}

class ProjectionTool2Test : public ProjectionFixture
{
protected:
    /// (Mesh colliders are hit from their front side only: the quad's triangles face the proxy.)
    /// A proxy 30 m west of the ground's centre and 10 m up, looking east; its upright image quad 5 m in front
    /// covers heights 8.3..9 m there, which its rays to the eastern half of the ground pass (x > 0) and its rays to
    /// the western half pass below.
    ProjectionProxy& AddProxy(const Vector3& cameraForward = Vector3::Right())
    {
        // At the image's distance of 5 m, a ray to ground position x has the height 10 - 50 / (x +
        // 30). The texel centres of a 4 x 4 ground lie at -3.75, -1.25, 1.25 and 3.75 m. For x =
        // -1.25 the height is 8.26, just below the image's lower edge at 8.3; for x = 1.25 it is
        // 8.4, which hits. Moving the proxy, the quad or the ground shifts this border.
        engine::GameObject* quad = scene->CreateGameObject("image");
        auto mesh = Quad({{-25, 8.3f, -3}, {-25, 8.3f, 3}, {-25, 9, -3}, {-25, 9, 3}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        quad->AddComponent<engine::MeshCollider>()->SetSharedMesh(mesh);
        Paint(*quad, mesh, Filled(4, 4, RED));
        engine::GameObject* object = scene->CreateGameObject("proxy");
        object->GetTransform()->SetPosition({-30, 10, 0});
        auto* proxy = object->AddComponent<ProjectionProxy>();
        proxy->ProjectionQuad = quad;
        // The camera stands where the proxy does. With 90 degrees of view the ground, about 18
        // degrees below the horizon at its centre, is well inside when it looks east.
        proxy->Camera = AddCamera({-30, 10, 0}, cameraForward, 90.0f);
        return *proxy;
    }
    // The tool is given no proxies: it looks for them in the scene when it projects.
    ProjectionTool2& MakeTool()
    {
        return *scene->CreateGameObject("tool")->AddComponent<ProjectionTool2>();
    }
};

TEST_F(ProjectionTool2Test, ReachedTexelsTakeTheProxysColourAndTheOthersKeepTheirs)
{
    auto* collider = AddGround("ground", Filled(4, 4, GREY));
    AddProxy();
    ProjectionTool2& tool = MakeTool();
    tool.GroundColliders = {collider};
    Settle();
    engine::LogCapture log;
    tool.Project();
    ASSERT_EQ(tool.Results().size(), 1u);
    const auto result = tool.Results()[0];
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "got 16 pixels for 4 x 4 texture."));
    // Two of the four columns are reached, with four texels each.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "changed 8 pixels in target texture, pixelcount = 8"));
    for (int j = 0; j < 4; ++j)
    {
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "texel " << i << ", " << j);
            const Color c = result->GetPixel(i, j);
            // Texture columns run along x, so columns 2 and 3 are the eastern half.
            if (i >= 2)
            {
                EXPECT_EQ(c.a, 1.0f);
                EXPECT_GT(c.r, 0.7f) << "red laid over grey";
                EXPECT_LT(c.g, 0.3f);
            }
            else
            {
                EXPECT_NEAR(c.r, GREY.r, 1e-2f);
                EXPECT_NEAR(c.a, GREY.a, 1e-2f) << "an unreached texel keeps its alpha";
            }
        }
    }
}

// A proxy that is there but adds nothing still lets the projection run and report 0 pixels.
// Missing colliders or proxies end it with an error and no results.
TEST_F(ProjectionTool2Test, ProxiesOutsideTheirViewInactiveOrMissingAddNothing)
{
    struct Case
    {
        const char* name;
        Vector3 cameraForward;
        bool active;
    };
    for (const Case& c : {Case{"looking away", Vector3::Left(), true}, Case{"inactive", Vector3::Right(), false}})
    {
        SCOPED_TRACE(c.name);
        Reset();
        auto* collider = AddGround("ground", Filled(4, 4, GREY));
        // The inactive proxy looks the right way, so only its flag can keep it from painting.
        AddProxy(c.cameraForward).Active = c.active;
        ProjectionTool2& tool = MakeTool();
        tool.GroundColliders = {collider};
        Settle();
        engine::LogCapture log;
        tool.Project();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "changed 0 pixels in target texture, pixelcount = 0"));
    }
    Reset();
    auto* collider = AddGround("ground", Filled(4, 4, GREY));
    ProjectionTool2& tool = MakeTool();
    // No Settle here, since both calls end before a ray is needed.
    engine::LogCapture log;
    tool.Project();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no ground colliders assigned"));
    tool.GroundColliders = {collider};
    tool.Project();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no projection proxys found in scene"));
    EXPECT_TRUE(tool.Results().empty());
}

TEST_F(ProjectionTool2Test, SourceTexturesPairWithCollidersByIndex)
{
    auto* own = AddGround("own texture", Filled(4, 4, GREY));
    // The three grounds start at -5, 20 and 40 m, so none covers another.
    auto* bare = AddGround("bare", nullptr, 20.0f);
    auto* third = AddGround("third", Filled(8, 8, GREY), 40.0f);
    AddProxy();
    ProjectionTool2& tool = MakeTool();
    tool.GroundColliders = {own, bare, third};
    // Entry 0 replaces the first collider's texture, entry 1 gives the bare one a texture, the third uses its own.
    tool.SourceTextures = {Filled(2, 2, GREY), Filled(3, 3, GREY)};
    const auto folder = std::filesystem::temp_directory_path() / "korveld-projection2-save";
    std::filesystem::remove_all(folder);
    tool.OutputFolder = folder;
    tool.SaveAfterProjection = true;
    Settle();
    tool.Project();
    ASSERT_EQ(tool.Results().size(), 3u);
    EXPECT_EQ(tool.Results()[0]->GetWidth(), 2);
    EXPECT_EQ(tool.Results()[1]->GetWidth(), 3);
    EXPECT_EQ(tool.Results()[2]->GetWidth(), 8);
    // The file is named after its collider, not after the texture or the index.
    EXPECT_TRUE(std::filesystem::exists(folder / "bare_projected.png"));

    // Entries beyond the colliders are ignored; a collider with no texture at all is reported and skipped.
    tool.GroundColliders = {bare, own};
    // A null entry falls back to the collider's own texture, which gives "own texture" its width
    // of 4 again and leaves the bare ground with none.
    tool.SourceTextures = {nullptr, nullptr, Filled(5, 5, GREY)};
    tool.SaveAfterProjection = false;
    engine::LogCapture log;
    tool.Project();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "could not get texture for collider bare"));
    ASSERT_EQ(tool.Results().size(), 2u);
    // The skipped collider keeps an empty place in the results, so results and colliders still
    // pair by index; callers must expect null there.
    EXPECT_EQ(tool.Results()[0], nullptr);
    EXPECT_EQ(tool.Results()[1]->GetWidth(), 4);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace korveld
