/*
 * Paints the picture of a quad onto the surfaces that rays from the camera meet, much as a slide
 * projector would. Project lays a grid over the quad, sends rays from the camera's position
 * through its points and, where the four corners of a cell hit one collider, lets DrawQuad blend
 * the cell into that surface's texture. Painted textures are collected in mTouched, which Save
 * writes as PNG files, so Save belongs after Project and covers the last run only.
 */
#include "game/testtools/authoring/ProjectionTool.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"
#include "game/testtools/authoring/ToolOutput.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace korveld
{

using engine::Color;
using engine::Log;
using engine::Texture2D;
using engine::Vector2;
using engine::Vector3;

namespace
{

std::shared_ptr<Texture2D> MainTexture(const engine::GameObject& object)
{
    const auto* renderer = object.GetComponent<engine::MeshRenderer>();
    const auto material = renderer != nullptr ? renderer->GetSharedMaterial() : nullptr;
    // Null when the renderer, the material or the texture is missing, or when the texture is not a
    // Texture2D.
    return material != nullptr ? std::dynamic_pointer_cast<Texture2D>(material->GetTexture("_MainTex")) : nullptr;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

std::shared_ptr<Texture2D> ProjectionTargetTexture(const engine::Collider* collider)
{
    if (collider == nullptr)
    {
        return nullptr;
    }
    if (const auto* terrain = dynamic_cast<const engine::TerrainCollider*>(collider))
    {
        const auto& data = terrain->GetTerrainData();
        if (data == nullptr || data->GetTerrainLayers().empty())
        {
            return nullptr;
        }
        // A terrain is painted through its first layer only; the textures of further layers are
        // not looked at.
        return data->GetTerrainLayers().front().diffuseTexture;
    }
    if (dynamic_cast<const engine::MeshCollider*>(collider) != nullptr)
    {
        return MainTexture(*collider->GetGameObject());
    }
    return nullptr;
}

bool ProjectionTool::Patch::SameCollider() const
{
    const engine::Collider* first = hit1.collider.Get();
    // Texture coordinates on different colliders need not belong to the same texture, so a cell
    // that spans two objects cannot be interpolated and is rejected.
    return first != nullptr && hit2.collider.Get() == first && hit3.collider.Get() == first &&
           hit4.collider.Get() == first;
}

std::shared_ptr<Texture2D> ProjectionTool::Patch::TargetTexture() const
{
    return ProjectionTargetTexture(hit1.collider.Get());
}

bool ProjectionTool::Patch::BlendGreaterZero() const
{
    return std::max({blend1, blend2, blend3, blend4}) > 0.0f;
}

void ProjectionTool::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ProjectionQuad);
    context.Remap(Camera);
}

int ProjectionTool::Project()
{
    // Cleared before the checks, so after a refused run Save writes nothing left from an earlier
    // one.
    mTouched.clear();
    if (ProjectionQuad == nullptr || Camera == nullptr)
    {
        Log::Error("projection tool: no quad or camera assigned");
        return 0;
    }
    const auto source = MainTexture(*ProjectionQuad);
    const auto* filter = ProjectionQuad->GetComponent<engine::MeshFilter>();
    const auto mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr || mesh->GetVertexCount() != 4)
    {
        Log::Info("Projection Object is not a quad");
        return 0;
    }
    if (source == nullptr)
    {
        Log::Error("projection tool: the quad has no source texture");
        return 0;
    }
    // Declared outside the try block so that a run broken off by an exception still returns the
    // number of cells painted so far.
    int hitCount = 0;
    try
    {
        const engine::Transform& quad = *ProjectionQuad->GetTransform();
        const Vector3 p0 = quad.TransformPoint(mesh->GetVertices()[0]);
        const Vector3 p2 = quad.TransformPoint(mesh->GetVertices()[2]);
        const Vector3 p3 = quad.TransformPoint(mesh->GetVertices()[3]);
        // Vertex 0 is the grid's origin, vertex 2 ends its width and vertex 3 its height. Vertex 1
        // is not read, so the quad must be a parallelogram with its vertices in this order.
        const Vector3 a = p2 - p0;
        const Vector3 b = p3 - p0;
        const Vector3 o = Camera->GetTransform()->GetPosition();
        // Values below 1 count as 1. A 64 x 32 picture with supersampling 2 gives a grid of 128 x
        // 64 points.
        const int supersampling = std::max(1, Supersampling);
        const int w = source->GetWidth() * supersampling;
        const int h = source->GetHeight() * supersampling;
        Log::Info("texture width = " + std::to_string(w) + ", heigt = " + std::to_string(h));

        const auto gridPoint = [&](int j, int i)
        { return p0 + a * (static_cast<float>(j) / static_cast<float>(w)) + b * (static_cast<float>(i) / static_cast<float>(h)); };
        // With supersampling a grid point takes the source pixel it lies in.
        const auto sourceColor = [&](int j, int i) { return source->GetPixel(j / supersampling, i / supersampling); };
        const auto cast = [&](const Vector3& point, engine::RaycastHit& hit, float& blend)
        {
            const Vector3 direction = (point - o).Normalized();
            if (!engine::Physics::Raycast(o, direction, hit, RAY_LENGTH))
            {
                return false;
            }
            // The cosine between the surface normal and the way back to the camera: 1 head-on, 0.5
            // at 60 degrees, 0 from 90 degrees on.
            blend = std::max(0.0f, -Vector3::Dot(hit.normal, direction));
            return true;
        };

        // A cell needs the next point in both directions, so 128 x 64 points make 127 x 63 = 8001
        // cells.
        for (int i = 0; i <= h - 2; ++i)
        {
            for (int j = 0; j <= w - 2; ++j)
            {
                Patch patch;
                patch.c1 = sourceColor(j, i);
                patch.c2 = sourceColor(j + 1, i);
                patch.c3 = sourceColor(j, i + 1);
                patch.c4 = sourceColor(j + 1, i + 1);
                // Fully transparent cells are dropped before the four raycasts; one corner with
                // some alpha is enough to keep the cell.
                if (patch.c1.a == 0.0f && patch.c2.a == 0.0f && patch.c3.a == 0.0f && patch.c4.a == 0.0f)
                {
                    continue;
                }
                patch.h1 = cast(gridPoint(j, i), patch.hit1, patch.blend1);
                patch.h2 = cast(gridPoint(j + 1, i), patch.hit2, patch.blend2);
                patch.h3 = cast(gridPoint(j, i + 1), patch.hit3, patch.blend3);
                patch.h4 = cast(gridPoint(j + 1, i + 1), patch.hit4, patch.blend4);
                if (!patch.AllHit() || !patch.SameCollider())
                {
                    continue;
                }
                const auto target = patch.TargetTexture();
                if (target == nullptr || !patch.BlendGreaterZero())
                {
                    continue;
                }
                DrawQuad(*target, patch.hit1.textureCoord, patch.hit2.textureCoord, patch.hit3.textureCoord,
                         patch.hit4.textureCoord, patch);
                ++hitCount;
                // Each texture is listed once, in the order of its first painted cell; Save
                // numbers the files by this order.
                if (std::find(mTouched.begin(), mTouched.end(), target) == mTouched.end())
                {
                    mTouched.push_back(target);
                }
            }
        }
    }
    catch (const std::exception& e)
    {
        Log::Error(std::string("exception: ") + e.what());
        return hitCount;
    }
    // Runs once per texture after all cells, not once per cell. An exception above skips this
    // step.
    for (const auto& texture : mTouched)
    {
        texture->Apply();
    }
    Log::Info("hitcount = " + std::to_string(hitCount));
    return hitCount;
}

void ProjectionTool::DrawQuad(Texture2D& target, const Vector2& t1, const Vector2& t2, const Vector2& t3,
                              const Vector2& t4, const Patch& patch) const
{
    const float w = static_cast<float>(target.GetWidth());
    const float h = static_cast<float>(target.GetHeight());
    // The corners come row by row, not around the outline, so these are two sides and both
    // diagonals of the cell.
    const float longest = std::max({(t1 - t2).Magnitude(), (t2 - t3).Magnitude(), (t3 - t4).Magnitude(),
                                    (t4 - t1).Magnitude()});
    // Gives enough steps that samples lie at most about one texel apart along the width: 1024 ·
    // 0.01 = 10.24 gives 11 steps.
    const int n = std::max(1, static_cast<int>(std::ceil(w * longest)));
    const float step = 1.0f / static_cast<float>(n);
    // Both s and u stop short of 1: the edge left out is the one where the neighbouring cell
    // starts, and that cell paints it.
    for (float s = 0.0f; s < 1.0f; s += step)
    {
        const Vector2 top = Vector2::Lerp(t1, t2, s);
        const Vector2 bottom = Vector2::Lerp(t3, t4, s);
        const Color topColor = Color::Lerp(patch.c1, patch.c2, s);
        const Color bottomColor = Color::Lerp(patch.c3, patch.c4, s);
        const float topWeight = engine::Mathf::Lerp(patch.blend1, patch.blend2, s);
        const float bottomWeight = engine::Mathf::Lerp(patch.blend3, patch.blend4, s);
        for (float u = 0.0f; u < 1.0f; u += step)
        {
            const Vector2 point = Vector2::Lerp(bottom, top, u);
            const Color color = Color::Lerp(bottomColor, topColor, u);
            // A corner weight of 1/3 or less (a surface turned 70.5 degrees or more away) receives nothing.
            const float weight = Clamp01(engine::Mathf::Lerp(bottomWeight, topWeight, u) * 1.5f - 0.5f);
            const int x = static_cast<int>(point.x * w);
            const int y = static_cast<int>(point.y * h);
            // The share of new colour is a product: source alpha 0.5, a cosine of 0.8 (weight 0.8
            // · 1.5 - 0.5 = 0.7) and Alpha 1 give 0.35.
            Color painted = Color::Lerp(target.GetPixel(x, y), color, color.a * weight * Alpha);
            // The blend mixes the alpha values too, so the texel is set back to opaque.
            painted.a = 1.0f;
            target.SetPixel(x, y, painted);
        }
    }
}

int ProjectionTool::Save(const std::string& relativePath) const
{
    int written = 0;
    for (std::size_t k = 0; k < mTouched.size(); ++k)
    {
        // The index follows the path directly: "wall" gives wall0.png, then wall1.png.
        const auto saved = ToolOutput::SavePng(OutputFolder, relativePath + std::to_string(k) + ".png", *mTouched[k]);
        if (!saved)
        {
            Log::Error("projection not saved: " + saved.Error());
            // A failed file does not stop the others; its number stays unused and it is missing
            // from the returned count.
            continue;
        }
        ++written;
    }
    return written;
}

} // namespace korveld
