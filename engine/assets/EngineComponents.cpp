/*
 * Registers the engine's component types with the registry, giving each a field function that
 * serves both directions. Such a function copies a value out of the component, passes it through
 * the SceneArchive, and puts it back only when the archive is reading, so writing leaves the
 * component as it was. Lists go through small record structs with their own Serialize. Terrain
 * heights take a longer path: TerrainDataField converts between TerrainData and a heightfield
 * asset, and two static maps keep that conversion one to one, so components that share terrain
 * data before a save can share it again after a load.
 */
#include "engine/assets/EngineComponents.h"

#include "engine/anim/Animation.h"
#include "engine/assets/AssetCodecs.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/SceneLightmaps.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"

#include <map>

namespace korveld::engine
{

namespace
{
// Takes the base Renderer, so the fields are not tied to one renderer type. The materials go
// through a local list because the archive needs a variable to read into, while the component is
// reached through its getter and setter.
void RendererFields(Renderer& r, SceneArchive& a)
{
    std::vector<std::shared_ptr<Material>> materials = r.GetSharedMaterials();
    a.Asset("materials", materials);
    if (a.IsReading())
        r.SetSharedMaterials(std::move(materials));
    // KV_PROPERTY starts from the getter's value and on reading hands the setter whatever Field
    // left in that copy. The setter therefore runs on each read, whatever the archive holds for
    // the key.
    KV_PROPERTY(a, "shadowCasting", r.GetShadowCastingMode(), r.SetShadowCastingMode);
    KV_PROPERTY(a, "receiveShadows", r.GetReceiveShadows(), r.SetReceiveShadows);
    KV_PROPERTY(a, "lightmapIndex", r.GetLightmapIndex(), r.SetLightmapIndex);
    KV_PROPERTY(a, "lightmapScaleOffset", r.GetLightmapScaleOffset(), r.SetLightmapScaleOffset);
}
// Gives a texture a Serialize method, so that a list of lightmaps can go through Field as a list
// of records, each holding one asset.
struct LightmapFile
{
    std::shared_ptr<Texture2D> texture;
    void Serialize(SceneArchive& a) { a.Asset("texture", texture); }
};

// The same kind of record for a terrain layer. It holds a copy of the layer, so reading changes
// nothing in the terrain until the layers are handed back as a whole.
struct LayerFile
{
    TerrainLayer layer;
    void Serialize(SceneArchive& a)
    {
        a.Field("name", layer.name);
        // The texture goes through Asset, not Field: it is an asset reference, while the name and
        // the tiling are plain values.
        a.Asset("diffuse", layer.diffuseTexture);
        a.Field("tileSize", layer.tileSize);
        a.Field("tileOffset", layer.tileOffset);
    }
};

/// One TerrainData per heightfield asset, so a terrain and its collider read from one asset share one height grid.
std::shared_ptr<TerrainData> TerrainDataFor(const std::shared_ptr<HeightfieldAsset>& field)
{
    // The asset's address serves only as a key, and the data is held weakly, so the map alone
    // keeps no terrain alive. The map has no lock, so calls must not overlap between threads.
    static std::map<const HeightfieldAsset*, std::weak_ptr<TerrainData>> shared;
    if (field == nullptr)
        return nullptr;
    if (auto it = shared.find(field.get()); it != shared.end())
    {
        // The lock fails once the last terrain or collider using the data has let go of it. The
        // data is then built again from the asset below.
        if (auto existing = it->second.lock())
            return existing;
    }
    auto data = std::make_shared<TerrainData>(field->resolution, Vector3(field->sizeX, field->sizeY, field->sizeZ));
    // Heights that are refused give null and leave the map as it was, so a later call for the same
    // asset tries again.
    if (!data->SetHeights(field->heights))
        return nullptr;
    // Forget entries whose data is gone before adding, so the map stays small.
    for (auto it = shared.begin(); it != shared.end();)
        it = it->second.expired() ? shared.erase(it) : std::next(it);
    // The sweep above has also dropped an expired entry for this very asset, so this adds a fresh
    // one. The map holds it weakly: the pointer returned below is what keeps the data alive, and
    // the caller has to store it.
    shared[field.get()] = data;
    return data;
}

/// While writing: one heightfield asset per TerrainData (and change), so a terrain and its collider store one asset.
std::shared_ptr<HeightfieldAsset> HeightfieldFor(const std::shared_ptr<TerrainData>& data)
{
    // Remembers which terrain data an asset was made from and at which change count, so that a
    // stale asset can be told from a current one.
    struct Entry
    {
        std::weak_ptr<TerrainData> data;
        std::uint64_t change = 0;
        std::shared_ptr<HeightfieldAsset> field;
    };
    static std::map<const TerrainData*, Entry> written;
    auto it = written.find(data.get());
    // The address alone is not enough, because a new TerrainData may be allocated where a freed
    // one stood; the weak pointer would then be expired and lock() would not equal data. The
    // change count catches edits to the same object: with 4 stored and 5 now, the test fails and a
    // new asset is made.
    if (it != written.end() && it->second.data.lock() == data && it->second.change == data->GetChangeCount())
        return it->second.field;
    // Needs data that is not null, which TerrainDataField checks first. Only resolution, size and
    // heights go into the asset; the layers are written by the Terrain entry.
    auto field = std::make_shared<HeightfieldAsset>();
    field->resolution = data->GetHeightmapResolution();
    field->sizeX = data->GetSize().x;
    field->sizeY = data->GetSize().y;
    field->sizeZ = data->GetSize().z;
    field->heights = data->GetHeights();
    // Overwrites an older entry for the same address, so only the newest asset per terrain data
    // stays here. The asset is held strongly, so the next component that writes the same unchanged
    // data gets the identical pointer.
    written[data.get()] = Entry{data, data->GetChangeCount(), field};
    return field;
}

/// Terrain data is written as a heightfield asset; reading turns the asset into the shared TerrainData.
void TerrainDataField(SceneArchive& a, std::shared_ptr<TerrainData> data,
                      const std::function<void(std::shared_ptr<TerrainData>)>& set)
{
    // The archive takes this asset untyped, with its kind beside it. The cast back to
    // HeightfieldAsset below relies on the kind passed to AssetOf, so the two must be changed
    // together.
    std::shared_ptr<void> asset;
    if (!a.IsReading() && data != nullptr)
        asset = HeightfieldFor(data);
    a.AssetOf("heightfield", AssetKind::Heightfield, asset);
    // Without an asset the setter is not called and the component keeps the data it had. With an
    // asset whose heights are refused, the setter is called with null.
    if (a.IsReading() && asset != nullptr)
        set(TerrainDataFor(std::static_pointer_cast<HeightfieldAsset>(asset)));
}
// Stores a curve under two keys made from one name: "startSize" becomes "startSizeMin" and
// "startSizeMax".
void CurveField(SceneArchive& a, const std::string& name, MinMaxCurve& curve)
{
    a.Field(name + "Min", curve.min);
    a.Field(name + "Max", curve.max);
}

// Main, Emission and Shape give references into the component, so Field reads straight into it and
// needs no setter. Only the material goes through a local variable.
void ParticleSystemFields(ParticleSystem& p, SceneArchive& a)
{
    ParticleSystemMain& main = p.Main();
    a.Field("duration", main.duration);
    a.Field("loop", main.loop);
    CurveField(a, "startLifetime", main.startLifetime);
    CurveField(a, "startSpeed", main.startSpeed);
    CurveField(a, "startSize", main.startSize);
    CurveField(a, "startRotation", main.startRotation);
    a.Field("startColorMin", main.startColor.min);
    a.Field("startColorMax", main.startColor.max);
    a.Field("gravityModifier", main.gravityModifier);
    a.Field("simulationSpace", main.simulationSpace);
    a.Field("simulationSpeed", main.simulationSpeed);
    a.Field("maxParticles", main.maxParticles);
    a.Field("playOnAwake", main.playOnAwake);
    ParticleSystemEmission& emission = p.Emission();
    a.Field("emissionEnabled", emission.enabled);
    a.Field("rateOverTime", emission.rateOverTime);
    a.Field("rateOverDistance", emission.rateOverDistance);
    ParticleSystemShape& shape = p.Shape();
    a.Field("shapeEnabled", shape.enabled);
    a.Field("shapeType", shape.shapeType);
    a.Field("radius", shape.radius);
    a.Field("boxSize", shape.boxSize);
    std::shared_ptr<Material> material = p.GetMaterial();
    a.Asset("material", material);
    if (a.IsReading())
        p.SetMaterial(std::move(material));
}

/// Clips of a legacy animation, by name, length and wrap mode.
struct ClipFile
{
    AnimationClip clip;
    void Serialize(SceneArchive& a)
    {
        // Only these three values are stored; whatever else a clip holds is not part of the scene
        // file.
        a.Field("name", clip.name);
        a.Field("length", clip.length);
        a.Field("wrapMode", clip.wrapMode);
    }
};

void AnimationFields(Animation& animation, SceneArchive& a)
{
    // Works on copies of the clips. On writing they are the source, and on reading the list is
    // what Field fills.
    std::vector<ClipFile> files;
    for (int i = 0; i < animation.GetClipCount(); ++i)
        files.push_back(ClipFile{*animation.GetClip(i)});
    a.Field("clips", files);
    if (a.IsReading())
    {
        // Each clip is moved out of its record into a new shared const clip, so the records are
        // spent after this loop.
        for (auto& file : files)
            animation.AddClip(std::make_shared<const AnimationClip>(std::move(file.clip)));
    }
    KV_PROPERTY(a, "playAutomatically", animation.GetPlayAutomatically(), animation.SetPlayAutomatically);
}
} // namespace

// The names and keys given here are the scene file format: FindByName compares the whole name
// exactly, so a changed string no longer matches files written with the old one. The C++ class
// behind a name can be renamed freely.
void RegisterEngineComponents()
{
    ComponentRegistry& registry = ComponentRegistry::Get();
    registry.Register<MeshFilter>("MeshFilter",
                                  [](MeshFilter& f, SceneArchive& a)
                                  {
                                      std::shared_ptr<Mesh> mesh = f.GetSharedMesh();
                                      a.Asset("mesh", mesh);
                                      if (a.IsReading())
                                          f.SetSharedMesh(std::move(mesh));
                                  });
    // Nothing of MeshRenderer's own is stored, only the fields of the base renderer.
    registry.Register<MeshRenderer>("MeshRenderer", [](MeshRenderer& r, SceneArchive& a) { RendererFields(r, a); });
    registry.Register<Light>("Light",
                             [](Light& l, SceneArchive& a)
                             {
                                 KV_PROPERTY(a, "type", l.GetType(), l.SetType);
                                 KV_PROPERTY(a, "color", l.GetColor(), l.SetColor);
                                 KV_PROPERTY(a, "intensity", l.GetIntensity(), l.SetIntensity);
                                 KV_PROPERTY(a, "range", l.GetRange(), l.SetRange);
                                 KV_PROPERTY(a, "spotAngle", l.GetSpotAngle(), l.SetSpotAngle);
                                 KV_PROPERTY(a, "shadows", l.GetShadows(), l.SetShadows);
                                 KV_PROPERTY(a, "shadowStrength", l.GetShadowStrength(), l.SetShadowStrength);
                                 KV_PROPERTY(a, "cullingMask", l.GetCullingMask(), l.SetCullingMask);
                             });
    registry.Register<Camera>("Camera",
                              [](Camera& c, SceneArchive& a)
                              {
                                  KV_PROPERTY(a, "orthographic", c.IsOrthographic(), c.SetOrthographic);
                                  // The values of both projections are stored whichever one is in
                                  // use, so the unused one also survives a save and a load.
                                  KV_PROPERTY(a, "fieldOfView", c.GetFieldOfView(), c.SetFieldOfView);
                                  KV_PROPERTY(a, "orthographicSize", c.GetOrthographicSize(), c.SetOrthographicSize);
                                  KV_PROPERTY(a, "near", c.GetNearClipPlane(), c.SetNearClipPlane);
                                  KV_PROPERTY(a, "far", c.GetFarClipPlane(), c.SetFarClipPlane);
                                  KV_PROPERTY(a, "clearFlags", c.GetClearFlags(), c.SetClearFlags);
                                  KV_PROPERTY(a, "background", c.GetBackgroundColor(), c.SetBackgroundColor);
                                  KV_PROPERTY(a, "cullingMask", c.GetCullingMask(), c.SetCullingMask);
                                  KV_PROPERTY(a, "depth", c.GetDepth(), c.SetDepth);
                              });

    // The field shared by the collider types. The functions below capture this lambda by copy
    // because the registry keeps them after this function has returned; a captured reference would
    // dangle.
    auto colliderFields = [](Collider& c, SceneArchive& a) { KV_PROPERTY(a, "trigger", c.IsTrigger(), c.SetTrigger); };
    registry.Register<BoxCollider>("BoxCollider",
                                   [colliderFields](BoxCollider& c, SceneArchive& a)
                                   {
                                       colliderFields(c, a);
                                       KV_PROPERTY(a, "center", c.GetCenter(), c.SetCenter);
                                       KV_PROPERTY(a, "size", c.GetSize(), c.SetSize);
                                   });
    registry.Register<SphereCollider>("SphereCollider",
                                      [colliderFields](SphereCollider& c, SceneArchive& a)
                                      {
                                          colliderFields(c, a);
                                          KV_PROPERTY(a, "center", c.GetCenter(), c.SetCenter);
                                          KV_PROPERTY(a, "radius", c.GetRadius(), c.SetRadius);
                                      });
    registry.Register<CapsuleCollider>("CapsuleCollider",
                                       [colliderFields](CapsuleCollider& c, SceneArchive& a)
                                       {
                                           colliderFields(c, a);
                                           KV_PROPERTY(a, "center", c.GetCenter(), c.SetCenter);
                                           KV_PROPERTY(a, "radius", c.GetRadius(), c.SetRadius);
                                           KV_PROPERTY(a, "height", c.GetHeight(), c.SetHeight);
                                           KV_PROPERTY(a, "direction", c.GetDirection(), c.SetDirection);
                                       });
    registry.Register<MeshCollider>("MeshCollider",
                                    [colliderFields](MeshCollider& c, SceneArchive& a)
                                    {
                                        colliderFields(c, a);
                                        std::shared_ptr<Mesh> mesh = c.GetSharedMesh();
                                        a.Asset("mesh", mesh);
                                        if (a.IsReading())
                                            c.SetSharedMesh(std::move(mesh));
                                    });
    registry.Register<TerrainCollider>("TerrainCollider",
                                       [colliderFields](TerrainCollider& c, SceneArchive& a)
                                       {
                                           colliderFields(c, a);
                                           // Uses the same helper as Terrain, so both find the
                                           // same TerrainData when the archive gives them the same
                                           // asset object. Capturing c by reference is enough, as
                                           // the setter runs before TerrainDataField returns.
                                           TerrainDataField(a, c.GetTerrainData(),
                                                            [&c](std::shared_ptr<TerrainData> data)
                                                            { c.SetTerrainData(std::move(data)); });
                                       });
    registry.Register<ParticleSystem>("ParticleSystem", ParticleSystemFields);
    registry.Register<Animation>("Animation", AnimationFields);
    registry.Register<SceneLightmaps>("SceneLightmaps",
                                      [](SceneLightmaps& l, SceneArchive& a)
                                      {
                                          // One record per lightmap in list order, null textures
                                          // included, so that an index into Lightmaps keeps its
                                          // meaning.
                                          std::vector<LightmapFile> files;
                                          for (const auto& texture : l.Lightmaps)
                                              files.push_back(LightmapFile{texture});
                                          a.Field("lightmaps", files);
                                          if (a.IsReading())
                                          {
                                              // Reading replaces the list instead of adding to it.
                                              // The records hold their own texture pointers, so
                                              // clearing first loses nothing.
                                              l.Lightmaps.clear();
                                              for (auto& file : files)
                                                  l.Lightmaps.push_back(std::move(file.texture));
                                          }
                                      });
    registry.Register<Terrain>(
        "Terrain",
        [](Terrain& t, SceneArchive& a)
        {
            // Has to come before the layers: they are kept in the TerrainData, and on reading this
            // call is what puts the loaded data in place.
            TerrainDataField(a, t.GetTerrainData(),
                             [&t](std::shared_ptr<TerrainData> data) { t.SetTerrainData(std::move(data)); });
            // Fetched again after the call above, since reading may have replaced the data. A
            // terrain without data neither writes nor reads the "layers" key.
            if (TerrainData* data = t.GetTerrainData().get())
            {
                std::vector<LayerFile> files;
                for (const auto& layer : data->GetTerrainLayers())
                    files.push_back(LayerFile{layer});
                a.Field("layers", files);
                if (a.IsReading())
                {
                    std::vector<TerrainLayer> layers;
                    for (auto& file : files)
                        layers.push_back(std::move(file.layer));
                    // Sets the whole list at once on the shared data, so everything else that
                    // holds this TerrainData sees the new layers too.
                    data->SetTerrainLayers(std::move(layers));
                }
            }
            KV_PROPERTY(a, "lightmapIndex", t.GetLightmapIndex(), t.SetLightmapIndex);
            KV_PROPERTY(a, "lightmapScaleOffset", t.GetLightmapScaleOffset(), t.SetLightmapScaleOffset);
            std::shared_ptr<Material> material = t.GetMaterialTemplate();
            a.Asset("material", material);
            if (a.IsReading())
                t.SetMaterialTemplate(std::move(material));
        });
}

} // namespace korveld::engine
