/*
 * Keeps the one non-owning pointer to the installed view settings for the whole program, null
 * until the first installation.
 */
#include "game/model/ITrackViewSettings.h"

namespace korveld
{

namespace
{
const ITrackViewSettings* gUserSettings = nullptr;
}

const ITrackViewSettings* ITrackViewSettings::UserSettings()
{
    return gUserSettings;
}

void ITrackViewSettings::SetUserSettings(const ITrackViewSettings* settings)
{
    gUserSettings = settings;
}

} // namespace korveld
