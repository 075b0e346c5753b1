/*
 * Tells the component registry how core game components are stored in scene files: callbacks name
 * the fields, and the archive's direction decides whether they are written or read. Catalogue
 * entries pass through small wrapper records that give plain data types a Serialize method, with
 * ListField and ProfileField converting lists and optional profiles around them. Two replaceable
 * hooks let other code add fields to the race and core scene setups. RegisterCoreComponents ties
 * this together and belongs before the loading of scenes that use these components.
 */
#include "game/core/CoreComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/SceneArchive.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/AreaDB.h"
#include "game/core/AudioService.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/DynaRes.h"
#include "game/core/DynamicScale.h"
#include "game/core/EditorSceneSetup.h"
#include "game/core/FrameTimer.h"
#include "game/core/FrameTimerDisplay.h"
#include "game/core/HelpDB.h"
#include "game/core/MenuComponents.h"
#include "game/core/RaceSceneSetup.h"
#include "game/core/ResourceService.h"
#include "game/core/Startup.h"
#include "game/core/TranslationDB.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/OfflineraceDB.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/RtDressLogo.h"
#include "game/model/ServerDB.h"
#include "game/model/StoreDB.h"
#include "game/model/TextureRenderer.h"

#include <algorithm>

namespace korveld
{

using engine::SceneArchive;

namespace
{
/// Scene-file forms of the catalogue records (the records themselves stay plain).
struct BundleInfoRecord
{
    // ListField builds a record as W{value} and moves w.v back out, so a new list record needs the
    // same shape: one member called v that can be set by brace initialisation.
    ResourceService::BundleInfo v;
    // The same calls serve both directions: they write the members or fill them, depending on the
    // archive. A field added here is therefore covered for saving and loading at once.
    void Serialize(SceneArchive& a)
    {
        // The quoted names are the ones scene files hold. Renaming one stops existing files from
        // matching it, while renaming the C++ member leaves the files unaffected.
        a.Field("Name", v.Name);
        a.Field("Bundles", v.Bundles);
        a.Field("Scenes", v.Scenes);
    }
};

struct AreaRecord
{
    AreaData v;
    void Serialize(SceneArchive& a)
    {
        a.Field("Id", v.Id);
        a.Field("Name", v.Name);
        a.Field("BundleListPreview", v.BundleListPreview);
        a.Field("BundleListRace", v.BundleListRace);
        a.Field("BundleListEditor", v.BundleListEditor);
        a.Field("ImageName", v.ImageName);
        a.Field("Availability", v.Availability);
        a.Field("Visibility", v.Visibility);
        a.Field("ItemId", v.ItemId);
        a.Field("Version", v.Version);
        a.Field("CountryCode", v.CountryCode);
    }
};

/// One race of an offline race series; its dates as round-trip ISO texts (empty for the default date).
struct RaceItemRecord
{
    OfflineraceDB::RaceItem v;
    // Carries a date through a text field. When writing, the work ends with the field call; when
    // reading, the archive replaces the text first and the date is then parsed back from it.
    static void DateField(SceneArchive& a, std::string_view name, DateTime& date)
    {
        std::string text = date == DateTime() ? std::string() : date.ToIsoString();
        a.Field(name, text);
        if (a.IsReading())
        {
            auto parsed = DateTime::Parse(text);
            // A text that does not parse gives the default date, so a damaged date reads as an
            // unset one and does not stop the load.
            date = parsed ? parsed.Value() : DateTime();
        }
    }
    void Serialize(SceneArchive& a)
    {
        a.Field("TrackId", v.TrackId);
        a.Field("Name", v.Name);
        DateField(a, "QualiStartTime", v.QualiStartTime);
        DateField(a, "QualiEndTime", v.QualiEndTime);
        a.Field("QualiEventId", v.QualiEventId);
        DateField(a, "CompStartTime", v.CompStartTime);
        DateField(a, "CompEndTime", v.CompEndTime);
        a.Field("CompEventId", v.CompEventId);
        a.Field("BackgroundImgName", v.BackgroundImgName);
    }
};

/// A phrase as its texts in language order; `Count` says how many entries the phrase has.
struct PhraseRecord
{
    TranslationDB::Phrase v;
    // The optional entries travel as a plain string list plus a count. Both are locals, empty and
    // 0 when reading starts, and the phrase is rebuilt from what the archive puts into them.
    void Serialize(SceneArchive& a)
    {
        std::vector<std::string> texts;
        int count = 0;
        if (!a.IsReading())
        {
            for (const auto& t : v.Translations)
            {
                // The position in the list is the language, so a missing translation has to keep
                // its place. It is written as an empty text and comes back as an empty text, not
                // as a missing entry.
                texts.push_back(t.value_or(""));
            }
            count = static_cast<int>(v.Translations.size());
        }
        a.Field("Texts", texts);
        a.Field("Count", count);
        if (a.IsReading())
        {
            // Every entry is written with its text, so a count beyond the texts is damage: it is capped by them
            // (a huge count would otherwise allocate without limit).
            const std::size_t entries = std::min(static_cast<std::size_t>(std::max(count, 0)), texts.size());
            // With 3 texts, a Count of 5 gives 3 entries and a Count of 2 keeps the first two. A
            // Count of -1 is raised to 0 before the cast; without that it would wrap to a huge
            // number and the cap would keep all 3.
            v.Translations.assign(entries, std::nullopt);
            for (std::size_t i = 0; i < v.Translations.size() && i < texts.size(); ++i)
            {
                v.Translations[i] = texts[i];
            }
        }
    }
};

/// One catalogue item; the capture tool's material is not scene data.
struct PlayerItemRecord
{
    PlayerItem v;
    void Serialize(SceneArchive& a)
    {
        a.Field("Name", v.Name);
        a.Field("Id", v.Id);
        a.Field("OutfitPart", v.OutfitPart);
        a.Field("BundleName", v.BundleName);
        a.Field("AssetName", v.AssetName);
        a.Field("AssetPath", v.AssetPath);
    }
};

/// One authored advert placement; its count of set criteria is worked out when the table starts.
struct AdDefinitionRecord
{
    AdDefinitionDB::AdDefinitionItem v;
    void Serialize(SceneArchive& a)
    {
        a.Field("SlotId", v.SlotId);
        a.Field("TrackId", v.TrackId);
        a.Field("ChallengeId", v.ChallengeId);
        a.Field("AreaId", v.AreaId);
        a.Field("CountryCode", v.CountryCode);
        a.Field("FileUrl", v.FileUrl);
    }
};

struct StoreItemRecord
{
    StoreItem v;
    void Serialize(SceneArchive& a)
    {
        a.Field("Id", v.Id);
        a.Field("Name", v.Name);
        a.Field("Description", v.Description);
        a.Field("DescriptionDE", v.DescriptionDE);
        a.Field("PriceTag", v.PriceTag);
        a.Field("ImageName", v.ImageName);
        a.Field("PurchasedPlayerItemId", v.PurchasedPlayerItemId);
        a.Field("IncludedStoreItemIds", v.IncludedStoreItemIds);
        a.Field("OnSale", v.OnSale);
        a.Field("StoreItemType", v.StoreItemType);
    }
};

struct HelpEntryRecord
{
    HelpDB::Entry v;
    void Serialize(SceneArchive& a)
    {
        a.Field("Name", v.Name);
        a.Field("Title", v.Title);
        a.Field("TextFile", v.TextFile);
        a.Field("ImageFile", v.ImageFile);
    }
};

// Stores a vector of plain records by wrapping each element in W, whose Serialize knows the
// fields. W is named by the caller and T follows from the vector, as in ListField<AreaRecord>(a,
// "Areas", c.Areas). W must also be default constructible, because reading creates the elements
// before filling them.
template <class W, class T> void ListField(SceneArchive& a, std::string_view name, std::vector<T>& values)
{
    std::vector<W> wrapped;
    if (!a.IsReading())
    {
        for (const auto& value : values)
        {
            // Copies the element, so writing a scene leaves the component's own list untouched.
            wrapped.push_back(W{value});
        }
    }
    a.Field(name, wrapped);
    // An absent list keeps the values the component already has, whereas a list that is present
    // but empty clears them. Without the Has test, both cases would end in an empty vector.
    if (a.IsReading() && a.Has(name))
    {
        values.clear();
        for (auto& w : wrapped)
        {
            values.push_back(std::move(w.v));
        }
    }
}

struct HelpCategoryRecord
{
    HelpDB::Category v;
    void Serialize(SceneArchive& a)
    {
        a.Field("Name", v.Name);
        a.Field("Title", v.Title);
        a.Field("PageId", v.PageId);
        // Lists nest: while the outer list of categories is handled, this call wraps and unwraps
        // the pages of one category in the same way.
        ListField<HelpEntryRecord>(a, "Pages", v.Pages);
    }
};
} // namespace

namespace
{
/// A post-processing profile as stored in scene files: inline where it is used (a volume, a weather look).
struct ProfileRecord
{
    // Held by value: writing works on a copy of the shared profile, and reading fills a fresh
    // default one that ProfileField then puts behind a new pointer.
    engine::PostProcessProfile v;
    void Serialize(SceneArchive& a)
    {
        a.Field("name", v.name);
        // The depth-of-field settings sit in a nested struct but are stored flat beside the
        // profile's name, so the stored names do not follow the member path.
        a.Field("depthOfFieldEnabled", v.depthOfField.enabled);
        a.Field("focusDistance", v.depthOfField.focusDistance);
        a.Field("aperture", v.depthOfField.aperture);
        a.Field("focalLength", v.depthOfField.focalLength);
    }
};

/// A profile field: left out when there is none, and none when it is absent.
void ProfileField(SceneArchive& a, std::string_view name, std::shared_ptr<engine::PostProcessProfile>& profile)
{
    // Writing ends inside this branch. A null profile writes no field at all, and that absence is
    // what the reading half below takes as "no profile".
    if (!a.IsReading())
    {
        if (profile)
        {
            ProfileRecord record{*profile};
            a.Field(name, record);
        }
        return;
    }
    if (!a.Has(name))
    {
        // Unlike ListField, an absent field overrides the present value here: a component that had
        // a default profile loses it, which keeps a saved null a null after loading.
        profile.reset();
        return;
    }
    ProfileRecord record;
    a.Field(name, record);
    // Each read makes a new object. Two volumes that shared one profile when the scene was written
    // hold separate copies after loading, so a change to one no longer shows in the other.
    profile = std::make_shared<engine::PostProcessProfile>(std::move(record.v));
}

/// The layer's anti-aliasing by its stored number; an unknown number is logged and read as none.
void AntialiasingField(engine::PostProcessLayer& layer, SceneArchive& a)
{
    // Starts from the layer's present mode, which is the value written; when reading, the archive
    // works on the same variable and the checks below run before the layer sees the result.
    int mode = static_cast<int>(layer.GetAntialiasingMode());
    a.Field("antialiasingMode", mode);
    if (!a.IsReading())
        return;
    // The test runs on the plain number, before it becomes an enum value. It relies on None being
    // the lowest mode and TemporalAntialiasing the highest; a mode numbered outside that span
    // would be read as none until the bounds are moved.
    if (mode < static_cast<int>(engine::AntialiasingMode::None) ||
        mode > static_cast<int>(engine::AntialiasingMode::TemporalAntialiasing))
    {
        engine::Log::Warning("PostProcessLayer: unknown anti-aliasing mode " + std::to_string(mode) +
                             " in the scene; none is used");
        mode = static_cast<int>(engine::AntialiasingMode::None);
    }
    layer.SetAntialiasingMode(static_cast<engine::AntialiasingMode>(mode));
}

/// A weather look as stored in scene files (every field by its name; the skybox and terrain material as bundle
/// assets, the post-processing profile inline). The particle template is scene data the race scene wires.
struct WeatherSettingFields
{
    // A copy of the look, not a reference to it. After reading, the caller has to move it back
    // into the component, as both scene setups below do; otherwise the loaded values are lost with
    // this wrapper.
    WeatherSetting setting;
    void Serialize(SceneArchive& a)
    {
        a.Field("Name", setting.Name);
        a.Field("Weather", setting.Weather);
        a.Asset("Skybox", setting.Skybox);
        a.Field("FogMode", setting.FogMode);
        a.Field("FogColor", setting.FogColor);
        a.Field("FogDist", setting.FogDist);
        a.Field("ShadowStrength", setting.ShadowStrength);
        a.Field("Lightness", setting.Lightness);
        a.Field("LightnessHard", setting.LightnessHard);
        a.Field("LightOffset", setting.LightOffset);
        a.Field("DirectionalLightColor", setting.DirectionalLightColor);
        a.Field("AmbientLightColor", setting.AmbientLightColor);
        a.Field("CamFlSpline", setting.CamFlSpline);
        a.Field("CamFlStart", setting.CamFlStart);
        a.Field("CamFlNear", setting.CamFlNear);
        a.Field("CamFlFar", setting.CamFlFar);
        a.Field("CamFlFpv", setting.CamFlFpv);
        a.Field("CamFlReplayMin", setting.CamFlReplayMin);
        a.Field("CamFlReplayMax", setting.CamFlReplayMax);
        a.Field("ParticleColor", setting.ParticleColor);
        a.Field("TracksColor", setting.TracksColor);
        a.Asset("TerrainMaterial", setting.TerrainMaterial);
        // The profile is embedded in the look, so each look that is read gets a profile object of
        // its own, or a null pointer when the field is absent.
        ProfileField(a, "PostProcessingProfile", setting.PostProcessingProfile);
    }
};
} // namespace

namespace
{
// Holds the extra-field callback for the race scene. It is a function-local static, so it exists
// by the time the first setter call arrives, even one made during static initialisation. It is
// empty until set.
std::function<void(RaceSceneSetup&, SceneArchive&)>& RaceSceneWorldFields()
{
    static std::function<void(RaceSceneSetup&, SceneArchive&)> fields;
    return fields;
}
} // namespace

void SetRaceSceneWorldFields(std::function<void(RaceSceneSetup&, SceneArchive&)> fields)
{
    // Replaces an earlier callback; the two are not chained. The callback is looked up whenever a
    // RaceSceneSetup is serialized, so it can be set before or after RegisterCoreComponents, but
    // it must be in place before the scene is read or its fields are skipped.
    RaceSceneWorldFields() = std::move(fields);
}

namespace
{
// The core scene's counterpart, kept apart from the race scene's because the callback takes a
// different setup type.
std::function<void(CoreSceneSetup&, SceneArchive&)>& CoreSceneWorldFields()
{
    static std::function<void(CoreSceneSetup&, SceneArchive&)> fields;
    return fields;
}
} // namespace

void SetCoreSceneWorldFields(std::function<void(CoreSceneSetup&, SceneArchive&)> fields)
{
    // Follows the same rules as the race scene's setter: the last call wins, and an empty function
    // switches the extra fields off.
    CoreSceneWorldFields() = std::move(fields);
}

void RegisterCoreComponents()
{
    // The strings passed to Register below identify component types and are independent of the C++
    // class names. The callbacks capture nothing and receive the component as an argument, so they
    // stay valid after this function returns.
    auto& registry = engine::ComponentRegistry::Get();
    RegisterMenuComponents();
    registry.Register<TextureRenderer>("TextureRenderer",
                                       [](TextureRenderer& c, SceneArchive& a)
                                       {
                                           // The same fields as the world's registration, whichever comes first.
                                           a.Ref("rtCamera", c.RtCamera);
                                           a.Ref("renderCanvasRoot", c.RenderCanvasRoot);
                                       });
    registry.Register<RtDressLogo>("RtDressLogo",
                                   [](RtDressLogo& c, SceneArchive& a)
                                   {
                                       a.Ref("FlagImage", c.FlagImage);
                                       a.Ref("StartnumberText", c.StartnumberText);
                                       a.Ref("PlayernameText", c.PlayernameText);
                                   });
    registry.Register<ResourceService>("ResourceService",
                                       [](ResourceService& c, SceneArchive& a)
                                       {
                                           // Both lists use the same record type but different
                                           // stored names, so bundles and area templates keep
                                           // separate entries in the file.
                                           ListField<BundleInfoRecord>(a, "Bundles", c.Bundles);
                                           ListField<BundleInfoRecord>(a, "AreaTemplates", c.AreaTemplates);
                                           a.Ref("Background", c.Background);
                                           a.Ref("LoadingScreen", c.LoadingScreen);
                                           a.Ref("Logo", c.Logo);
                                       });
    registry.Register<Startup>("Startup",
                               [](Startup& c, SceneArchive& a)
                               {
                                   a.Field("MobileBundleList", c.MobileBundleList);
                                   a.Field("DesktopBundleList", c.DesktopBundleList);
                                   a.Field("MinimalBundleList", c.MinimalBundleList);
                                   a.Field("EditorLanguage", c.EditorLanguage);
                                   a.Field("EditorMenu", c.EditorMenu);
                               });
    registry.Register<TranslationDB>("TranslationDB", [](TranslationDB& c, SceneArchive& a)
                                     { ListField<PhraseRecord>(a, "Phrases", c.Phrases); });
    registry.Register<AreaDB>("AreaDB", [](AreaDB& c, SceneArchive& a) { ListField<AreaRecord>(a, "Areas", c.Areas); });
    registry.Register<OfflineraceDB>("OfflineraceDB",
                                     [](OfflineraceDB& c, SceneArchive& a)
                                     {
                                         a.Field("QualiChallengeId", c.QualiChallengeId);
                                         a.Field("CompChallengeId", c.CompChallengeId);
                                         ListField<RaceItemRecord>(a, "RaceItems", c.RaceItems);
                                     });
    registry.Register<PlayerItemDB>("PlayerItemDB", [](PlayerItemDB& c, SceneArchive& a)
                                    { ListField<PlayerItemRecord>(a, "Items", c.Items); });
    registry.Register<AdDefinitionDB>("AdDefinitionDB", [](AdDefinitionDB& c, SceneArchive& a)
                                      { ListField<AdDefinitionRecord>(a, "Defaults", c.Defaults); });
    registry.Register<StoreDB>("StoreDB",
                               [](StoreDB& c, SceneArchive& a) { ListField<StoreItemRecord>(a, "Items", c.Items); });
    registry.Register<HelpDB>("HelpDB", [](HelpDB& c, SceneArchive& a)
                              { ListField<HelpCategoryRecord>(a, "Categories", c.Categories); });
    // Server entries come from the installation settings, never from scene data.
    registry.Register<ServerDB>("ServerDB");
    // Registered without a callback, so no fields are tied to scene data here and the component
    // keeps the values it sets up itself. FrameTimer below is registered the same way.
    registry.Register<AudioService>("AudioService");
    registry.Register<engine::PostProcessVolume>("PostProcessVolume",
                                                 [](engine::PostProcessVolume& v, SceneArchive& a)
                                                 {
                                                     // A local copy of the volume's pointer. Reading may
                                                     // reset it or point it at a new profile, and the
                                                     // volume takes the result through SetProfile; when
                                                     // writing, the volume is left as it is.
                                                     auto profile = v.GetProfile();
                                                     ProfileField(a, "profile", profile);
                                                     if (a.IsReading())
                                                         v.SetProfile(std::move(profile));
                                                     // These values are reached through a getter and a
                                                     // setter instead of a public member, so both are
                                                     // passed in place of the reference that Field takes.
                                                     KV_PROPERTY(a, "isGlobal", v.IsGlobal(), v.SetGlobal);
                                                     KV_PROPERTY(a, "priority", v.GetPriority(), v.SetPriority);
                                                     KV_PROPERTY(a, "weight", v.GetWeight(), v.SetWeight);
                                                 });
    // AntialiasingField already has the callback's parameters, component first and archive second,
    // so it is passed directly without a lambda around it.
    registry.Register<engine::PostProcessLayer>("PostProcessLayer", AntialiasingField);
    registry.Register<FrameTimer>("FrameTimer");
    registry.Register<DynaRes>("DynaRes",
                               [](DynaRes& c, SceneArchive& a)
                               {
                                   a.Field("checkForScreenSizeChange", c.checkForScreenSizeChange);
                                   // The stored name and the member differ: files say FrameTimer,
                                   // the code says Timer. DynamicScale and FrameTimerDisplay use
                                   // the same pairing.
                                   a.Ref("FrameTimer", c.Timer);
                                   a.Field("Dynamic", c.Dynamic);
                                   a.Field("ChangesPerSecond", c.ChangesPerSecond);
                               });
    registry.Register<DynamicScale>("DynamicScale",
                                    [](DynamicScale& c, SceneArchive& a)
                                    {
                                        a.Ref("FrameTimer", c.Timer);
                                        a.Field("MaxScale", c.MaxScale);
                                        a.Field("MinScale", c.MinScale);
                                        a.Field("ScaleChange", c.ScaleChange);
                                        a.Field("AllowedVariationPercent", c.AllowedVariationPercent);
                                        a.Field("FixedScale", c.FixedScale);
                                        a.Field("Scale", c.Scale);
                                    });
    registry.Register<FrameTimerDisplay>("FrameTimerDisplay",
                                         [](FrameTimerDisplay& c, SceneArchive& a)
                                         {
                                             a.Field("Width", c.Width);
                                             a.Field("Height", c.Height);
                                             a.Ref("FrameTimer", c.Timer);
                                             a.Ref("GraphImage", c.GraphImage);
                                             a.Ref("TextFrameMax", c.TextFrameMax);
                                             a.Ref("TextFrameMin", c.TextFrameMin);
                                             a.Ref("TextGpuMax", c.TextGpuMax);
                                             a.Ref("TextGpuMin", c.TextGpuMin);
                                             a.Ref("TextFps", c.TextFps);
                                             a.Ref("TextRefresh", c.TextRefresh);
                                             a.Ref("TextMemReserved", c.TextMemReserved);
                                             a.Ref("TextMemAllocated", c.TextMemAllocated);
                                             a.Ref("TextMemHeap", c.TextMemHeap);
                                         });
    registry.Register<CoreSceneSetup>("CoreSceneSetup",
                                      [](CoreSceneSetup& s, SceneArchive& a)
                                      {
                                          a.Ref("PreviewRendererDefaultPrefab", s.PreviewRendererDefaultPrefab);
                                          a.Ref("PreviewRendererSlalomPrefab", s.PreviewRendererSlalomPrefab);
                                          a.Ref("PreviewRendererFreePrefab", s.PreviewRendererFreePrefab);
                                          a.Ref("GameplayRoot", s.GameplayRoot);
                                          a.Ref("TrackRoot", s.TrackRoot);
                                          // The look is copied into the wrapper for both
                                          // directions and moved back after reading. When writing,
                                          // the copy is simply dropped and the component's look
                                          // stays unchanged.
                                          WeatherSettingFields look{s.WeatherSetting};
                                          a.Field("WeatherSetting", look);
                                          if (a.IsReading())
                                              s.WeatherSetting = std::move(look.setting);
                                          // The terrain material of the setup itself, stored
                                          // beside the look; the look carries a separate
                                          // TerrainMaterial inside its own record, so the two do
                                          // not overwrite each other.
                                          a.Asset("TerrainDefaultMaterial", s.TerrainDefaultMaterial);
                                          // An empty function tests as false, so without a hook
                                          // the setup has just the fields above. The hook runs
                                          // last and finds those fields already filled when
                                          // reading.
                                          if (const auto& world = CoreSceneWorldFields())
                                              world(s, a);
                                      });
    registry.Register<EditorSceneSetup>("EditorSceneSetup", [](EditorSceneSetup& s, SceneArchive& a)
                                        { a.Refs("TrackEditorRendererPrefabs", s.TrackEditorRendererPrefabs); });
    registry.Register<RaceSceneSetup>("RaceSceneSetup",
                                      [](RaceSceneSetup& s, SceneArchive& a)
                                      {
                                          a.Refs("TrackRaceRendererPrefabs", s.TrackRaceRendererPrefabs);
                                          std::vector<WeatherSettingFields> looks;
                                          // Does by hand what ListField does for the catalogues,
                                          // because this wrapper names its member setting, not v.
                                          // The temporary list starts with the present looks in
                                          // both directions, where ListField starts empty when
                                          // reading.
                                          for (const auto& look : s.WeatherSettings)
                                              looks.push_back(WeatherSettingFields{look});
                                          a.Field("WeatherSettings", looks);
                                          if (a.IsReading())
                                          {
                                              // Cleared before the refill so that loaded looks
                                              // replace the present ones and are not appended to
                                              // them. With 2 looks before and 3 in the temporary
                                              // list, the setup ends with 3, not 5.
                                              s.WeatherSettings.clear();
                                              for (auto& look : looks)
                                                  s.WeatherSettings.push_back(std::move(look.setting));
                                          }
                                          a.Asset("TerrainRaceMaterial", s.TerrainRaceMaterial);
                                          a.Asset("WeatherAffectedMaterials", s.WeatherAffectedMaterials);
                                          a.Asset("LightLookupTexture", s.LightLookupTexture);
                                          a.Refs("HighBuildings", s.HighBuildings);
                                          a.Field("PreviewAnchorId", s.PreviewAnchorId);
                                          // The race scene's hook, again called after the setup's
                                          // own fields, so it can rely on the looks and prefab
                                          // references handled above.
                                          if (const auto& world = RaceSceneWorldFields())
                                              world(s, a);
                                      });
}

} // namespace korveld
