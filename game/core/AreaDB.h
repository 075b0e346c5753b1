#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{

/// One ski area of the catalogue.
struct AreaData
{
    enum class EAvailability : std::int32_t
    {
        Released = 0,
        Testing = 1,
        Internal = 2,
        Unavailable = 3,
    };
    enum class EVisibility : std::int32_t
    {
        Release = 0,
        Testing = 1,
        Internal = 2,
    };

    std::int32_t Id = 0;
    std::string Name;
    /// Bundle list of the area's core scenes (previews, base of every other state).
    std::string BundleListPreview;
    std::string BundleListRace;
    std::string BundleListEditor;
    /// Built-in resource path of the area's picture.
    std::string ImageName;
    EAvailability Availability = EAvailability::Released;
    EVisibility Visibility = EVisibility::Release;
    /// Shop item standing for the area; -1 for none.
    std::int32_t ItemId = -1;
    /// Version of the area's content (courses are stamped with it).
    std::int32_t Version = 0;
    /// ISO 3166-1 alpha-2.
    std::string CountryCode;
};

/// The ski-area catalogue, a component of a loaded scene.
class AreaDB : public engine::Component
{
public:
    KV_COMPONENT_CLONE(AreaDB)
    std::string TypeName() const override { return "AreaDB"; }

    /// The catalogue of the loaded scenes; logs "could not find AreaDB" and answers null when absent (the next
    /// call looks again).
    static AreaDB* Get();
    static void ResetInstance();

    /// First area with that id, or null.
    const AreaData* GetById(std::int32_t id) const;
    /// First area with that shop item id, or null.
    const AreaData* GetByItemId(std::int32_t itemId) const;
    const std::vector<AreaData>& GetList() const { return Areas; }

    std::vector<AreaData> Areas;
};

} // namespace korveld
