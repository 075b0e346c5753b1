/*
 * Holds the registered loader as a plain pointer; registering another replaces it without deleting
 * anything.
 */
#include "game/model/IResourceLoader.h"

namespace korveld
{

namespace
{
IResourceLoader* gInstance = nullptr;
}

IResourceLoader* IResourceLoader::Instance()
{
    return gInstance;
}

void IResourceLoader::SetInstance(IResourceLoader* loader)
{
    gInstance = loader;
}

} // namespace korveld
