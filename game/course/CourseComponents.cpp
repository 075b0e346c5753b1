/*
 * Tells the component registry how each course component is saved and loaded. Every registration
 * pairs a type name with a function that lists the component's fields to a SceneArchive, and the
 * same function serves reading and writing, so the two directions cannot drift apart. The helpers
 * in the unnamed namespace hold field lists that several components share. The strings are the
 * keys in scene files: changing one cuts the link to files already written, even when the member
 * keeps its name.
 */
#include "game/course/CourseComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/render/Material.h"
#include "game/course/DoublePoleFlagSim.h"
#include "game/course/DownhillTrackRenderer.h"
#include "game/course/FinishArea.h"
#include "game/course/FinishPosition.h"
#include "game/course/FinishSpline.h"
#include "game/course/Flag.h"
#include "game/course/FreeTrackRenderer.h"
#include "game/course/PoiPosition.h"
#include "game/course/SinglePoleFlagSim.h"
#include "game/course/SlalomTrackRenderer.h"
#include "game/course/StartArea.h"
#include "game/course/StartPosition.h"
#include "game/course/SuperGTrackRenderer.h"
#include "game/world/Sequence.h"

#include <memory>

namespace korveld
{

using namespace korveld::engine;

namespace
{
/// A physic material has no asset of its own: it is stored inline as its name and three numbers. Absent in the
/// file (or null when writing) means no material.
struct PhysicMaterialRecord
{
    // The order of the members matters: PhysicMaterialField fills a record by position, and
    // swapping two of the floats would still compile.
    std::string name;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    void Serialize(SceneArchive& a)
    {
        a.Field("name", name);
        a.Field("dynamicFriction", dynamicFriction);
        a.Field("staticFriction", staticFriction);
        a.Field("bounciness", bounciness);
    }
};

// Stores an optional material as a list of zero or one record, so an absent material needs no
// marker of its own. Reading builds a new PhysicMaterial on each call, so two renderers that
// shared one when saved get separate, equal ones when loaded.
void PhysicMaterialField(SceneArchive& a, std::shared_ptr<PhysicMaterial>& material)
{
    std::vector<PhysicMaterialRecord> records;
    if (!a.IsReading() && material != nullptr)
        records.push_back({material->name, material->dynamicFriction, material->staticFriction, material->bounciness});
    // The same call writes the list prepared above or, when reading, fills the empty one from the
    // archive.
    a.Field("PhysicsMaterial", records);
    // Without a record the component's current material stays as it is; from a longer list only
    // the first record counts.
    if (a.IsReading() && !records.empty())
    {
        material = std::make_shared<PhysicMaterial>(records.front().name);
        material->dynamicFriction = records.front().dynamicFriction;
        material->staticFriction = records.front().staticFriction;
        material->bounciness = records.front().bounciness;
    }
}

// Takes the TrackRenderer part of a renderer, so all four track renderers registered below share
// it.
void RendererFields(TrackRenderer& r, SceneArchive& a)
{
    a.Field("TerrainLayer", r.TerrainLayer);
    a.Field("TrackLayer", r.TrackLayer);
}

// A template because it needs no common base, only that R has these six material members. The
// slalom, SuperG and downhill renderers use it; the free one does not.
template <class R> void CourseMaterialFields(R& r, SceneArchive& a)
{
    a.Asset("CenterMatIce", r.CenterMatIce);
    a.Asset("CenterMatSun", r.CenterMatSun);
    a.Asset("CenterMatSnow", r.CenterMatSnow);
    a.Asset("BorderMatIce", r.BorderMatIce);
    a.Asset("BorderMatSun", r.BorderMatSun);
    a.Asset("BorderMatSnow", r.BorderMatSnow);
}

// The part common to StartArea and FinishArea. The anchor id is not included, as each area lists
// it itself before calling this.
void SlopeAreaFields(SlopeArea& s, SceneArchive& a)
{
    a.Field("VisibleWhenInactive", s.VisibleWhenInactive);
}
} // namespace

// The lambdas capture nothing and work only on the component and archive handed to them, so
// nothing local to this function has to outlive the call.
void RegisterCourseComponents()
{
    ComponentRegistry& registry = ComponentRegistry::Get();
    registry.Register<StartPosition>("StartPosition",
                                     [](StartPosition& s, SceneArchive& a)
                                     {
                                         // Anchors use the key "Id", while the areas further down
                                         // use "id"; keep both spellings, since existing files
                                         // hold them.
                                         a.Field("Id", s.Id);
                                         a.Field("Name", s.Name);
                                         a.Field("Disabled", s.Disabled);
                                         a.Field("Downhill", s.Downhill);
                                         a.Field("SuperG", s.SuperG);
                                         a.Field("Slalom", s.Slalom);
                                     });
    registry.Register<FinishPosition>("FinishPosition",
                                      [](FinishPosition& f, SceneArchive& a)
                                      {
                                          a.Field("Id", f.Id);
                                          a.Field("Name", f.Name);
                                      });
    registry.Register<PoiPosition>("PoiPosition",
                                   [](PoiPosition& p, SceneArchive& a)
                                   {
                                       a.Field("Name", p.Name);
                                       a.Field("Id", p.Id);
                                   });
    registry.Register<FinishSpline>("FinishSpline",
                                    [](FinishSpline& s, SceneArchive& a) { a.Field("Points", s.Points); });
    registry.Register<StartArea>("StartArea",
                                 [](StartArea& s, SceneArchive& a)
                                 {
                                     a.Field("id", s.Id);
                                     SlopeAreaFields(s, a);
                                     a.Ref("SoundStartBeep", s.SoundStartBeep);
                                     a.Ref("SoundStartAmbience", s.SoundStartAmbience);
                                     a.Ref("SourceStarting", s.SourceStarting);
                                     a.Ref("CameraSequence", s.CameraSequence);
                                 });
    registry.Register<FinishArea>("FinishArea",
                                  [](FinishArea& f, SceneArchive& a)
                                  {
                                      a.Field("id", f.Id);
                                      SlopeAreaFields(f, a);
                                      a.Ref("SoundFinishAmbience", f.SoundFinishAmbience);
                                      a.Ref("SourceFinishMood", f.SourceFinishMood);
                                      a.Ref("FinishSpline", f.FinishSpline);
                                  });
    registry.Register<Flag>("Flag", [](Flag& f, SceneArchive& a) { a.Field("FlagColor", f.FlagColor); });
    // The two pole simulations list their own fields in Serialize, so a new field of theirs is
    // added there and not here.
    registry.Register<SinglePoleFlagSim>("SinglePoleFlagSim",
                                         [](SinglePoleFlagSim& p, SceneArchive& a) { p.Serialize(a); });
    registry.Register<DoublePoleFlagSim>("DoublePoleFlagSim",
                                         [](DoublePoleFlagSim& p, SceneArchive& a) { p.Serialize(a); });
    registry.Register<SlalomTrackRenderer>("SlalomTrackRenderer",
                                           [](SlalomTrackRenderer& r, SceneArchive& a)
                                           {
                                               RendererFields(r, a);
                                               CourseMaterialFields(r, a);
                                               a.Ref("FlagPrefabRed", r.FlagPrefabRed);
                                               a.Ref("FlagPrefabBlue", r.FlagPrefabBlue);
                                           });
    registry.Register<SuperGTrackRenderer>("SuperGTrackRenderer",
                                           [](SuperGTrackRenderer& r, SceneArchive& a)
                                           {
                                               RendererFields(r, a);
                                               CourseMaterialFields(r, a);
                                               // Only this renderer and the downhill one store a
                                               // physic material; the slalom list has none.
                                               PhysicMaterialField(a, r.PhysicsMaterial);
                                               a.Ref("FlagPrefabRed", r.FlagPrefabRed);
                                               a.Ref("FlagPrefabBlue", r.FlagPrefabBlue);
                                           });
    registry.Register<DownhillTrackRenderer>("DownhillTrackRenderer",
                                             [](DownhillTrackRenderer& r, SceneArchive& a)
                                             {
                                                 RendererFields(r, a);
                                                 CourseMaterialFields(r, a);
                                                 PhysicMaterialField(a, r.PhysicsMaterial);
                                                 // There is one pole template here, where the slalom
                                                 // and SuperG renderers keep a red and a blue one.
                                                 a.Ref("FlagPrefab", r.FlagPrefab);
                                             });
    // Just the two layers are stored: this list has no course materials and no pole templates.
    registry.Register<FreeTrackRenderer>("FreeTrackRenderer",
                                         [](FreeTrackRenderer& r, SceneArchive& a) { RendererFields(r, a); });
}

} // namespace korveld
