/*
 * Opens a hidden window with its renderer, builds meshes in memory, fills in camera and draw
 * records, and saves pixels as PNG files. A test first calls OpenOffscreen and checks the result,
 * then pairs a mesh from one of the Make functions with a material through MakeDraw and describes
 * the view with MakeCamera. Pixels read back can go to WritePng under the folder from ArtifactDir.
 * The helpers share no state. The meshes share one winding: for a triangle a, b, c, the cross
 * product (b - a) x (c - a) points out of the visible side.
 */
#pragma once

// Scene builders shared by the GL tests and the GL benchmarks: a few meshes, a camera and the
// off-screen renderer. Header-only so the benchmark can include it without a library.

#include "engine/core/Log.h"
#include "engine/gl/GlRenderBackend.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/sdl/ApplicationWindow.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine::gltest
{

/// The off-screen window and its renderer; the renderer dies before the window.
struct OffscreenGl
{
    std::unique_ptr<ApplicationWindow> window;
    std::unique_ptr<GlRenderBackend> renderer;
    std::string error;

    // Declaring a destructor suppresses the implicit moves, and the unique_ptr members rule out
    // copies, so the struct is handed around by pointer.
    ~OffscreenGl() { renderer.reset(); }
    explicit operator bool() const { return renderer != nullptr; }
};

// The returned pointer is never null, even on failure. Callers must test the object it points to,
// as in `if (!*gl)`, and then read `error`.
inline std::unique_ptr<OffscreenGl> OpenOffscreen(int width = 64, int height = 64)
{
    auto gl = std::make_unique<OffscreenGl>();
    WindowSettings settings;
    settings.title = "korveld-test";
    settings.width = width;
    settings.height = height;
    settings.offscreen = true;
    settings.audio = false;
    settings.vsync = 0;
    auto window = ApplicationWindow::Open(settings);
    if (!window)
    {
        gl->error = window.Error();
        return gl;
    }
    gl->window = std::move(window).Value();
    gl->renderer = gl->window->TakeRenderer();
    return gl;
}

/// A quad in the xy plane centred on the origin, facing -z (towards a camera looking along +z).
inline std::shared_ptr<Mesh> MakeQuad(float width, float height, const Color& color)
{
    auto mesh = std::make_shared<Mesh>("quad");
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    // Corners run bottom left, top left, top right, bottom right. A 2 by 4 quad has x from -1 to 1
    // and y from -2 to 2. Normals, UVs and colours below follow this same order, one per corner.
    mesh->SetVertices({{-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}});
    (void)mesh->SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
    (void)mesh->SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    (void)mesh->SetColors(std::vector<Color>(4, color));
    (void)mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
}

/// A small tree: a four-sided trunk and a four-sided cone of needles, vertex-coloured.
inline std::shared_ptr<Mesh> MakeTree()
{
    auto mesh = std::make_shared<Mesh>("tree");
    std::vector<Vector3> vertices;
    std::vector<Color> colors;
    std::vector<int> triangles;
    // Appends four points a quarter turn apart (1.5707963 is half of pi) and returns the index of
    // the first. Colours grow in step with vertices, so the two arrays stay the same length.
    auto ring = [&](float y, float radius, const Color& color)
    {
        const int first = static_cast<int>(vertices.size());
        for (int i = 0; i < 4; ++i)
        {
            const float a = 1.5707963f * static_cast<float>(i);
            vertices.push_back({radius * std::cos(a), y, radius * std::sin(a)});
            colors.push_back(color);
        }
        return first;
    };
    const Color bark(0.35f, 0.22f, 0.1f, 1.0f);
    const Color needles(0.1f, 0.4f, 0.15f, 1.0f);
    const int trunkBottom = ring(0.0f, 0.2f, bark);
    const int trunkTop = ring(1.0f, 0.2f, bark);
    for (int i = 0; i < 4; ++i)
    {
        // Wraps the last side back to the first point: for i = 3, j = 0, giving triangles 3, 7, 4
        // and 3, 4, 0.
        const int j = (i + 1) % 4;
        triangles.insert(triangles.end(),
                         {trunkBottom + i, trunkTop + i, trunkTop + j, trunkBottom + i, trunkTop + j, trunkBottom + j});
    }
    // The crown starts at the height of the trunk top but needs its own points, because radius and
    // colour differ. They take indices 8 to 11, and the tip is 12.
    const int crown = ring(1.0f, 1.5f, needles);
    const int tip = static_cast<int>(vertices.size());
    vertices.push_back({0.0f, 6.0f, 0.0f});
    colors.push_back(needles);
    for (int i = 0; i < 4; ++i)
    {
        triangles.insert(triangles.end(), {crown + i, tip, crown + (i + 1) % 4});
    }
    mesh->SetVertices(vertices);
    (void)mesh->SetColors(colors);
    (void)mesh->SetTriangles(triangles);
    // Must come after the triangles are set, since the normals are derived from them.
    mesh->RecalculateNormals();
    return mesh;
}

/// A heightfield grid of `cells` × `cells` quads over `size` metres, gently rolling, lit.
inline std::shared_ptr<Mesh> MakeGround(int cells, float size)
{
    auto mesh = std::make_shared<Mesh>("ground");
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    // Points per side, one more than the quads. `cells` must be at least 1, because it is a
    // divisor below.
    const int n = cells + 1;
    for (int z = 0; z < n; ++z)
    {
        for (int x = 0; x < n; ++x)
        {
            const float fx = static_cast<float>(x) / static_cast<float>(cells);
            const float fz = static_cast<float>(z) / static_cast<float>(cells);
            // Waves of at most 8 units either way ride on a slope that climbs 40 units from the
            // near edge to the far one.
            const float height = 8.0f * std::sin(fx * 6.0f) * std::cos(fz * 5.0f) + 40.0f * fz;
            // The grid is centred in x but runs from 0 to `size` in z, so it lies ahead of a
            // camera at the origin looking along +z.
            vertices.push_back({(fx - 0.5f) * size, height, fz * size});
            uvs.push_back({fx * 16.0f, fz * 16.0f});
        }
    }
    for (int z = 0; z < cells; ++z)
    {
        for (int x = 0; x < cells; ++x)
        {
            // Index of the quad's near left corner; adding n steps one row along z. With 2 cells,
            // n is 3, and the quad at x = 1, z = 1 gets 4, 7, 8 and 4, 8, 5.
            const int i = z * n + x;
            triangles.insert(triangles.end(), {i, i + n, i + n + 1, i, i + n + 1, i + 1});
        }
    }
    mesh->SetVertices(vertices);
    (void)mesh->SetUVs(0, uvs);
    (void)mesh->SetTriangles(triangles);
    mesh->RecalculateNormals();
    return mesh;
}

/// A perspective camera at `position` turned by `rotation` (identity looks along +z).
inline CameraRenderInfo MakeCamera(const Vector3& position, const Quaternion& rotation, float fov, float aspect,
                                   RenderTexture* target)
{
    CameraRenderInfo camera;
    camera.cameraName = "test";
    camera.position = position;
    // The inverse brings world points into the camera's frame, then the z flip gives the OpenGL
    // convention of looking along -z. For an unrotated camera at (0, 0, -10), the world origin
    // becomes (0, 0, 10) and then (0, 0, -10).
    camera.worldToCamera =
        Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) * Matrix4x4::TRS(position, rotation, Vector3::One()).Inverse();
    camera.projection = Matrix4x4::Perspective(fov, aspect, 0.3f, 2000.0f);
    camera.target = target;
    // Without a target, pixelRect keeps its default value.
    if (target)
    {
        camera.pixelRect = Rect(0, 0, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    }
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = Color(0.1f, 0.1f, 0.3f, 1.0f);
    return camera;
}

// Stores only the addresses of the mesh and material, so both must outlive the draw call; don't
// pass temporaries.
inline DrawCall MakeDraw(const Mesh& mesh, const Material& material, const Matrix4x4& localToWorld)
{
    DrawCall draw;
    draw.mesh = &mesh;
    draw.material = &material;
    draw.localToWorld = localToWorld;
    return draw;
}

/// Folder for pictures the tests write: $KORVELD_ARTIFACT_DIR, else the build's artifact folder.
inline std::filesystem::path ArtifactDir()
{
    // A variable that is set but empty counts as unset. Without the build macro, the fallback is
    // the system's temporary folder.
    const char* env = std::getenv("KORVELD_ARTIFACT_DIR");
#ifdef KORVELD_ARTIFACT_DIR
    std::filesystem::path dir = env && *env ? env : KORVELD_ARTIFACT_DIR;
#else
    std::filesystem::path dir = env && *env ? env : std::filesystem::temp_directory_path();
#endif
    // The error_code overload keeps a failure from throwing; a missing folder then shows up when
    // WritePng cannot open its file.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

/// Writes pixels (rows from the bottom) as a PNG; answers the error text, empty on success.
inline std::string WritePng(const std::filesystem::path& path, const std::vector<Color>& pixels, int width, int height)
{
    Texture2D image(width, height, TextureFormat::RGBA32, false);
    // Setting the pixels and encoding both come before the file is opened, so a failure in either
    // leaves an existing picture untouched.
    if (auto set = image.SetPixels(pixels); !set)
    {
        return set.Error();
    }
    auto png = image.EncodeToPNG();
    if (!png)
    {
        return png.Error();
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
    // A failed open also leaves the stream in a failed state, so this one test reports it too.
    return file ? std::string() : "cannot write " + path.string();
}

} // namespace korveld::engine::gltest
