/*
 * Renders small scenes and compares the pixels read back with colours worked out by hand. A test
 * fills draw calls, lights and settings, calls Render and looks up the pixel that a world point
 * projects to; draw statistics show how draws were sorted and joined. The suite shares one GL
 * context, so settings made on the renderer outlive a test and are put back by the test that
 * changes them. The target, camera and render settings are built anew for each test.
 */
#include "engine/gl/GlRenderBackend.h"

#include "tests/engine/gl/GlTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

using namespace korveld::engine;
using namespace korveld::engine::gltest;

namespace
{

// The size of the target and, as 160 / 120, the camera's aspect. With a 60 degree vertical view
// from 10 m away, the plane z = 0 is about 11.5 m high, so one metre covers a little over 10
// pixels.
constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

/// One off-screen GL context for the whole suite (only one window may exist).
class GlRenderBackendTest : public ::testing::Test
{
protected:
    // Ownership passes to the raw static pointer and TearDownTestSuite deletes it, so the context
    // ends with the suite and not during the destruction of statics at exit.
    static void SetUpTestSuite() { sGl = OpenOffscreen().release(); }
    static void TearDownTestSuite()
    {
        delete sGl;
        sGl = nullptr;
    }

    void SetUp() override
    {
        // The object exists even when no context could be made and then carries the reason.
        // Skipping in SetUp also keeps the test body from running, so the tests can use Gl()
        // without a check of their own.
        if (!*sGl)
        {
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << sGl->error;
        }
        mTarget = std::make_unique<RenderTexture>(WIDTH, HEIGHT, 24);
        // Unless a test changes it, a surface that gets no sun shows 0.2 of its own colour; many
        // expected values below build on this.
        mSettings.ambientLight = Color(0.2f, 0.2f, 0.2f, 1.0f);
        mSettings.ambientIntensity = 1.0f;
        // The environment refers to the settings by pointer, so a change to mSettings takes effect
        // at the next Render without being handed over again.
        mEnvironment.settings = &mSettings;
        mCamera =
            MakeCamera({0, 0, -10}, Quaternion::Identity(), 60.0f, static_cast<float>(WIDTH) / HEIGHT, mTarget.get());
    }

    GlRenderBackend& Gl() { return *sGl->renderer; }

    void Render(std::span<const DrawCall> draws, std::span<const InstancedDrawCall> instanced = {})
    {
        Gl().RenderCamera(mCamera, draws, instanced, mEnvironment);
    }

    // Gives the whole target as one list, row by row from the bottom: pixel (x, y) is at y * WIDTH
    // + x, and the last row is the top of the picture.
    std::vector<Color> Pixels() { return Gl().ReadPixels(mTarget.get(), 0, 0, WIDTH, HEIGHT); }

    /// The pixel the world point lands on.
    std::pair<int, int> Project(const Vector3& point) const
    {
        // After the divide by w the view spans -1 to 1 on both axes, which the next lines stretch
        // to pixels: a point on the camera's axis has x = 0 and lands on (0 * 0.5 + 0.5) * 160 =
        // 80.
        const Vector4 clip = mCamera.projection * (mCamera.worldToCamera * Vector4(point.x, point.y, point.z, 1.0f));
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * WIDTH;
        const float y = (clip.y / clip.w * 0.5f + 0.5f) * HEIGHT;
        return {static_cast<int>(x), static_cast<int>(y)};
    }

    // The point must lie inside the camera's view; the index is not checked, and a point beyond
    // the edge would fall outside the list or in another row.
    Color At(const std::vector<Color>& pixels, const Vector3& point) const
    {
        const auto [x, y] = Project(point);
        return pixels[static_cast<size_t>(y * WIDTH + x)];
    }

    // Alpha is left out of the comparison. The default tolerance of 0.02 is about five steps of an
    // 8-bit channel.
    static void ExpectColor(const Color& actual, const Color& expected, float tolerance = 0.02f)
    {
        EXPECT_NEAR(actual.r, expected.r, tolerance);
        EXPECT_NEAR(actual.g, expected.g, tolerance);
        EXPECT_NEAR(actual.b, expected.b, tolerance);
    }

    static OffscreenGl* sGl;
    std::unique_ptr<RenderTexture> mTarget;
    RenderSettings mSettings;
    RenderEnvironment mEnvironment;
    CameraRenderInfo mCamera;
};

OffscreenGl* GlRenderBackendTest::sGl = nullptr;

// Being unlit, it shows its colour whatever the sun and ambient light are, which suits tests that
// need a known value.
Material UnlitColor(const Color& color)
{
    Material material("Unlit/Color");
    material.SetMainColor(color);
    return material;
}

} // namespace

TEST_F(GlRenderBackendTest, ColouredMeshesFromAFixedCameraReachThePicture)
{
    const auto redQuad = MakeQuad(2, 2, Color::White());
    const auto greenQuad = MakeQuad(2, 2, Color(0, 1, 0, 1));
    const auto blueQuad = MakeQuad(3, 3, Color::White());
    const auto whiteQuad = MakeQuad(1, 1, Color::White());
    const Material red = UnlitColor(Color(1, 0, 0, 1));
    // No main colour is set here: the green comes from the mesh's own vertices, through the shader
    // name's vertex colour feature.
    const Material vertexColored("Custom/VertexColor Unlit");
    const Material blue = UnlitColor(Color(0, 0, 1, 1));
    const Material white = UnlitColor(Color::White());
    // The white quad is drawn before the blue one behind it: depth testing must keep it in front.
    const DrawCall draws[] = {
        MakeDraw(*redQuad, red, Matrix4x4::Translate({-3, 0, 0})),
        MakeDraw(*greenQuad, vertexColored, Matrix4x4::Translate({3, 0, 0})),
        MakeDraw(*whiteQuad, white, Matrix4x4::Translate({0, 0, 0})),
        MakeDraw(*blueQuad, blue, Matrix4x4::Translate({0, 0, 3})),
    };
    Render(draws);
    // The four draws differ in mesh and material, so none of them may be joined with another.
    EXPECT_EQ(Gl().LastDrawCount(), 4);
    const auto pixels = Pixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(WIDTH * HEIGHT));

    ExpectColor(At(pixels, {-3, 0, 0}), Color(1, 0, 0, 1));
    ExpectColor(At(pixels, {3, 0, 0}), Color(0, 1, 0, 1));
    ExpectColor(At(pixels, {0, 0, 0}), Color::White());
    // The blue quad reaches 1.5 m up, so at 1.2 m it shows above the white one, which covers only
    // its middle.
    ExpectColor(At(pixels, {0, 1.2f, 3}), Color(0, 0, 1, 1));
    ExpectColor(pixels[0], mCamera.backgroundColor);
    ExpectColor(pixels.back(), mCamera.backgroundColor);

    // Colours are rounded to 8-bit steps so that tiny float differences do not count as new ones.
    // Red, green, blue, white and the background make the five expected.
    std::set<std::tuple<int, int, int>> distinct;
    for (const Color& c : pixels)
    {
        distinct.insert({static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                         static_cast<int>(c.b * 255 + 0.5f)});
    }
    EXPECT_GE(distinct.size(), 5u) << "the picture is blank or lost its meshes";

    const auto path = ArtifactDir() / "gl_coloured_meshes.png";
    EXPECT_EQ(WritePng(path, pixels, WIDTH, HEIGHT), "");
    EXPECT_GT(std::filesystem::file_size(path), 100u);
}

TEST_F(GlRenderBackendTest, LightAndFogShadeALitSurface)
{
    const auto quad = MakeQuad(4, 4, Color::White());
    Material grey("Standard");
    grey.SetMainColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    const DrawCall draws[] = {MakeDraw(*quad, grey, Matrix4x4::Identity())};
    const Color fogColor(1.0f, 0.0f, 0.0f, 1.0f);

    struct LightCase
    {
        const char* what;
        Vector3 lightDirection;
        bool fog;
        FogMode mode;
        float expectedGrey; ///< lit value before fog
        float fogFactor;    ///< share of the surface colour left after fog (1 = no fog)
    };
    // The grey is 0.5 times the light: head-on 0.5 * (0.2 + 1) = 0.6, and from the side or behind
    // only the ambient part, 0.1. The surface is 10 m away, so linear fog from 0 to 20 leaves half
    // of it, exponential fog exp(-0.05 * 10) and the squared kind exp(-(0.05 * 10)^2), which is
    // exp(-0.25).
    const LightCase cases[] = {
        {"light head-on", {0, 0, 1}, false, FogMode::Linear, 0.5f * 1.2f, 1.0f},
        {"light from the side", {1, 0, 0}, false, FogMode::Linear, 0.5f * 0.2f, 1.0f},
        {"light from behind", {0, 0, -1}, false, FogMode::Linear, 0.5f * 0.2f, 1.0f},
        {"linear fog half way", {0, 0, 1}, true, FogMode::Linear, 0.6f, 0.5f},
        {"exponential fog", {0, 0, 1}, true, FogMode::Exponential, 0.6f, std::exp(-0.5f)},
        {"exponential squared fog", {0, 0, 1}, true, FogMode::ExponentialSquared, 0.6f, std::exp(-0.25f)},
    };
    for (const LightCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightInfo sun;
        sun.direction = c.lightDirection;
        mEnvironment.lights = {sun};
        mSettings.fog = c.fog;
        mSettings.fogMode = c.mode;
        mSettings.fogColor = fogColor;
        mSettings.fogStartDistance = 0.0f;
        mSettings.fogEndDistance = 20.0f;
        mSettings.fogDensity = 0.05f;
        Render(draws);
        const Color pixel = At(Pixels(), {0, 0, 0});
        const float f = c.fogFactor;
        // The fog is pure red, so it adds 1 - f to red and only dims green and blue: 0.6 grey at
        // half fog becomes (0.8, 0.3, 0.3).
        ExpectColor(pixel, Color(c.expectedGrey * f + (1 - f), c.expectedGrey * f, c.expectedGrey * f, 1.0f));
    }
}

TEST_F(GlRenderBackendTest, InstancedDrawsOfAnyCountAllArrive)
{
    const auto quad = MakeQuad(0.12f, 0.12f, Color(1, 1, 0, 1)); // a little over one pixel
    const Material yellow("Custom/VertexColor Unlit");
    InstancedDrawCall call;
    // The call holds plain pointers, so mesh and material must outlive the Render that uses them.
    call.mesh = quad.get();
    call.material = &yellow;
    // 100 x 50 quads on a 0.14 m grid: 5000 instances, more than one upload chunk.
    for (int row = 0; row < 50; ++row)
    {
        for (int column = 0; column < 100; ++column)
        {
            call.matrices.push_back(
                Matrix4x4::Translate({-7.0f + 0.14f * static_cast<float>(column), -3.5f + 0.14f * row, 0.0f}));
        }
    }
    const InstancedDrawCall instanced[] = {call};
    Render({}, instanced);
    // Two calls carry the 5000 instances, one for each upload chunk. The checks of the first and
    // last instance below would catch a chunk that is lost or drawn with the wrong matrices.
    EXPECT_EQ(Gl().LastDrawCount(), 2);
    const auto pixels = Pixels();
    {
        SCOPED_TRACE("first instance");
        ExpectColor(At(pixels, {-7.0f, -3.5f, 0.0f}), Color(1, 1, 0, 1));
    }
    {
        SCOPED_TRACE("last instance");
        ExpectColor(At(pixels, {-7.0f + 0.14f * 99, -3.5f + 0.14f * 49, 0.0f}), Color(1, 1, 0, 1));
    }
    ExpectColor(At(pixels, {0.0f, 5.0f, 0.0f}), mCamera.backgroundColor); // above the grid

    // A call without matrices must not count as a draw at all.
    call.matrices.clear();
    const InstancedDrawCall empty[] = {call};
    Render({}, empty);
    EXPECT_EQ(Gl().LastDrawCount(), 0);
}

TEST_F(GlRenderBackendTest, TransparentSurfacesBlendOverOpaqueOnes)
{
    const auto quad = MakeQuad(2, 2, Color::White());
    const Material red = UnlitColor(Color(1, 0, 0, 1));
    Material glass("Unlit/Transparent");
    glass.SetMainColor(Color(0, 0, 1, 0.5f));
    // The transparent quad is listed first and is nearer; it must still be drawn after the opaque one.
    const DrawCall draws[] = {
        MakeDraw(*quad, glass, Matrix4x4::Translate({0.5f, 0, -1})),
        MakeDraw(*quad, red, Matrix4x4::Identity()),
    };
    Render(draws);
    const auto pixels = Pixels();
    // Half blue over red gives (0.5, 0, 0.5). In list order the glass would have blended with the
    // background, and the red would then have been hidden by its depth or painted over it.
    ExpectColor(At(pixels, {0, 0, 0}), Color(0.5f, 0, 0.5f, 1));
    // The glass begins at x = -0.5, so this point sees the red quad alone.
    ExpectColor(At(pixels, {-0.8f, 0, 0}), Color(1, 0, 0, 1));
}

TEST_F(GlRenderBackendTest, SkinnedMeshesFollowTheirBonesAndSkierPartsTintAndFade)
{
    // Three quads at the origin, each moved by its own bone: the left one tinted by the outfit's colour, the right
    // one keeping its own red, the lower one in the item's own colour.
    auto mesh = std::make_shared<Mesh>("three bones");
    std::vector<Vector3> vertices;
    std::vector<Color> colors;
    std::vector<BoneWeight> weights;
    // The vertex alpha picks the source of the colour: 1 takes "_SecondaryColor", 0 keeps the
    // vertex's own colour and 0.5 takes "_Color".
    const Color vertexColors[] = {Color(1, 1, 1, 1), Color(1, 0, 0, 0), Color(1, 1, 1, 0.5f)};
    std::vector<int> triangles;
    for (int bone = 0; bone < 3; ++bone)
    {
        for (const Vector3& v : {Vector3(-0.5f, -0.5f, 0), Vector3(-0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 0),
                                 Vector3(0.5f, -0.5f, 0)})
        {
            vertices.push_back(v);
            colors.push_back(vertexColors[bone]);
            BoneWeight weight;
            weight.boneIndex0 = bone;
            weights.push_back(weight);
        }
        // Each quad has four vertices of its own, so its corner numbers move by 4 per bone: the
        // third quad uses vertices 8 to 11.
        for (int corner : {0, 1, 2, 0, 2, 3})
            triangles.push_back(4 * bone + corner);
    }
    mesh->SetVertices(vertices);
    (void)mesh->SetNormals(std::vector<Vector3>(12, Vector3(0, 0, -1)));
    (void)mesh->SetColors(colors);
    (void)mesh->SetTriangles(triangles);
    mesh->SetBoneWeights(weights);
    Material part("Korveld/Skier");
    part.SetColor("_Color", Color(0, 0, 1, 1));
    part.SetColor("_SecondaryColor", Color(0, 1, 0, 1));
    part.SetFloat("_Alpha", 1.0f);
    DrawCall draw = MakeDraw(*mesh, part, Matrix4x4::Identity());
    // One matrix for each bone, in the order of the bone indices. They spread the quads apart and
    // away from the origin, which must then show the backdrop.
    draw.boneMatrices = {Matrix4x4::Translate({-2, 0, 0}), Matrix4x4::Translate({2, 1, 0}),
                         Matrix4x4::Translate({0, -2, 0})};
    const auto white = MakeQuad(8, 8, Color::White());
    const Material backdrop = UnlitColor(Color::White());
    const DrawCall behind = MakeDraw(*white, backdrop, Matrix4x4::Translate({0, 0, 2}));
    const DrawCall draws[] = {draw, behind};
    Render(draws);
    auto pixels = Pixels();
    const Color tinted = At(pixels, {-2, 0, 0});
    const Color own = At(pixels, {2, 1, 0});
    // Lighting scales these colours, so the checks ask only that the wanted channel is clearly
    // present and the others are nearly absent.
    EXPECT_GT(tinted.g, 0.1f);
    EXPECT_LT(tinted.r, 0.02f);
    EXPECT_GT(own.r, 0.1f);
    EXPECT_LT(own.g, 0.02f);
    EXPECT_LT(own.b, 0.02f) << "the item's colour stays off the vertices that keep their own";
    const Color item = At(pixels, {0, -2, 0});
    EXPECT_GT(item.b, 0.1f);
    EXPECT_LT(item.r, 0.02f);
    EXPECT_LT(item.g, 0.02f);
    EXPECT_LT(tinted.b, 0.02f) << "the accents take only the outfit's colour";
    // Nothing is left where the mesh was modelled.
    ExpectColor(At(pixels, {0, 0, 0}), Color::White());

    // Half transparent: the white behind shows through.
    part.SetFloat("_Alpha", 0.5f);
    // The draw refers to the material and does not copy it, so the new alpha arrives without
    // rebuilding the list.
    Render(draws);
    pixels = Pixels();
    const Color faded = At(pixels, {-2, 0, 0});
    EXPECT_GT(faded.r, 0.4f);
    // Half of the opaque result plus half of the white backdrop.
    EXPECT_NEAR(faded.g, 0.5f * tinted.g + 0.5f, 0.03f);
}

TEST_F(GlRenderBackendTest, TexturesAreSampledAndMeshChangesReupload)
{
    auto checker = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    // Point filtering and clamping make each texel a solid quarter of the quad, so the sampled
    // points are not mixed with their neighbours.
    checker->SetFilterMode(FilterMode::Point);
    checker->SetWrapMode(TextureWrapMode::Clamp);
    checker->SetPixel(0, 0, Color(1, 0, 0, 1));
    checker->SetPixel(1, 0, Color(0, 1, 0, 1));
    checker->SetPixel(0, 1, Color(0, 0, 1, 1));
    checker->SetPixel(1, 1, Color(1, 1, 1, 1));
    checker->Apply();
    Material textured("Unlit/Texture");
    textured.SetMainTexture(checker);
    const auto quad = MakeQuad(4, 4, Color::White());
    const DrawCall draws[] = {MakeDraw(*quad, textured, Matrix4x4::Identity())};
    Render(draws);
    auto pixels = Pixels();
    // Texel (0, 0) belongs at the lower left: rows of the texture run upwards, like the rows read
    // back.
    ExpectColor(At(pixels, {-1, -1, 0}), Color(1, 0, 0, 1));
    ExpectColor(At(pixels, {1, -1, 0}), Color(0, 1, 0, 1));
    ExpectColor(At(pixels, {-1, 1, 0}), Color(0, 0, 1, 1));
    ExpectColor(At(pixels, {1, 1, 0}), Color(1, 1, 1, 1));

    checker->SetPixel(0, 0, Color(0, 0, 0, 1));
    checker->Apply();
    const Material vertexColored("Custom/VertexColor Unlit");
    const DrawCall both[] = {MakeDraw(*quad, textured, Matrix4x4::Identity()),
                             MakeDraw(*quad, vertexColored, Matrix4x4::Translate({0, 0, -1}))};
    // The quad has been drawn once already, so its buffers hold the old colours; the change must
    // make the renderer fill them again.
    ASSERT_TRUE(quad->SetColors(std::vector<Color>(4, Color(0, 1, 1, 1))));
    Render(both);
    pixels = Pixels();
    ExpectColor(At(pixels, {0, 0, -1}), Color(0, 1, 1, 1)); // new colours reached the GPU
    // The textured quad is drawn by itself now, because the one in front of it hid it in the last
    // picture.
    Render(std::span<const DrawCall>(both, 1));
    ExpectColor(At(Pixels(), {-1, -1, 0}), Color(0, 0, 0, 1)); // the re-applied texel
}

TEST_F(GlRenderBackendTest, SkyMultisamplingAndReadBackEdges)
{
    RenderTextureDescriptor descriptor(WIDTH, HEIGHT);
    descriptor.msaaSamples = 4;
    RenderTexture multisampled(descriptor);
    mCamera.target = &multisampled;
    mCamera.clearFlags = CameraClearFlags::Skybox;
    auto sky = std::make_shared<Material>("Skybox/Procedural");
    sky->SetColor("_SkyTint", Color(0.2f, 0.4f, 0.9f, 1));
    sky->SetColor("_GroundColor", Color(0.4f, 0.3f, 0.2f, 1));
    mSettings.skybox = sky;
    const auto quad = MakeQuad(1, 1, Color::White());
    const Material white = UnlitColor(Color::White());
    const DrawCall draws[] = {MakeDraw(*quad, white, Matrix4x4::Identity())};
    Render(draws);

    // GL cannot read pixels straight from a multisampled framebuffer, so this call also covers the
    // resolve into a plain image.
    const auto pixels = Gl().ReadPixels(&multisampled, 0, 0, WIDTH, HEIGHT);
    const Color top = pixels[static_cast<size_t>((HEIGHT - 1) * WIDTH)];
    const Color bottom = pixels[0];
    EXPECT_GT(top.b, top.r);       // sky above
    EXPECT_GT(bottom.r, bottom.b); // ground below
    ExpectColor(At(pixels, {0, 0, 0}), Color::White());

    // A rectangle half outside the picture: the outside part is transparent black.
    const auto edge = Gl().ReadPixels(&multisampled, WIDTH - 2, HEIGHT - 2, 4, 4);
    // The rectangle starts two pixels inside the upper right corner, so only entries with x and y
    // below 2 lie in the picture. Entry 0 is inside, entry 3 is off to the right and entry 15 is
    // off both ways.
    ASSERT_EQ(edge.size(), 16u);
    EXPECT_GT(edge[0].a, 0.5f);
    EXPECT_EQ(edge[15].a, 0.0f);
    EXPECT_EQ(edge[3].r, 0.0f);
    EXPECT_TRUE(Gl().ReadPixels(&multisampled, 0, 0, 0, 5).empty());

    // Blit copies the resolved picture into another target through the material's tint.
    Material tint("Hidden/Blit");
    tint.SetMainColor(Color(0.5f, 1, 1, 1));
    RenderTexture copy(WIDTH, HEIGHT, 0);
    Gl().Blit(&multisampled, &copy, &tint);
    const auto copied = Gl().ReadPixels(&copy, 0, 0, WIDTH, HEIGHT);
    ExpectColor(At(copied, {0, 0, 0}), Color(0.5f, 1, 1, 1));
}

TEST_F(GlRenderBackendTest, TerrainLayersAreWeightedByTheControlMap)
{
    auto solid = [](const Color& color)
    {
        auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
        texture->Fill(color);
        texture->Apply();
        return texture;
    };
    // Left half of the tile: layer 0 only; right half: layer 1 only.
    auto control = std::make_shared<Texture2D>(2, 1, TextureFormat::RGBA32, false, true);
    // Without point filtering the two weights would blend into each other across the middle of the
    // tile, and clamping keeps the far edge from wrapping round.
    control->SetFilterMode(FilterMode::Point);
    control->SetWrapMode(TextureWrapMode::Clamp);
    // Red is the weight of "_Splat0" and green that of "_Splat1"; each texel gives one layer the
    // full weight, so the layer's plain colour is expected.
    control->SetPixel(0, 0, Color(1, 0, 0, 0));
    control->SetPixel(1, 0, Color(0, 1, 0, 0));
    control->Apply();
    Material terrain("Nature/Terrain/Diffuse");
    terrain.SetTexture("_Control", control);
    terrain.SetTexture("_Splat0", solid(Color(1.0f, 0.5f, 0.0f, 1.0f)));
    terrain.SetTexture("_Splat1", solid(Color(0.0f, 0.25f, 1.0f, 1.0f)));
    // The layers are single colours, so their tiling does not change the expected picture.
    terrain.SetTextureScale("_Splat0", {0.1f, 0.1f});
    terrain.SetTextureScale("_Splat1", {0.1f, 0.1f});
    LightInfo sun;
    sun.direction = {0, 0, 1};
    sun.intensity = 0.8f; // with the ambient 0.2 a surface facing the light shows its own colour
    mEnvironment.lights = {sun};

    const auto ground = MakeQuad(6, 4, Color::White());
    const DrawCall draws[] = {MakeDraw(*ground, terrain, Matrix4x4::Identity())};
    Render(draws);
    const auto pixels = Pixels();
    ExpectColor(At(pixels, {-1.5f, 0, 0}), Color(1.0f, 0.5f, 0.0f, 1.0f));
    ExpectColor(At(pixels, {1.5f, 0, 0}), Color(0.0f, 0.25f, 1.0f, 1.0f));
}

TEST_F(GlRenderBackendTest, CamerasDrawToTheScreenAtAnySamplingAndRenderScale)
{
    const int screenWidth = Gl().GetScreenWidth();
    const int screenHeight = Gl().GetScreenHeight();
    const auto quad = MakeQuad(2, 2, Color::White());
    const Material green = UnlitColor(Color(0, 1, 0, 1));
    const DrawCall draws[] = {MakeDraw(*quad, green, Matrix4x4::Identity())};
    // A null target stands for the screen, here and in ReadPixels below, so the pixel rectangle
    // has to follow the screen's size. The projection keeps the aspect of 160 x 120, which may
    // stretch the quad but leaves it over the centre and away from the corner.
    mCamera.target = nullptr;
    mCamera.pixelRect = Rect(0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    struct ScreenCase
    {
        int samples;
        float scale;
    };
    // Multisampling and scaling are tried apart and together, since each could work alone and
    // still fail in combination.
    for (const ScreenCase c : {ScreenCase{0, 1.0f}, ScreenCase{4, 1.0f}, ScreenCase{0, 0.5f}, ScreenCase{4, 0.5f}})
    {
        SCOPED_TRACE(std::to_string(c.samples) + " samples at scale " + std::to_string(c.scale));
        Gl().SetScreenMsaa(c.samples);
        Gl().SetRenderScale(c.scale);
        Render(draws);
        const auto centre = Gl().ReadPixels(nullptr, screenWidth / 2, screenHeight / 2, 1, 1);
        ASSERT_EQ(centre.size(), 1u);
        ExpectColor(centre[0], Color(0, 1, 0, 1));
        const auto corner = Gl().ReadPixels(nullptr, 0, 0, 1, 1);
        ExpectColor(corner[0], mCamera.backgroundColor);
    }
    Gl().SetScreenMsaa(0);
    Gl().SetRenderScale(1.0f);
    EXPECT_EQ(Gl().GetRenderScale(), 1.0f);
    // 0.01 lies below the lower bound and is raised to it; a refused value would have left 1.0 in
    // place.
    Gl().SetRenderScale(0.01f);
    EXPECT_EQ(Gl().GetRenderScale(), GlRenderBackend::MIN_RENDER_SCALE);
    Gl().SetRenderScale(1.0f);
}

TEST_F(GlRenderBackendTest, OpaqueDrawsAreSortedByProgramAndMaterial)
{
    // 40 quads alternating between two materials of different programs, listed interleaved.
    const auto quad = MakeQuad(0.2f, 0.2f, Color::White());
    const Material red = UnlitColor(Color(1, 0, 0, 1));
    Material lit("Standard");
    lit.SetMainColor(Color(0.5f, 0.5f, 0.5f, 1));
    std::vector<DrawCall> draws;
    for (int i = 0; i < 40; ++i)
    {
        // Even places are red and odd ones lit, so drawing in list order would need a program
        // change for each of the 40 quads.
        draws.push_back(MakeDraw(*quad, i % 2 == 0 ? red : lit, Matrix4x4::Translate({-4.0f + 0.2f * i, 0, 0})));
    }
    Render(draws);
    EXPECT_EQ(Gl().LastCameraStats().draws, 2) << "each material's quads as one instanced call";
    EXPECT_EQ(Gl().LastCameraStats().programChanges, 2) << "one program change per material, not per draw";
    // 40 quads of two triangles each: joining the draws must not lose any.
    EXPECT_EQ(Gl().LastCameraStats().triangles, 80);
    ExpectColor(At(Pixels(), {-4.0f, 0, 0}), Color(1, 0, 0, 1));
}

TEST_F(GlRenderBackendTest, RepeatsOfOneMeshInOneStateGoOutAsOneInstancedCall)
{
    // Gate poles: one mesh at many placements. Drawn one by one or gathered, the picture is the same; what differs
    // in mesh part, material or shadow casting stays apart.
    const auto pole = MakeQuad(0.6f, 2.0f, Color::White());
    // The same shape in a separate object. Draws are joined by the identity of the mesh, not by
    // equal contents, so this one must stay apart.
    const auto other = MakeQuad(0.6f, 2.0f, Color::White());
    Material red("Standard");
    red.SetMainColor(Color(0.8f, 0.1f, 0.1f, 1));
    Material blue("Standard");
    blue.SetMainColor(Color(0.1f, 0.1f, 0.8f, 1));
    const auto ground = MakeQuad(20, 8, Color::White());
    Material grey("Standard");
    grey.SetMainColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    LightInfo sun;
    // The direction need not have length 1; the expected light below is worked out from the
    // normalised vector.
    sun.direction = Vector3(1, -1, 1);
    sun.shadows = LightShadows::Soft;
    mEnvironment.lights = {sun};
    struct RepeatCase
    {
        const char* what;
        int poles;
        const Mesh* lastMesh;
        const Material* lastMaterial;
        bool lastCasts;
        int draws;       // the ground and the poles
        int shadowDraws; // the casting poles
    };
    // The ground is one draw and the joined poles another, which makes 2; a last pole that differs
    // adds a third. The ground casts nothing, so shadow draws count poles only: 1 when all are
    // joined, 2 when the last has its own mesh or material, and 1 again when the last casts no
    // shadow.
    const RepeatCase cases[] = {
        {"one pole", 1, pole.get(), &red, true, 2, 1},
        {"eight poles", 8, pole.get(), &red, true, 2, 1},
        {"the last of another mesh", 8, other.get(), &red, true, 3, 2},
        {"the last in another material", 8, pole.get(), &blue, true, 3, 2},
        {"the last casting no shadow", 8, pole.get(), &red, false, 3, 1},
    };
    for (const RepeatCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<DrawCall> draws;
        DrawCall floor = MakeDraw(*ground, grey, Matrix4x4::Translate({0, 0, 2}));
        floor.receiveShadows = true;
        floor.shadowCasting = ShadowCastingMode::Off;
        draws.push_back(floor);
        for (int i = 0; i < c.poles; ++i)
        {
            const bool last = i == c.poles - 1;
            DrawCall draw = MakeDraw(last ? *c.lastMesh : *pole, last ? *c.lastMaterial : red,
                                     Matrix4x4::Translate({-5.0f + 1.2f * static_cast<float>(i), 0, 0}));
            // The condition groups as (!last || c.lastCasts), so poles before the last cast in
            // every case.
            draw.shadowCasting = !last || c.lastCasts ? ShadowCastingMode::On : ShadowCastingMode::Off;
            draws.push_back(draw);
        }
        Render(draws);
        EXPECT_EQ(Gl().LastCameraStats().draws, c.draws);
        EXPECT_EQ(Gl().LastCameraStats().shadowDraws, c.shadowDraws);
        // Two triangles for the ground and two for each pole. The shadow pass is not counted here,
        // or the sum would be higher.
        EXPECT_EQ(Gl().LastCameraStats().triangles, 2 + 2 * c.poles);
        const auto pixels = Pixels();
        // Ambient 0.2 plus the cosine between the light and the quads that face the camera. For
        // (1, -1, 1) of length sqrt(3) that is 1 / sqrt(3), so about 0.78 in all.
        const float lit = 0.2f + 1.0f / std::sqrt(3.0f);
        for (int i = 0; i < c.poles; ++i)
        {
            SCOPED_TRACE(i);
            const bool last = i == c.poles - 1;
            const float x = -5.0f + 1.2f * static_cast<float>(i);
            const Color& colour = (last ? *c.lastMaterial : red).GetMainColor();
            ExpectColor(At(pixels, {x, 0.5f, 0}), Color(colour.r * lit, colour.g * lit, colour.b * lit, 1), 0.03f);
            // Each pole's shadow falls on the ground 2 m behind it, 2 m along x and 2 m lower, below the poles.
            const bool shadowed = !last || c.lastCasts;
            // The ground's grey of 0.5 times the light that reaches it: in shadow just the ambient
            // 0.2, otherwise the same light as on the poles.
            const float behind = 0.5f * (shadowed ? 0.2f : lit);
            ExpectColor(At(pixels, {x + 2.0f, -2.0f, 2}), Color(behind, behind, behind, 1), 0.03f);
        }
    }
}

TEST_F(GlRenderBackendTest, DrawsOfAnIndexRangeWithABaseVertexDrawOnlyThatPart)
{
    // Two quads in one mesh; the second quad's triangles are the first's indices moved by 4 vertices.
    auto mesh = std::make_shared<Mesh>("two quads");
    mesh->SetVertices({{-3, -1, 0}, {-3, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {3, 1, 0}, {3, -1, 0}});
    ASSERT_TRUE(mesh->SetTriangles({0, 1, 2, 0, 2, 3}));
    const Material red = UnlitColor(Color(1, 0, 0, 1));
    DrawCall draw = MakeDraw(*mesh, red, Matrix4x4::Identity());
    struct RangeCase
    {
        int start;
        int count;
        int baseVertex;
        bool left;
        bool right;
    };
    // A count of -1 takes all indices from the start onwards. The mesh has six, so a start of 6
    // leaves none and nothing may be drawn.
    const RangeCase cases[] = {
        {0, -1, 0, true, false},  // the whole list
        {0, -1, 4, false, true},  // moved onto the second quad
        {3, 3, 0, true, false},   // one triangle of the first quad
        {6, -1, 0, false, false}, // past the end: nothing
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.count) + " " + std::to_string(c.baseVertex));
        draw.indexStart = c.start;
        draw.indexCount = c.count;
        draw.baseVertex = c.baseVertex;
        Render(std::span<const DrawCall>(&draw, 1));
        const auto pixels = Pixels();
        // The point lies in the lower right triangle, 0-2-3, which is the one that indices 3 to 5
        // draw. The quad's centre would sit on the edge between both triangles and prove less.
        ExpectColor(At(pixels, {-1.5f, -0.5f, 0}), c.left ? Color(1, 0, 0, 1) : mCamera.backgroundColor);
        ExpectColor(At(pixels, {2.0f, 0, 0}), c.right ? Color(1, 0, 0, 1) : mCamera.backgroundColor);
    }
}

TEST_F(GlRenderBackendTest, PartsOfOneMeshInOneStateGoOutAsOneCall)
{
    // Like terrain patches: index ranges of one mesh with their own base vertices, one material and placement.
    auto mesh = std::make_shared<Mesh>("three quads");
    mesh->SetVertices({{-3, -1, 0}, {-3, 1, 0}, {-2, 1, 0}, {-2, -1, 0}, {-0.5f, -1, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0},
                       {0.5f, -1, 0}, {2, -1, 0}, {2, 1, 0}, {3, 1, 0}, {3, -1, 0}});
    ASSERT_TRUE(mesh->SetTriangles({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const Material red = UnlitColor(Color(1, 0, 0, 1));
    const Material green = UnlitColor(Color(0, 1, 0, 1));
    struct JoinCase
    {
        const char* name;
        bool otherPlacement; // the last part moved by 10 cm
        bool otherMaterial;  // the last part green
        int draws;
    };
    // Parts join only when placement and material are the same. A last part that differs in either
    // becomes a call of its own, while the first two stay together.
    const JoinCase cases[] = {
        {"one state", false, false, 1},
        {"the last placed apart", true, false, 2},
        {"the last in another material", false, true, 2},
    };
    for (const JoinCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<DrawCall> draws;
        // The first quad from its own indices, the second from the first quad's indices moved by 4 vertices, the
        // third from the second quad's indices moved by 4 more.
        const int starts[] = {0, 0, 6};
        const int bases[] = {0, 4, 4};
        for (int i = 0; i < 3; ++i)
        {
            const bool last = i == 2;
            DrawCall draw = MakeDraw(*mesh, last && c.otherMaterial ? green : red,
                                     Matrix4x4::Translate({0, last && c.otherPlacement ? 0.1f : 0.0f, 0}));
            draw.indexStart = starts[i];
            draw.indexCount = 6;
            draw.baseVertex = bases[i];
            draws.push_back(draw);
        }
        Render(draws);
        EXPECT_EQ(Gl().LastCameraStats().draws, c.draws);
        // Three quads make six triangles, however many calls carry them.
        EXPECT_EQ(Gl().LastCameraStats().triangles, 6);
        const auto pixels = Pixels();
        ExpectColor(At(pixels, {-2.5f, 0, 0}), Color(1, 0, 0, 1));
        ExpectColor(At(pixels, {0, 0, 0}), Color(1, 0, 0, 1));
        // A shift of 10 cm leaves this point well inside the third quad, so one check serves the
        // moved case too.
        ExpectColor(At(pixels, {2.5f, 0, 0}), c.otherMaterial ? Color(0, 1, 0, 1) : Color(1, 0, 0, 1));
        // The gap between the first two quads. A joined call that mixed up the base vertices could
        // stretch triangles across it.
        ExpectColor(At(pixels, {-1.25f, 0, 0}), mCamera.backgroundColor);
    }
}

TEST_F(GlRenderBackendTest, GroundDecalsStayInFrontOfTheTerrainsLevelError)
{
    // A decal 10 cm behind the ground (as a coarse terrain level may lie above the true ground) still shows,
    // by the terrain's pixel error; an ordinary surface there stays hidden.
    const auto quad = MakeQuad(2, 2, Color::White());
    const Material ground = UnlitColor(Color(1, 1, 1, 1));
    struct DecalCase
    {
        const char* shader;
        float pixelError;
        bool shows;
    };
    // The second row shows that the decal's pull towards the viewer comes from the pixel error and
    // vanishes at 0; the third shows that the error does not affect surfaces without the decal
    // feature.
    const DecalCase cases[] = {
        {"Unlit/Color Decal", 2.0f, true},
        {"Unlit/Color Decal", 0.0f, false},
        {"Unlit/Color", 2.0f, false},
    };
    for (const DecalCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.shader) + " " + std::to_string(c.pixelError));
        Material decal(c.shader);
        decal.SetMainColor(Color(1, 0, 0, 1));
        const DrawCall draws[] = {MakeDraw(*quad, ground, Matrix4x4::Identity()),
                                  MakeDraw(*quad, decal, Matrix4x4::Translate({0, 0, 0.1f}))};
        Gl().SetTerrainPixelError(c.pixelError);
        Render(draws);
        ExpectColor(At(Pixels(), {0, 0, 0}), c.shows ? Color(1, 0, 0, 1) : Color::White());
    }
    // The renderer is shared, so its setting must not depend on the case that happens to run last
    // in the table.
    Gl().SetTerrainPixelError(2.0f);
}

TEST_F(GlRenderBackendTest, ToneMappingKeepsBrightSurfacesShaded)
{
    // Three lit white quads: facing the sun, half turned away, and nearly edge-on. Without tone mapping the first
    // two clip to white; with it the bright ones stay apart below white, and colours below the knee pass unchanged.
    const auto quad = MakeQuad(1.5f, 1.5f, Color::White());
    const Material white("Standard");
    // The turn sets the sun's share: cos 0 = 1, cos 60 = 0.5 and cos 84.26 = 0.1, while the
    // ambient part is the same for all three.
    const DrawCall draws[] = {
        MakeDraw(*quad, white, Matrix4x4::Translate({-2, 0, 0})),
        MakeDraw(*quad, white, Matrix4x4::TRS({0, 0, 0}, Quaternion::Euler(0, 60, 0), Vector3::One())),
        MakeDraw(*quad, white, Matrix4x4::TRS({2, 0, 0}, Quaternion::Euler(0, 84.26f, 0), Vector3::One())),
    };
    LightInfo sun;
    sun.direction = {0, 0, 1};
    sun.intensity = 1.5f;
    mEnvironment.lights = {sun};
    mSettings.ambientLight = Color(0.3f, 0.3f, 0.3f, 1);
    Render(draws);
    auto pixels = Pixels();
    // 0.3 + 1.5 = 1.8 here and 0.3 + 0.75 = 1.05 for the turned quad both end at 1, so the two
    // cannot be told apart.
    EXPECT_NEAR(At(pixels, {-2, 0, 0}).r, 1.0f, 0.01f);
    EXPECT_NEAR(At(pixels, {0, 0, 0}).r, 1.0f, 0.01f);

    mSettings.toneMapping = true;
    mSettings.exposure = 0.8f;
    Render(draws);
    pixels = Pixels();
    const float facing = At(pixels, {-2, 0, 0}).r; // (0.3 + 1.5) x 0.8 = 1.44 above the knee
    const float turned = At(pixels, {0, 0, 0}).r;  // (0.3 + 0.75) x 0.8 = 0.84 just above it
    const float edgeOn = At(pixels, {2, 0, 0}).r;  // (0.3 + 0.15) x 0.8 = 0.36 below it
    EXPECT_LE(facing, 0.995f);
    EXPECT_GT(facing, turned + 0.1f);
    // Above the knee at 0.8 the excess is squeezed into the last 0.2 as t / (1 + t). With t =
    // (0.84 - 0.8) / 0.2 = 0.2 this gives about 0.833.
    EXPECT_NEAR(turned, 0.8f + 0.2f * (0.2f / 1.2f), 0.01f);
    EXPECT_NEAR(edgeOn, 0.36f, 0.01f);
    mSettings.toneMapping = false;
}

TEST_F(GlRenderBackendTest, ParticlesAreDrawnAsCameraFacingQuads)
{
    Material snow("Particles/Standard Unlit");
    ParticleDrawCall particles;
    particles.material = &snow;
    // Position in x, y and z, size in w. The three lists run in parallel: entry i of each
    // describes the same particle.
    particles.positionsAndSizes = {Vector4(-2, 0, 0, 1.0f), Vector4(2, 0, 0, 0.5f)};
    particles.colors = {Color(1, 1, 0, 1), Color(0, 1, 1, 1)};
    particles.rotations = {0.0f, 45.0f};
    mEnvironment.particles = {particles};
    Render({});
    // The particle call points to the local material, while the environment lives on in the
    // fixture, so the call is taken out as soon as it has been drawn.
    mEnvironment.particles.clear();
    const auto pixels = Pixels();
    ExpectColor(At(pixels, {-2, 0, 0}), Color(1, 1, 0, 1));
    ExpectColor(At(pixels, {2, 0, 0}), Color(0, 1, 1, 1));
    ExpectColor(At(pixels, {0, 0, 0}), mCamera.backgroundColor);
    // Turned by 45 degrees, the 0.5 m quad reaches 0.25 * sqrt(2), about 0.35 m, to the side, so
    // 2.4 is just beyond it.
    ExpectColor(At(pixels, {2.4f, 0, 0}), mCamera.backgroundColor); // beyond the smaller particle
}

TEST_F(GlRenderBackendTest, TheSunCastsShadowsWhenItsLightAsksForThem)
{
    const auto ground = MakeQuad(6, 4, Color::White());
    const auto blocker = MakeQuad(1, 1, Color::White());
    Material grey("Standard");
    grey.SetMainColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    const Material black = UnlitColor(Color(0, 0, 0, 1));
    // The sun shines along (1, 0, 1): the blocker 2 m in front of the ground at x = -1.5 throws
    // its shadow onto x = 0.5 of the ground.
    DrawCall draws[] = {MakeDraw(*ground, grey, Matrix4x4::Identity()),
                        MakeDraw(*blocker, black, Matrix4x4::Translate({-1.5f, 0, -2}))};
    // The light meets the ground at 45 degrees, whose cosine is sqrt(0.5), so lit ground shows
    // about 0.45; in shadow only the ambient part, 0.1, is left.
    const float lit = 0.5f * (0.2f + std::sqrt(0.5f));
    const float shadowed = 0.5f * 0.2f;
    struct ShadowCase
    {
        const char* what;
        LightShadows shadows;
        bool receive;
        ShadowCastingMode cast;
        float expected;
    };
    // A shadow needs a light that asks for it, a receiver and a caster; each of the last three
    // rows takes away one of them.
    const ShadowCase cases[] = {
        {"soft shadows", LightShadows::Soft, true, ShadowCastingMode::On, shadowed},
        {"shadows of an instanced caster", LightShadows::Soft, true, ShadowCastingMode::On, shadowed},
        {"light without shadows", LightShadows::None, true, ShadowCastingMode::On, lit},
        {"ground not receiving", LightShadows::Soft, false, ShadowCastingMode::On, lit},
        {"blocker not casting", LightShadows::Soft, true, ShadowCastingMode::Off, lit},
    };
    for (const ShadowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightInfo sun;
        sun.direction = Vector3(1, 0, 1);
        sun.shadows = c.shadows;
        mEnvironment.lights = {sun};
        draws[0].receiveShadows = c.receive;
        draws[1].shadowCasting = c.cast;
        // The word "instanced" in the case's text selects this path, so rewording that row would
        // turn it into an ordinary draw.
        if (std::string(c.what).find("instanced") != std::string::npos)
        {
            // The same blocker, drawn as one placement of an instanced draw.
            InstancedDrawCall call;
            call.mesh = draws[1].mesh;
            call.material = draws[1].material;
            call.matrices = {draws[1].localToWorld};
            const InstancedDrawCall calls[] = {call};
            // Only the ground goes in as a plain draw; the blocker would otherwise cast its shadow
            // from there as well, and the instanced path would not be tested.
            Render(std::span<const DrawCall>(draws, 1), calls);
        }
        else
        {
            Render(draws);
        }
        const auto pixels = Pixels();
        ExpectColor(At(pixels, {0.5f, 0, 0}), Color(c.expected, c.expected, c.expected, 1), 0.03f);
        ExpectColor(At(pixels, {2.5f, 0, 0}), Color(lit, lit, lit, 1), 0.03f); // beside the shadow
    }
    // A caster far outside the shadowed area around the view: no shadow map is drawn for it at all.
    LightInfo sun;
    sun.direction = Vector3(1, 0, 1);
    sun.shadows = LightShadows::Soft;
    mEnvironment.lights = {sun};
    draws[0].receiveShadows = true;
    draws[0].shadowCasting = ShadowCastingMode::Off;
    draws[1].shadowCasting = ShadowCastingMode::On;
    Render(draws);
    EXPECT_EQ(Gl().LastCameraStats().shadowDraws, 1) << "the blocker near the view";
    // Matrix and bounds move together, so the blocker is far away by either measure.
    draws[1].localToWorld = Matrix4x4::Translate({0, 0, 5000});
    draws[1].worldBounds = Bounds({0, 0, 5000}, {1, 1, 0});
    draws[1].hasWorldBounds = true;
    Render(draws);
    EXPECT_EQ(Gl().LastCameraStats().shadowDraws, 0);
    ExpectColor(At(Pixels(), {0.5f, 0, 0}), Color(lit, lit, lit, 1), 0.03f);
}

TEST_F(GlRenderBackendTest, TheTextureLimitSkipsTheFinestMipLevels)
{
    // The last argument is true here, unlike in the other tests, because the limit needs coarser
    // mip levels to move on to.
    auto checker = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, true);
    checker->SetFilterMode(FilterMode::Point);
    checker->SetPixel(0, 0, Color(1, 0, 0, 1));
    checker->SetPixel(1, 0, Color(0, 1, 0, 1));
    checker->SetPixel(0, 1, Color(0, 0, 1, 1));
    checker->SetPixel(1, 1, Color(1, 1, 1, 1));
    checker->Apply();
    Material textured("Unlit/Texture");
    textured.SetMainTexture(checker);
    const auto quad = MakeQuad(4, 4, Color::White());
    const DrawCall draws[] = {MakeDraw(*quad, textured, Matrix4x4::Identity())};

    Gl().SetTextureLimit(1); // only the 1 x 1 level remains: the average of the four texels
    Render(draws);
    // Each channel is 1 in two of the four texels, so the average is 0.5 grey.
    ExpectColor(At(Pixels(), {-1, -1, 0}), Color(0.5f, 0.5f, 0.5f, 1), 0.03f);
    // Lifting the limit must bring the finest level back for a texture already in use, without
    // another Apply.
    Gl().SetTextureLimit(0);
    Render(draws);
    ExpectColor(At(Pixels(), {-1, -1, 0}), Color(1, 0, 0, 1));
}

TEST_F(GlRenderBackendTest, LightMapsByIndexShareOutTheSunAndTheSky)
{
    // Red: the sun's share, green: the sky's share.
    auto baked = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    baked->Fill(Color(0.25f, 0.5f, 0.0f, 1.0f));
    baked->Apply();
    // Slot 0 is left empty on purpose, so the table can tell an empty slot from the baked map at
    // index 1.
    mSettings.lightmaps = {nullptr, baked};
    LightInfo sun;
    sun.direction = {0, 0, 1}; // head-on: unbaked, the quad gets the whole sun
    sun.color = Color(1.0f, 0.5f, 0.0f, 1.0f);
    mEnvironment.lights = {sun};
    const auto quad = MakeQuad(4, 4, Color::White());
    Material grey("Standard");
    grey.SetMainColor(Color(0.8f, 0.8f, 0.8f, 1.0f));
    ASSERT_TRUE(quad->SetUVs(1, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    DrawCall draw = MakeDraw(*quad, grey, Matrix4x4::Identity());
    const float ambient = 0.2f;
    struct IndexCase
    {
        int index;
        Color expected;
    };
    // With the map, red is 0.8 * (0.2 * 0.5 + 0.25) = 0.28, and green, where the sun is half as
    // strong, 0.8 * (0.1 + 0.125) = 0.18. Blue gets no sun, which leaves 0.08.
    const IndexCase cases[] = {
        // base × (ambient × sky share + sun × sun share)
        {1, Color(0.8f * (ambient * 0.5f + 0.25f), 0.8f * (ambient * 0.5f + 0.125f), 0.8f * ambient * 0.5f, 1)},
        // an empty slot, an index out of range or none: lit by the sun and the ambient light
        {0, Color(0.8f * (ambient + 1.0f), 0.8f * (ambient + 0.5f), 0.8f * ambient, 1)},
        {7, Color(0.8f * (ambient + 1.0f), 0.8f * (ambient + 0.5f), 0.8f * ambient, 1)},
        {-1, Color(0.8f * (ambient + 1.0f), 0.8f * (ambient + 0.5f), 0.8f * ambient, 1)},
    };
    for (const IndexCase& c : cases)
    {
        SCOPED_TRACE(c.index);
        draw.lightmapIndex = c.index;
        Render(std::span<const DrawCall>(&draw, 1));
        // The target cannot hold more than 1, so the expected colour is capped likewise; the
        // brightest value in the table is 0.96.
        ExpectColor(At(Pixels(), {0, 0, 0}),
                    Color(std::min(c.expected.r, 1.0f), std::min(c.expected.g, 1.0f), std::min(c.expected.b, 1.0f), 1));
    }
    // The same shares carried in the vertex colours give the same light without reading the map.
    ASSERT_TRUE(quad->SetColors(std::vector<Color>(4, Color(0.25f, 0.5f, 0.0f, 1.0f))));
    draw.lightmapIndex = 1;
    // The index still names the baked map, so the flag alone decides the source. Using both would
    // apply the shares twice and come out darker.
    draw.lightmapInVertexColors = true;
    Render(std::span<const DrawCall>(&draw, 1));
    ExpectColor(At(Pixels(), {0, 0, 0}), cases[0].expected);
}

TEST_F(GlRenderBackendTest, ABrokenShaderFailsWithTheCompilerLog)
{
    // Compiling needs a current GL context, which is why this test uses the fixture although it
    // draws nothing. Only the vertex source has an undeclared name, so the message must point to
    // that stage and pass on the compiler's own text.
    auto program = GlProgram::Build("broken", "", "void main() { gl_Position = undefinedThing; }", "void main() {}");
    ASSERT_FALSE(program);
    EXPECT_NE(program.Error().find("shader 'broken' vertex stage"), std::string::npos) << program.Error();
    EXPECT_NE(program.Error().find("undefinedThing"), std::string::npos) << program.Error();
}
