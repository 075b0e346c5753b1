/*
 * Holds one process-wide raw pointer to the registered menu, without locking.
 */
#include "game/core/IMenuHost.h"

namespace korveld
{

namespace
{
IMenuHost* gHost = nullptr;
}

IMenuHost* IMenuHost::Instance()
{
    return gHost;
}

void IMenuHost::SetInstance(IMenuHost* host)
{
    gHost = host;
}

} // namespace korveld
