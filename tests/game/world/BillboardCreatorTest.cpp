/*
 * Runs two authoring tools and reads back what they produce. BillboardCreator photographs a list
 * of objects with the main camera and packs the views into atlas images; TreeCombiner merges a
 * mesh's sub-meshes into one and writes it as OBJ text. The fixture gives both a render scene and
 * a temporary folder, and results are checked through the backend's list of camera renders, the
 * log and the files on disk. The last test checks the OBJ text alone, without a scene.
 */
#include "game/world/BillboardCreator.h"

#include "engine/core/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Transform.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector3;
namespace fs = std::filesystem;

class AuthoringToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart. Tests within one process share the
        // name, so the folder is emptied both before and after each of them.
        folder = fs::temp_directory_path() / ("korveld-vegetation-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode keeps line endings and image bytes as they are. A file that cannot be opened
    // gives an empty string, so callers check the content and not a separate error.
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    engine::test::RenderFixture render;
    fs::path folder;
};

TEST_F(AuthoringToolTest, BillboardCreatorFramesEachObjectAndWritesItsAtlases)
{
    engine::GameObject* cameraObject = render.MakeObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    // A 2 × 4 × 1 m box and a 3 × 6 × 3 m box, side by side in the list; a third object with nothing to render.
    auto small = render.MakeDrawable("small", std::make_shared<engine::Material>());
    small->GetTransform()->SetLocalScale(Vector3(2, 4, 1));
    auto large = render.MakeDrawable("large", std::make_shared<engine::Material>());
    large->GetTransform()->SetLocalScale(Vector3(3, 6, 3));
    engine::GameObject* empty = render.MakeObject("empty");
    auto* creator = render.MakeObject("tool")->AddComponent<BillboardCreator>();
    creator->ObjectsToRender = {small->GetGameObject(), large->GetGameObject(), empty};
    // One cell is 16 × 32 pixels, and the 2 × 2 tiling gives four cells per view, room for the
    // three objects in the list.
    creator->BillboardImageWidth = 16;
    creator->BillboardImageHeight = 32;
    creator->TilingHorizontal = 2;
    creator->TilingVertical = 2;
    creator->RenderTopView = true;
    creator->OutputFolder = folder;
    engine::LogCapture log;
    creator->CreateAtlases();

    EXPECT_TRUE(log.Contains(LogLevel::Info, "object 1 width = 3, height = 6"));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not found collider or renderer on object empty"));
    // Five renders per object: front and side, each with the normals shader too, and the top view.
    const auto& renders = render.Backend().GetCameraRenders();
    // The empty object is rendered as well, so 3 objects × 5 renders make 15. Indices 5 to 9
    // belong to the large object: 5 is its front, 6 the front with normals, 9 its top view.
    ASSERT_EQ(renders.size(), 15u);
    EXPECT_EQ(renders[5].camera.replacementShader, "");
    EXPECT_EQ(renders[6].camera.replacementShader, "Hidden/Normals");
    EXPECT_TRUE(renders[5].camera.orthographic);
    EXPECT_EQ(renders[5].targetWidth, 16);
    EXPECT_EQ(renders[5].targetHeight, 32);
    // The large quad's camera sits in front of it: z = 2 × 0 - 1 (the quad has no depth), at its middle height,
    // its view half the quad's height tall.
    EXPECT_NEAR(renders[5].camera.position.z, -1.0f, 1e-4f);
    EXPECT_NEAR(renders[5].camera.position.y, 0.0f, 1e-4f);
    EXPECT_NEAR(renders[9].camera.position.y, 0.0f, 1e-4f) << "the top view from ground height";
    // Element 5 is the vertical scale of an orthographic projection, one over half the view
    // height: a height of 6 gives 1/3.
    EXPECT_NEAR(renders[5].camera.projection.elements[5], 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(camera->GetAspect(), 1.0f, 1e-5f) << "the last, empty object leaves empty framing";
    EXPECT_FALSE(large->GetGameObject()->IsActiveSelf()) << "every object is put away after its turn";

    // A view's grid is 2 × 16 = 32 pixels wide and 2 × 32 = 64 high. Billboards and normals hold
    // front and side next to each other, so they are 64 wide; the top view has one grid and stays
    // at 32.
    for (const auto& [name, width, height] : {std::tuple{"billboard.png", 64, 64}, std::tuple{"normals.png", 64, 64},
                                              std::tuple{"spritesTop.png", 32, 64}})
    {
        const std::string bytes = Read(folder / name);
        ASSERT_FALSE(bytes.empty()) << name;
        engine::Texture2D atlas(1, 1);
        ASSERT_TRUE(atlas.LoadImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) << name;
        EXPECT_EQ(atlas.GetWidth(), width) << name;
        EXPECT_EQ(atlas.GetHeight(), height) << name;
        // Nothing was drawn on this backend: the billboards stay clear, the normals are opaque blue.
        const engine::Color c = atlas.GetPixel(3, 3);
        // The name is a plain character pointer, so it is wrapped in a string to compare the text
        // and not the addresses.
        if (std::string(name) == "normals.png")
        {
            EXPECT_EQ(c, engine::Color(0.0f, 0.0f, 1.0f, 1.0f));
        }
        else
        {
            EXPECT_EQ(c.a, 0.0f) << name;
        }
    }
}

TEST_F(AuthoringToolTest, TreeCombinerMergesTheSubMeshesAndWritesAnObjFile)
{
    // Four vertices and two triangles that share the edge from 0 to 2, one triangle per sub-mesh,
    // each with its own material.
    auto mesh = std::make_shared<engine::Mesh>("tree");
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    (void)mesh->SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}});
    (void)mesh->SetUVs(0, {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}});
    mesh->SetSubMeshCount(2);
    (void)mesh->SetTriangles({0, 1, 2}, 0);
    (void)mesh->SetTriangles({0, 2, 3}, 1);
    auto trunk = std::make_shared<engine::Material>();
    trunk->SetName("trunk");
    auto crown = std::make_shared<engine::Material>();
    crown->SetName("crown");
    auto* input = render.MakeDrawable("input", trunk, mesh);
    input->SetSharedMaterials({trunk, crown});
    // The offset shows that vertices are written in world space: the mesh's first vertex (0, 0, 0)
    // must appear in the file as "v 10 0 0".
    input->GetTransform()->SetPosition(Vector3(10, 0, 0));
    engine::GameObject* output = render.MakeObject("merged tree");
    // Starts inactive, so that finding it active later proves that Combine switched it on while it
    // switched the input off.
    output->SetActive(false);
    auto* combiner = render.MakeObject("tool")->AddComponent<TreeCombiner>();
    combiner->Input = input->GetGameObject();
    combiner->Output = output;
    combiner->Filename = "trees/spruce.obj";
    combiner->OutputFolder = folder;
    ASSERT_TRUE(combiner->Combine());

    EXPECT_FALSE(input->GetGameObject()->IsActiveSelf());
    EXPECT_TRUE(output->IsActiveSelf());
    const auto* merged = output->GetComponent<engine::MeshFilter>()->GetSharedMesh().get();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetSubMeshCount(), 1);
    // Two sub-meshes of three indices each become one list of six.
    EXPECT_EQ(merged->GetTriangles(0).size(), 6u);
    EXPECT_EQ(output->GetComponent<engine::MeshRenderer>()->GetSharedMaterial(), crown) << "the input's last";
    // The file name is taken relative to Assets inside the output folder. The fixture creates
    // neither Assets nor trees, so Combine has to make both.
    const std::string text = Read(folder / "Assets" / "trees" / "spruce.obj");
    const std::string expectedStart = "g merged tree\nv 10 0 0\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(text.find("\nvn 0 0 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nvt 0.5 0.5\n"), std::string::npos);
    EXPECT_NE(text.find("\n\nusemtl crown\nusemap crown\nf "), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    engine::LogCapture log;
    // A path that climbs, an absolute path and an empty name must each make Combine return false.
    // From Assets, "../outside.obj" would land directly in the output folder, which is where the
    // last check looks.
    for (const char* name : {"../outside.obj", "/tmp/absolute.obj", ""})
    {
        combiner->Filename = name;
        EXPECT_FALSE(combiner->Combine()) << name;
    }
    EXPECT_TRUE(log.Contains(LogLevel::Error, "outside Assets/"));
    EXPECT_FALSE(fs::exists(folder / "outside.obj"));
}

TEST(ObjTextTest, FacesNumberVerticesFromOneForPositionTextureAndNormal)
{
    // This mesh has neither normals nor texture coordinates. Their sections stay empty and leave
    // only blank lines, but each face corner still names all three indices: vertex 0 is written as
    // 1/1/1.
    engine::Mesh mesh("m");
    mesh.SetVertices({{0, 0, 0}, {1.5f, 0, 0}, {0, 2, 0}});
    (void)mesh.SetTriangles({0, 1, 2});
    EXPECT_EQ(TreeCombiner::ObjText("g1", mesh, {"bark"}),
              "g g1\nv 0 0 0\nv 1.5 0 0\nv 0 2 0\n\n\n\nusemtl bark\nusemap bark\nf 1/1/1 2/2/2 3/3/3\n");
}

} // namespace
} // namespace korveld
