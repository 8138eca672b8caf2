// The Linux module entry and exit that a VST 3 host calls right after loading
// the library and right before unloading it. Calls may nest (several hosts in
// one process); only the first entry and the last exit count.
#include "pluginterfaces/base/fplatform.h"

namespace {
int moduleCounter = 0;
}

// The library handle the host passed to the first ModuleEntry.
void* moduleHandle = nullptr;

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
{
    if (++moduleCounter == 1)
        moduleHandle = sharedLibraryHandle;
    return true;
}

SMTG_EXPORT_SYMBOL bool ModuleExit()
{
    if (moduleCounter <= 0)
        return false;
    if (--moduleCounter == 0)
        moduleHandle = nullptr;
    return true;
}

} // extern "C"
