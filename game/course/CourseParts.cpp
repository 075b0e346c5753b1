/*
 * Builds, shows and tears down the scene objects that course segments are made of, and picks and
 * prepares their materials. A part is created hidden and, if it has a collider, without a
 * collision mesh; RebuildCollider supplies that mesh and Show makes the part visible. RemovePart
 * and the two Destroy methods end an object's life and clear the caller's handle. The class keeps
 * no state, so everything works on the arguments alone.
 */
#include "game/course/CourseParts.h"

#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/terrain/Terrain.h"
#include "game/course/Flag.h"
#include "game/course/FlagPair.h"
#include "game/course/TrackRenderer.h"
#include "game/model/WeatherSetting.h"

namespace korveld
{

CourseMaterials CourseParts::ChooseMaterials(WeatherType weather, const WeatherMaterials& center,
                                             const WeatherMaterials& border)
{
    switch (weather)
    {
    case WeatherType::Snow:
        return {center.snow, border.snow};
    case WeatherType::Ice:
        return {center.ice, border.ice};
    // Sun leaves the switch and shares the return below, which also serves a value outside the
    // three cases.
    case WeatherType::Sun:
        break;
    }
    return {center.sun, border.sun};
}

std::shared_ptr<engine::Material> CourseParts::CopyMaterial(const std::shared_ptr<engine::Material>& source,
                                                            std::string_view what)
{
    if (source == nullptr)
    {
        engine::Log::Warning(std::string("course renderer template has no ") + std::string(what) +
                             " material for this weather");
        // Returning a material instead of null lets a caller use the result without a check.
        return std::make_shared<engine::Material>("Korveld/Course");
    }
    // A copy is made so that floats set later do not change the template's material.
    return engine::Material::Instantiate(*source);
}

void CourseParts::ApplyWeatherFloats(const WeatherSetting* weather, engine::Material* high, engine::Material* low,
                                     engine::Material* border)
{
    if (weather == nullptr)
    {
        return;
    }
    // Either surface may be null and is skipped on its own, without affecting the other.
    for (engine::Material* surface : {high, low})
    {
        if (surface != nullptr)
        {
            surface->SetFloat("_ShadowStrength", weather->ShadowStrength);
            surface->SetFloat("_Lightness", weather->Lightness);
            surface->SetFloat("_LightnessHard", weather->LightnessHard);
            surface->SetFloat("_LightOffset", weather->LightOffset);
        }
    }
    if (border != nullptr)
    {
        border->SetFloat("_ShadowStrength", weather->ShadowStrength);
        border->SetFloat("_Lightness", weather->Lightness);
        border->SetFloat("_LightOffset", weather->LightOffset);
    }
}

engine::MeshRenderer* CourseParts::CreatePart(const std::string& name, engine::GameObject& parent,
                                              const std::shared_ptr<engine::Material>& material,
                                              const std::shared_ptr<engine::Mesh>& mesh, const engine::Terrain* terrain,
                                              const std::shared_ptr<engine::PhysicMaterial>& physicsMaterial,
                                              bool withCollider, int layer)
{
    engine::GameObject* part = parent.CreateChild(name);
    if (auto* filter = part->AddComponent<engine::MeshFilter>())
    {
        filter->SetSharedMesh(mesh);
    }
    engine::MeshRenderer* renderer = part->AddComponent<engine::MeshRenderer>();
    if (renderer != nullptr)
    {
        renderer->SetSharedMaterial(material);
        renderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
        // Without a terrain the renderer keeps the light-map settings it was created with.
        if (terrain != nullptr)
        {
            renderer->SetLightmapIndex(terrain->GetLightmapIndex());
            renderer->SetLightmapScaleOffset(terrain->GetLightmapScaleOffset());
        }
    }
    if (withCollider)
    {
        // The collider gets its physic material here but no mesh; that arrives when
        // RebuildCollider is called for the part.
        if (auto* collider = part->AddComponent<engine::MeshCollider>())
        {
            collider->SetSharedMaterial(physicsMaterial);
        }
    }
    part->SetLayer(layer);
    // The part stays hidden until Show is called, so one whose mesh is not filled yet is not
    // drawn.
    if (renderer != nullptr)
    {
        renderer->SetEnabled(false);
    }
    return renderer;
}

void CourseParts::RebuildCollider(engine::MeshRenderer* part, const std::shared_ptr<engine::Mesh>& mesh)
{
    if (part == nullptr)
    {
        return;
    }
    if (auto* collider = part->GetComponent<engine::MeshCollider>())
    {
        // Setting null first makes the second call a real change even when `mesh` is the object
        // already assigned.
        collider->SetSharedMesh(nullptr);
        collider->SetSharedMesh(mesh);
    }
}

void CourseParts::Show(engine::MeshRenderer* part, bool visible)
{
    if (part != nullptr)
    {
        part->SetEnabled(visible);
    }
}

// A handle whose renderer is gone skips straight to being cleared, so a second call does nothing
// more.
void CourseParts::RemovePart(engine::Handle<engine::MeshRenderer>& part)
{
    if (engine::MeshRenderer* renderer = part.Get())
    {
        renderer->SetSharedMaterial(nullptr);
        engine::GameObject* object = renderer->GetGameObject();
        // An object already being destroyed, for example along with its parent, must not be
        // destroyed a second time.
        if (object != nullptr && !object->IsBeingDestroyed())
        {
            engine::DestroyImmediate(object);
        }
    }
    part = nullptr;
}

void CourseParts::DestroyObject(engine::Handle<engine::GameObject>& object)
{
    if (engine::GameObject* go = object.Get(); go != nullptr && !go->IsBeingDestroyed())
    {
        engine::DestroyImmediate(go);
    }
    object = nullptr;
}

// The handle refers to the Flag component, so the object to destroy is looked up through it.
void CourseParts::DestroyFlagObject(engine::Handle<Flag>& flag)
{
    if (Flag* pole = flag.Get())
    {
        engine::GameObject* object = pole->GetGameObject();
        if (object != nullptr && !object->IsBeingDestroyed())
        {
            engine::DestroyImmediate(object);
        }
    }
    flag = nullptr;
}

FlagPair CourseParts::PlaceGate(Flag* left, Flag* right, const engine::Vector3& leftPos,
                                const engine::Vector3& rightPos, const engine::Vector3& direction, float scale,
                                TrackDefinition::ControlPoint* controlPoint)
{
    if (left != nullptr)
    {
        left->SetPosDirScale(leftPos, direction, scale);
    }
    if (right != nullptr)
    {
        right->SetPosDirScale(rightPos, direction, scale);
    }
    FlagPair pair;
    // Set takes right before left, the reverse of this method's own parameters, for poles and
    // positions alike. A missing pole is passed on as null, so the gate still receives both
    // positions.
    pair.Set(right, left, rightPos, leftPos, controlPoint, false);
    return pair;
}

Flag* CourseParts::MakeFlag(const Flag& prefab, engine::GameObject& parent, const std::string& name)
{
    Flag* copy = engine::Instantiate(prefab, parent.GetTransform());
    if (copy == nullptr)
    {
        engine::Log::Error("could not copy the pole template for " + name);
        return nullptr;
    }
    copy->GetGameObject()->SetName(name);
    return copy;
}

bool CourseParts::SpanIsBuildable(const TrackRenderer& renderer, const TrackDefinition::ControlPoint* start,
                                  const TrackDefinition::ControlPoint* end)
{
    if (start == nullptr || end == nullptr)
    {
        return false;
    }
    // The null checks come first because the sample indices are read through both pointers here.
    return SamplesAreBuildable(renderer, start->SampleIndex, end->SampleIndex);
}

bool CourseParts::SamplesAreBuildable(const TrackRenderer& renderer, int s0, int s1)
{
    const int n = static_cast<int>(renderer.SamplePoints().size());
    // With 100 samples, 0 to 99 passes and 0 to 100 fails. Equal ends pass, and with no samples
    // every range fails, since s1 would have to be both at least 0 and below 0.
    return s0 >= 0 && s1 >= s0 && s1 < n;
}

FlagPair* CourseParts::GateAt(std::vector<FlagPair>& gates, int idx)
{
    if (idx < 0 || idx >= static_cast<int>(gates.size()))
    {
        engine::Log::Error("gate index " + std::to_string(idx) + " outside the course's " +
                           std::to_string(gates.size()) + " gates");
        return nullptr;
    }
    // The pointer leads into the vector's own storage, so it must not be kept across a change that
    // reallocates or shifts the list.
    return &gates[static_cast<std::size_t>(idx)];
}

} // namespace korveld
