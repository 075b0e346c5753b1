// Frame times of the OpenGL renderer off screen (Mesa's software rasteriser on machines without
// a GPU): a ski-slope scene at 1280 x 720, and 10,000 instanced trees.

#include "tests/engine/gl/GlTestScene.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace korveld::engine;
using namespace korveld::engine::gltest;

namespace
{

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// Opens the context on the first call and returns the same one afterwards, so both benchmarks, and
// the repeated calls Google Benchmark makes to settle its iteration count, share it. Callers test
// the pointed-to object rather than the pointer and read its error text when that test fails.
// Logging to stderr is muted only around the opening.
OffscreenGl* Gl()
{
    static std::unique_ptr<OffscreenGl> gl = []
    {
        Log::SetStderrEnabled(false);
        auto opened = OpenOffscreen();
        Log::SetStderrEnabled(true);
        return opened;
    }();
    return gl.get();
}

/// Trees on a jittered grid across the slope, `count` placements.
std::vector<Matrix4x4> Forest(int count)
{
    std::vector<Matrix4x4> matrices;
    // Smallest square grid that holds every tree: 2000 gives ceil(44.7) = 45 columns, 10000 gives
    // exactly 100.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int i = 0; i < count; ++i)
    {
        // The column i % side spreads x from -190 to just under 190, and the row i / side, an
        // integer division, spreads z from 20 to just under 400. The jitter of up to 3 either way
        // depends on the index alone, so every run draws the same forest.
        const float x = (static_cast<float>(i % side) / static_cast<float>(side) - 0.5f) * 380.0f +
                        3.0f * std::sin(static_cast<float>(i) * 12.9898f);
        const float z = 20.0f + static_cast<float>(i / side) / static_cast<float>(side) * 380.0f +
                        3.0f * std::cos(static_cast<float>(i) * 78.233f);
        const float scale = 0.8f + 0.4f * std::fabs(std::sin(static_cast<float>(i)));
        // The height 0.1 * z follows the same incline as the gates in SlopeScene, so a change to
        // one slope has to be made to the other.
        matrices.push_back(Matrix4x4::TRS({x, 0.1f * z, z}, Quaternion::Euler(0, static_cast<float>(i * 37 % 360), 0),
                                          Vector3(scale, scale, scale)));
    }
    return matrices;
}

/// Splits placements into instanced draws of at most MAX_INSTANCES, as the render system does.
std::vector<InstancedDrawCall> Batches(const Mesh& mesh, const Material& material, const std::vector<Matrix4x4>& all)
{
    std::vector<InstancedDrawCall> calls;
    for (size_t first = 0; first < all.size(); first += InstancedDrawCall::MAX_INSTANCES)
    {
        InstancedDrawCall call;
        // The call keeps only the addresses of the mesh and material, so both must outlive the
        // returned batches; the matrices are copied.
        call.mesh = &mesh;
        call.material = &material;
        // Clamping to the list's size lets the last batch carry the remainder; an empty list never
        // enters the loop and yields no batches.
        const size_t last = std::min(all.size(), first + InstancedDrawCall::MAX_INSTANCES);
        call.matrices.assign(all.begin() + static_cast<std::ptrdiff_t>(first),
                             all.begin() + static_cast<std::ptrdiff_t>(last));
        calls.push_back(std::move(call));
    }
    return calls;
}

/// With KORVELD_ARTIFACT_DIR set, keeps the benchmarked picture for a look.
void SavePicture(GlRenderBackend& gl, RenderTexture& target, const char* name)
{
    const char* dir = std::getenv("KORVELD_ARTIFACT_DIR");
    if (dir && *dir)
    {
        (void)WritePng(std::filesystem::path(dir) / name, gl.ReadPixels(&target, 0, 0, WIDTH, HEIGHT), WIDTH, HEIGHT);
    }
}

// Scene data shared by both benchmarks. Its members point at each other: the environment at
// settings, the forest batches at the tree mesh and the trees material. A copied or moved scene
// would still refer to the original, so it is built in place and kept until the last frame.
struct SlopeScene
{
    RenderTexture target{WIDTH, HEIGHT, 24};
    std::shared_ptr<Mesh> ground = MakeGround(160, 400.0f);
    std::shared_ptr<Mesh> tree = MakeTree();
    std::shared_ptr<Mesh> gate = MakeQuad(0.1f, 1.8f, Color::White());
    Material snow{"Standard"};
    Material trees{"Custom/VertexColorSurface"};
    Material poles{"Unlit/Color"};
    RenderSettings settings;
    RenderEnvironment environment;
    CameraRenderInfo camera;
    std::vector<DrawCall> draws;
    std::vector<InstancedDrawCall> forest;

    SlopeScene()
    {
        auto texture = std::make_shared<Texture2D>(128, 128);
        for (int y = 0; y < 128; ++y)
        {
            for (int x = 0; x < 128; ++x)
            {
                // Brightness stays between 0.86 and 0.98, a soft ripple over near-white snow.
                const float v =
                    0.92f + 0.06f * std::sin(static_cast<float>(x) * 0.2f) * std::cos(static_cast<float>(y) * 0.15f);
                texture->SetPixel(x, y, Color(v, v, v + 0.03f, 1.0f));
            }
        }
        texture->Apply();
        snow.SetMainTexture(texture);
        poles.SetMainColor(Color(0.9f, 0.1f, 0.1f, 1.0f));
        auto sky = std::make_shared<Material>("Skybox/Procedural");
        sky->SetColor("_SkyTint", Color(0.3f, 0.5f, 0.9f, 1.0f));
        settings.skybox = sky;
        settings.fog = true;
        settings.fogMode = FogMode::ExponentialSquared;
        settings.fogDensity = 0.004f;
        settings.fogColor = Color(0.8f, 0.85f, 0.9f, 1.0f);
        environment.settings = &settings;
        LightInfo sun;
        sun.direction = Vector3(0.3f, -0.8f, 0.5f);
        // The sun must stay the first light, because the slope benchmark switches shadows through
        // lights[0].
        environment.lights.push_back(sun);
        camera =
            MakeCamera({0, 12, -10}, Quaternion::Euler(15, 0, 0), 60.0f, static_cast<float>(WIDTH) / HEIGHT, &target);
        camera.clearFlags = CameraClearFlags::Skybox;
        draws.push_back(MakeDraw(*ground, snow, Matrix4x4::Identity()));
        for (int i = 0; i < 120; ++i)
        {
            const float z = 10.0f + 3.0f * static_cast<float>(i);
            // Gates alternate sides, even ones at x = 4 and odd ones at -4. The last, i = 119,
            // stands at z = 367 and y = 36.7 + 0.9 = 37.6, where 0.9 is half the quad's height of
            // 1.8. Each gate is a separate draw call, unlike the instanced trees.
            draws.push_back(MakeDraw(*gate, poles, Matrix4x4::Translate({(i % 2 ? -4.0f : 4.0f), 0.1f * z + 0.9f, z})));
        }
        forest = Batches(*tree, trees, Forest(2000));
    }
};

void BM_SlopeSceneFrame1280x720(benchmark::State& state)
{
    if (!*Gl())
    {
        state.SkipWithError(("no OpenGL context: " + Gl()->error).c_str());
        return;
    }
    SlopeScene scene;
    const bool shadows = state.range(0) != 0;
    // The benchmark argument picks the variant: 0 renders without shadows, 1 with soft ones.
    scene.environment.lights[0].shadows = shadows ? LightShadows::Soft : LightShadows::None;
    GlRenderBackend& gl = *Gl()->renderer;
    gl.RenderCamera(scene.camera, scene.draws, scene.forest, scene.environment); // uploads
    // Finishing the warm-up frame here keeps its pending work out of the first timed iteration.
    gl.Finish();
    SavePicture(gl, scene.target, shadows ? "bench_gl_slope_shadows.png" : "bench_gl_slope.png");
    for (auto _ : state)
    {
        gl.RenderCamera(scene.camera, scene.draws, scene.forest, scene.environment);
        // OpenGL may queue commands and return early, so the wait belongs inside the loop; without
        // it the time could cover submission only. Wall-clock timing is used because the drawing
        // may happen off this thread.
        gl.Finish();
    }
    state.counters["draws"] = gl.LastDrawCount();
}
BENCHMARK(BM_SlopeSceneFrame1280x720)->ArgName("shadows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InstancedTrees10000(benchmark::State& state)
{
    if (!*Gl())
    {
        state.SkipWithError(("no OpenGL context: " + Gl()->error).c_str());
        return;
    }
    SlopeScene scene;
    // These batches point into scene, so they are declared after it and destroyed before it.
    const auto forest = Batches(*scene.tree, scene.trees, Forest(10000));
    GlRenderBackend& gl = *Gl()->renderer;
    // Clearing to a plain colour and passing an empty draw list leave out the sky, ground and
    // gates, so the trees dominate the frame.
    scene.camera.clearFlags = CameraClearFlags::SolidColor;
    gl.RenderCamera(scene.camera, {}, forest, scene.environment);
    gl.Finish();
    SavePicture(gl, scene.target, "bench_gl_trees.png");
    for (auto _ : state)
    {
        gl.RenderCamera(scene.camera, {}, forest, scene.environment);
        gl.Finish();
    }
    state.counters["draws"] = gl.LastDrawCount();
    state.counters["trees"] = 10000;
}
BENCHMARK(BM_InstancedTrees10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
