/*
 * Builds a course definition from a listing record and judges format support by that same
 * decoding, not by the record's own `Version` field.
 */
#include "game/model/TrackData.h"

#include <utility>

namespace korveld
{

TrackData::TrackData(std::int32_t startId, std::string name)
    : Id(std::to_string(startId)), TrackName(std::move(name)), StartId(startId)
{
}

engine::Result<std::unique_ptr<korveld::TrackDefinition>> TrackData::TrackDefinition() const
{
    using Answer = engine::Result<std::unique_ptr<korveld::TrackDefinition>>;
    if (RaceType == TrackRaceType::Free)
    {
        return Answer::Ok(std::make_unique<korveld::TrackDefinition>(StartId));
    }
    if (Data.empty())
    {
        return Answer::Ok(nullptr);
    }
    auto decoded = korveld::TrackDefinition::FromText(Data);
    if (!decoded)
    {
        return Answer::Fail(decoded.Error());
    }
    return Answer::Ok(std::make_unique<korveld::TrackDefinition>(std::move(decoded).Value()));
}

// Decodes the whole course on each call. Outside `Free`, empty or undecodable data answers false,
// and so does version 5 text, whose empty definition still carries the 5.
bool TrackData::IsSupportedVersion() const
{
    auto definition = TrackDefinition();
    return definition && definition.Value() != nullptr && definition.Value()->Version < 5;
}

} // namespace korveld
