/*
 * Two authoring components that turn scene objects into files. The first poses each listed object
 * in front of the main camera, renders its views into a small render texture, copies them into
 * shared atlases, settles their alpha and writes them as PNG. The second merges the sub-meshes of
 * one object into a mesh on another and exports that mesh as OBJ text. Both run from Start and
 * resolve their output folder the same way. They work on the live scene, switching objects on and
 * off, and the atlas pass also reconfigures the main camera.
 */
#include "game/world/BillboardCreator.h"

#include "engine/core/Log.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <sstream>

namespace korveld
{

using engine::Color;
using engine::Quaternion;
using engine::Vector3;

namespace
{

std::filesystem::path FolderOr(const std::filesystem::path& folder)
{
    return folder.empty() ? engine::Platform::Get().Folders().data : folder;
}

/// Bounds of what is rendered: the box collider's, else the renderer's, else the first child renderer's.
std::optional<engine::Bounds> BoundsOf(const engine::GameObject& object)
{
    if (const auto* box = object.GetComponent<engine::BoxCollider>())
    {
        return box->GetBounds();
    }
    if (const auto* renderer = object.GetComponent<engine::Renderer>())
    {
        return renderer->GetBounds();
    }
    if (const auto* child = object.GetComponentInChildren<engine::Renderer>(true))
    {
        return child->GetBounds();
    }
    return std::nullopt;
}

// Encoding comes first, so when it fails a file already at the path stays untouched. Failures are
// logged here; CreateAtlases ignores the result, so one failed atlas does not keep the next from
// being written.
bool WritePng(const engine::Texture2D& texture, const std::filesystem::path& path)
{
    auto png = texture.EncodeToPNG();
    if (!png)
    {
        engine::Log::Error("BillboardCreator: cannot encode " + path.string() + ": " + png.Error());
        return false;
    }
    const std::string bytes(png.Value().begin(), png.Value().end());
    if (auto written = engine::AtomicFile::Write(path, bytes, 0644); !written)
    {
        engine::Log::Error("BillboardCreator: cannot write " + path.string() + ": " + written.Error());
        return false;
    }
    return true;
}

} // namespace

void BillboardCreator::Start()
{
    CreateAtlases();
}

void BillboardCreator::CreateAtlases()
{
    // Sizes and tile counts below 1 are raised to 1, so no atlas has an empty size and the modulo
    // and division by th below are defined.
    const int w = std::max(1, BillboardImageWidth);
    const int h = std::max(1, BillboardImageHeight);
    const int th = std::max(1, TilingHorizontal);
    const int tv = std::max(1, TilingVertical);
    // The side and normals atlases hold two views per tile, the top atlas one. With 128 x 128
    // views and 4 x 2 tiles, side and normals are 1024 x 256 pixels and top is 512 x 256.
    engine::Texture2D side(2 * w * th, h * tv, engine::TextureFormat::RGBA32, false);
    engine::Texture2D top(w * th, h * tv, engine::TextureFormat::RGBA32, false);
    engine::Texture2D normals(2 * w * th, h * tv, engine::TextureFormat::RGBA32, false);
    for (engine::GameObject* object : ObjectsToRender)
    {
        if (object != nullptr)
        {
            object->SetActive(false);
        }
    }
    engine::Camera* camera = engine::RenderSystem::Get().GetMainCamera();
    KV_GUARD_VOID(camera != nullptr, "BillboardCreator: no main camera to render with");
    const Color background(0.0f, 0.0f, 0.0f, 0.0f);
    for (std::size_t i = 0; i < ObjectsToRender.size(); ++i)
    {
        engine::GameObject* object = ObjectsToRender[i];
        if (object == nullptr)
        {
            // A null entry is skipped but still uses up its index, so the objects after it keep
            // their tiles.
            continue;
        }
        object->SetActive(true);
        engine::Transform* t = object->GetTransform();
        t->SetPosition(Vector3::Zero());
        auto target = std::make_shared<engine::RenderTexture>(w, h, 24);
        const std::shared_ptr<engine::RenderTexture> previous = camera->GetTargetTexture();
        camera->SetTargetTexture(target);
        camera->SetOrthographic(true);

        engine::Bounds bounds;
        if (auto found = BoundsOf(*object))
        {
            bounds = *found;
        }
        else
        {
            engine::Log::Error("could not found collider or renderer on object " + object->GetName());
        }
        // The larger horizontal size is the frame width, since the quarter turn for the side view
        // swaps x and z. An object 2 wide, 3 deep and 4 high gives a = 3, b = 4 and an aspect of
        // 0.75.
        const float a = std::max(bounds.Size().x, bounds.Size().z);
        const float b = bounds.Size().y;
        std::ostringstream line;
        line << "object " << i << " width = " << a << ", height = " << b;
        engine::Log::Info(line.str());

        camera->SetAspect(b > 0.0f ? a / b : 1.0f);
        camera->SetRect(engine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
        camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(background);
        // For bounds from z = -2 to 2 the camera stands at 2 * -2 - 1 = -5, three units before the
        // front. The far distance below is then 10 + 5 + 2 = 17, reaching z = 12, ten units behind
        // the back.
        const float cameraZ = 2.0f * bounds.Min().z - 1.0f;
        camera->GetTransform()->SetPosition(Vector3(bounds.center.x, bounds.center.y, cameraZ));
        camera->GetTransform()->SetRotation(Quaternion::Identity());
        camera->SetNearClipPlane(0.5f);
        camera->SetFarClipPlane(10.0f - cameraZ + bounds.Max().z);
        camera->SetOrthographicSize(b / 2.0f);

        // Tiles fill a row first: with th = 4, object 5 lands in column 1, row 1. A tile inside
        // the atlas needs i below th * tv.
        const int column = static_cast<int>(i) % th;
        const int row = static_cast<int>(i) / th;
        const engine::Rect whole(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
        // Renders the current pose and copies it to the atlas at x, y. The target is made active
        // first because ReadPixels reads from the active render texture.
        auto renderInto = [&](engine::Texture2D& atlas, int x, int y, bool asNormals)
        {
            engine::RenderTexture::SetActive(target.get());
            if (asNormals)
            {
                camera->RenderWithShader(NormalsShader);
            }
            else
            {
                camera->Render();
            }
            atlas.ReadPixels(whole, x, y, false);
            engine::RenderTexture::SetActive(nullptr);
        };
        // Front view, then the side view a quarter turn on; each also with the normals shader.
        t->SetRotation(Quaternion::Euler(0.0f, FlipObjectFront ? 0.0f : 180.0f, 0.0f));
        renderInto(side, 2 * w * column, h * row, false);
        renderInto(normals, 2 * w * column, h * row, true);
        // Multiplying from the left adds the turn to the front pose, so the order of the views
        // matters. With both flips off the object goes from 180 degrees to 180 - 90 = 90, and the
        // top view's further -90 brings it to 0 before the tip.
        t->SetRotation(Quaternion::Euler(0.0f, FlipObjectSide ? 90.0f : -90.0f, 0.0f) * t->GetRotation());
        renderInto(side, 2 * w * column + w, h * row, false);
        renderInto(normals, 2 * w * column + w, h * row, true);
        // Top view: a quarter turn back about the vertical, then tipped onto its back towards the camera.
        t->SetRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f) * Quaternion::Euler(0.0f, -90.0f, 0.0f) *
                       t->GetRotation());
        // Tipping turns the object's height into depth, so the camera leaves the height of the
        // bounds' centre and looks along the level of the object's origin.
        camera->GetTransform()->SetPosition(Vector3(bounds.center.x, 0.0f, cameraZ));
        renderInto(top, w * column, h * row, false);

        camera->SetTargetTexture(previous);
        object->SetActive(false);
    }

    // Covered pixels become opaque; in the normals atlas untouched black becomes opaque blue (a normal facing out).
    for (engine::Texture2D* atlas : {&side, &top})
    {
        std::vector<Color> pixels = atlas->GetPixels();
        for (Color& c : pixels)
        {
            if (c.r != background.r)
            {
                c.a = 1.0f;
            }
        }
        (void)atlas->SetPixels(pixels);
    }
    // Unlike the colour atlases, where the background keeps its zero alpha, this atlas ends with
    // alpha 1 in every pixel.
    std::vector<Color> pixels = normals.GetPixels();
    for (Color& c : pixels)
    {
        c = c.r == 0.0f && c.g == 0.0f && c.b == 0.0f ? Color(0.0f, 0.0f, 1.0f, 1.0f) : Color(c.r, c.g, c.b, 1.0f);
    }
    (void)normals.SetPixels(pixels);

    const std::filesystem::path folder = FolderOr(OutputFolder);
    WritePng(side, folder / "billboard.png");
    if (RenderTopView)
    {
        WritePng(top, folder / "spritesTop.png");
    }
    WritePng(normals, folder / "normals.png");
}

void BillboardCreator::RemapReferences(const engine::CloneContext& context)
{
    for (engine::GameObject*& object : ObjectsToRender)
    {
        context.Remap(object);
    }
}

// ---- TreeCombiner ----

void TreeCombiner::Start()
{
    (void)Combine();
}

std::string TreeCombiner::ObjText(const std::string& groupName, const engine::Mesh& mesh,
                                  const std::vector<std::string>& materialNames)
{
    // The default text form of numbers, as the running system writes them.
    std::ostringstream out;
    out << "g " << groupName << "\n";
    for (const Vector3& v : mesh.GetVertices())
    {
        out << "v " << v.x << " " << v.y << " " << v.z << "\n";
    }
    out << "\n";
    for (const Vector3& n : mesh.GetNormals())
    {
        out << "vn " << n.x << " " << n.y << " " << n.z << "\n";
    }
    out << "\n";
    for (const engine::Vector2& uv : mesh.GetUVs(0))
    {
        out << "vt " << uv.x << " " << uv.y << "\n";
    }
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const std::string material =
            static_cast<std::size_t>(s) < materialNames.size() ? materialNames[static_cast<std::size_t>(s)] : "";
        out << "\n" << "usemtl " << material << "\n" << "usemap " << material << "\n";
        const std::vector<int>& triangles = mesh.GetTriangles(s);
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        {
            // OBJ indices start at 1, mesh indices at 0. One index serves position, texture
            // coordinate and normal alike, so triangle 0, 1, 2 becomes "f 1/1/1 2/2/2 3/3/3" and
            // the three lists must run in parallel.
            const int a = triangles[i] + 1;
            const int b = triangles[i + 1] + 1;
            const int c = triangles[i + 2] + 1;
            out << "f " << a << "/" << a << "/" << a << " " << b << "/" << b << "/" << b << " " << c << "/" << c
                << "/" << c << "\n";
        }
    }
    return out.str();
}

// Changes the scene first and exports second, so a refused or failed export returns false with the
// merged mesh already shown on the output and the input hidden.
bool TreeCombiner::Combine()
{
    KV_GUARD(Input != nullptr && Output != nullptr, false, "TreeCombiner: input or output is not set");
    const auto* inputFilter = Input->GetComponent<engine::MeshFilter>();
    const auto* inputRenderer = Input->GetComponent<engine::MeshRenderer>();
    KV_GUARD(inputFilter != nullptr && inputFilter->GetSharedMesh() != nullptr && inputRenderer != nullptr, false,
             "TreeCombiner: the input " + Input->GetName() + " has no mesh or renderer");
    const engine::Mesh& source = *inputFilter->GetSharedMesh();
    std::vector<engine::CombineInstance> parts;
    for (int s = 0; s < source.GetSubMeshCount(); ++s)
    {
        // The matrix carries the input's world placement into the merged vertices. The parts hold
        // a plain pointer to the source mesh, so they must be combined before the output's filter
        // gets its new mesh; this matters when input and output are the same object.
        parts.push_back({&source, Input->GetTransform()->LocalToWorldMatrix(), s});
    }
    Input->SetActive(false);
    auto merged = std::make_shared<engine::Mesh>(Output->GetName());
    (void)merged->CombineMeshes(parts, true);
    auto* renderer = Output->GetComponent<engine::MeshRenderer>();
    if (renderer == nullptr)
    {
        renderer = Output->AddComponent<engine::MeshRenderer>();
    }
    const auto& materials = inputRenderer->GetSharedMaterials();
    renderer->SetSharedMaterial(materials.empty() ? nullptr : materials.back());
    auto* filter = Output->GetComponent<engine::MeshFilter>();
    if (filter == nullptr)
    {
        filter = Output->AddComponent<engine::MeshFilter>();
    }
    filter->SetSharedMesh(merged);
    Output->SetActive(true);

    // The file name is scene data: it may name a file inside "Assets/" only.
    const std::filesystem::path relative(Filename);
    // "trees/oak.obj" passes, while an empty name, an absolute path or a root name is refused. The
    // loop refuses any ".." part, even in "a/../oak.obj", which would still end inside the folder.
    bool inside = !Filename.empty() && !relative.is_absolute() && !relative.has_root_name();
    for (const auto& part : relative)
    {
        inside = inside && part != "..";
    }
    KV_GUARD(inside, false, "TreeCombiner: refused to write '" + Filename + "' outside Assets/");
    std::vector<std::string> names;
    for (const auto& material : renderer->GetSharedMaterials())
    {
        names.push_back(material != nullptr ? material->GetName() : "");
    }
    const std::filesystem::path path = FolderOr(OutputFolder) / "Assets" / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    auto written = engine::AtomicFile::Write(path, ObjText(Output->GetName(), *merged, names), 0644);
    KV_GUARD(written, false, "TreeCombiner: cannot write " + path.string() + ": " + written.Error());
    return true;
}

void TreeCombiner::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Input);
    context.Remap(Output);
}

} // namespace korveld
