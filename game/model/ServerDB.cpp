/*
 * Finds the scene's server list through one remembered handle, which ResetInstance clears.
 */
#include "game/model/ServerDB.h"

#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<ServerDB> gInstance;
}

ServerDB* ServerDB::Get()
{
    return FindSceneCatalogue(gInstance, "ServerDB");
}

void ServerDB::ResetInstance()
{
    gInstance.Reset();
}

} // namespace korveld
