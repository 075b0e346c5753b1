/*
 * Ties the component types of the track editor and the map preview to the names they have in scene
 * data, and lists for each type which members are stored there. A registration hands the registry
 * a type name and a callback that passes the members to the scene archive one after the other.
 * Groups of members shared by several types sit in helper functions that the callbacks call before
 * adding their own. The registration has to run before a scene or template holding one of these
 * types is loaded.
 */
#include "game/editor/EditorComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "game/course/Flag.h"
#include "game/editor/EditorMarkers.h"
#include "game/editor/PreviewDefaultTrackRenderer.h"
#include "game/editor/PreviewFreeTrackRenderer.h"
#include "game/editor/PreviewSlalomTrackRenderer.h"
#include "game/editor/SegmentPartRenderer.h"
#include "game/editor/SegmentRenderer.h"
#include "game/editor/SlalomEditorRenderer.h"
#include "game/editor/SpeedEditorRenderer.h"
#include "game/editor/TrackEditorTool.h"
#include "game/world/area/SegmentManager.h"

namespace korveld
{

using engine::SceneArchive;

namespace
{
// Takes the base class, so preview and editor renderers alike can pass themselves. The two values
// are of different kinds: TerrainLayer is a bit mask, where 8 selects layer 3 alone, while
// TrackLayer is a plain number, where 8 means layer 8.
void LayerFields(TrackRenderer& r, SceneArchive& a)
{
    a.Field("TerrainLayer", r.TerrainLayer);
    a.Field("TrackLayer", r.TrackLayer);
}

// A template because the members are found by name in the concrete renderer, not in a common base.
// R has to derive from TrackRenderer for LayerFields and must have all the members named here,
// otherwise the instantiation does not compile.
template <class R> void RibbonFields(R& r, SceneArchive& a)
{
    LayerFields(r, a);
    // The archive call follows the kind of member: Field for plain values such as layers, sizes
    // and colours, Asset for materials, Ref for prefabs and other objects. A new member needs the
    // call that fits its kind.
    a.Asset("Material", r.Material);
    a.Field("ColorInner", r.ColorInner);
    a.Field("ColorOuter", r.ColorOuter);
    a.Field("ColorSplittime", r.ColorSplittime);
    a.Ref("StartPrefab", r.StartPrefab);
    a.Ref("FinishPrefab", r.FinishPrefab);
}

// Works on the look structure instead of a component, so component types without a common renderer
// base can share it. The names go into the same archive level as the component's own fields; a
// component using this group must therefore not add another "Material" or "BorderWidth" of its
// own.
void OverlayFields(SegmentOverlayLook& look, SceneArchive& a)
{
    a.Field("BorderWidth", look.BorderWidth);
    a.Asset("Material", look.Material);
    a.Field("ColorEnabled", look.ColorEnabled);
    a.Field("ColorDisabled", look.ColorDisabled);
    a.Field("ColorEnabledBorder", look.ColorEnabledBorder);
    a.Field("ColorDisabledBorder", look.ColorDisabledBorder);
    a.Field("ColorInactive", look.ColorInactive);
    a.Field("ColorInactiveBorder", look.ColorInactiveBorder);
}
} // namespace

void RegisterEditorComponents()
{
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Get();
    registry.Register<PreviewDefaultTrackRenderer>("PreviewDefaultTrackRenderer",
                                                   [](PreviewDefaultTrackRenderer& r, SceneArchive& a)
                                                   {
                                                       // The ribbon group already covers layers, material,
                                                       // colours and the start and finish prefabs, which
                                                       // leaves only the gate prefab to add.
                                                       RibbonFields(r, a);
                                                       a.Ref("FlagPrefab", r.FlagPrefab);
                                                   });
    registry.Register<PreviewSlalomTrackRenderer>("PreviewSlalomTrackRenderer",
                                                  [](PreviewSlalomTrackRenderer& r, SceneArchive& a)
                                                  {
                                                      RibbonFields(r, a);
                                                      // Two coloured prefabs stand in for the single
                                                      // FlagPrefab of the default preview, so gate entries
                                                      // cannot be carried over from one type to the other
                                                      // under the same name.
                                                      a.Ref("FlagPrefabRed", r.FlagPrefabRed);
                                                      a.Ref("FlagPrefabBlue", r.FlagPrefabBlue);
                                                  });
    registry.Register<PreviewFreeTrackRenderer>("PreviewFreeTrackRenderer",
                                                [](PreviewFreeTrackRenderer& r, SceneArchive& a)
                                                {
                                                    // RibbonFields does not fit here, because the
                                                    // material and colours of this type come from its
                                                    // Look. The start and finish prefabs are therefore
                                                    // listed by hand after the overlay group.
                                                    LayerFields(r, a);
                                                    OverlayFields(r.Look, a);
                                                    a.Ref("StartPrefab", r.StartPrefab);
                                                    a.Ref("FinishPrefab", r.FinishPrefab);
                                                    a.Field("SymbolScale", r.SymbolScale);
                                                    a.Field("SymbolVerticalRaise", r.SymbolVerticalRaise);
                                                });
    registry.Register<SegmentRenderer>("SegmentRenderer",
                                       [](SegmentRenderer& r, SceneArchive& a)
                                       {
                                           // Uses the same eight look entries as the free preview,
                                           // so a change to OverlayFields alters the stored data
                                           // of both types.
                                           OverlayFields(r.Look, a);
                                           a.Ref("SegmentManager", r.SegmentManager);
                                       });
    // The editor course renderers; their physics material is left to code (the editor course needs no contacts).
    registry.Register<DownhillEditorRenderer>("DownhillEditorRenderer",
                                              [](DownhillEditorRenderer& r, SceneArchive& a)
                                              {
                                                  // RibbonFields would also ask for the three ribbon
                                                  // colours and the start and finish prefabs, which
                                                  // this type does not store, so its few members are
                                                  // listed singly.
                                                  LayerFields(r, a);
                                                  a.Asset("Material", r.Material);
                                                  a.Ref("FlagPrefab", r.FlagPrefab);
                                              });
    registry.Register<SuperGEditorRenderer>("SuperGEditorRenderer",
                                            [](SuperGEditorRenderer& r, SceneArchive& a)
                                            {
                                                LayerFields(r, a);
                                                a.Asset("Material", r.Material);
                                                a.Ref("FlagPrefabRed", r.FlagPrefabRed);
                                                a.Ref("FlagPrefabBlue", r.FlagPrefabBlue);
                                            });
    registry.Register<SlalomEditorRenderer>("SlalomEditorRenderer",
                                            [](SlalomEditorRenderer& r, SceneArchive& a)
                                            {
                                                LayerFields(r, a);
                                                a.Asset("Material", r.Material);
                                                a.Ref("FlagPrefabRed", r.FlagPrefabRed);
                                                a.Ref("FlagPrefabBlue", r.FlagPrefabBlue);
                                                // The grey prefab is stored for slalom only; the
                                                // Super-G renderer above has just red and blue.
                                                a.Ref("FlagPrefabGrey", r.FlagPrefabGrey);
                                            });
    registry.Register<TrackEditorTool>("TrackEditorTool",
                                       [](TrackEditorTool& t, SceneArchive& a)
                                       {
                                           // The tool stores five references and no plain values;
                                           // its other state is not part of the scene data.
                                           a.Ref("SymbolControlPoint", t.SymbolControlPoint);
                                           a.Ref("SymbolStart", t.SymbolStart);
                                           a.Ref("SymbolFinish", t.SymbolFinish);
                                           a.Ref("SymbolPoi", t.SymbolPoi);
                                           a.Ref("PoiRoot", t.PoiRoot);
                                       });
    // The markers have a registration function of their own; calling it here lets a single call
    // cover the whole editor.
    RegisterEditorMarkers();
    // Parts are made at run time only; their type is registered so a scene saved with them reads back.
    registry.Register<SegmentPartRenderer>("SegmentPartRenderer");
}

} // namespace korveld
