// Resident memory per instance of the built library, loaded as a VST 2.4 host loads
// it: 32 instances without an editor, then one editor open, then an editor open on
// every instance, then all closed again. Editors open offscreen (no display needed);
// their bitmaps are the same as in a window.
//
// Usage: memory_bench [instances]   (default 32)
#include "aeffect.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using PluginMain = AEffect* (*)(audioMasterCallback);

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Resident set in kB.
long residentKb()
{
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    std::fclose(statm);
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, void* ptr = nullptr)
{
    return e->dispatcher(e, opcode, 0, 0, ptr, 0.f);
}

void openEditor(AEffect* e)
{
    dispatch(e, effEditOpen); // no parent window: an offscreen frame
    dispatch(e, effEditIdle); // draws every control once
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 32;
    if (count < 2)
    {
        std::fprintf(stderr, "usage: memory_bench [instances >= 2]\n");
        return 2;
    }
    void* library = dlopen(FERROVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto pluginMain = reinterpret_cast<PluginMain>(dlsym(library, "VSTPluginMain"));
    if (!pluginMain)
        return 1;

    // One instance made and closed first: what the process pays once (the kit's
    // singletons, the first timer) is not counted per instance.
    AEffect* first = pluginMain(hostCallback);
    if (!first)
        return 1;
    dispatch(first, effOpen);
    dispatch(first, effClose);

    const long loaded = residentKb();
    std::vector<AEffect*> effects;
    for (int i = 0; i < count; ++i)
    {
        AEffect* e = pluginMain(hostCallback);
        if (!e)
            return 1;
        dispatch(e, effOpen);
        effects.push_back(e);
    }
    const long created = residentKb();
    openEditor(effects[0]);
    const long oneOpen = residentKb();
    for (int i = 1; i < count; ++i)
        openEditor(effects[i]);
    const long allOpen = residentKb();
    for (AEffect* e : effects)
        dispatch(e, effEditClose);
    const long allClosed = residentKb();
    openEditor(effects[0]);
    const long reopened = residentKb();
    dispatch(effects[0], effEditClose);

    std::printf("resident memory, kB (library %s)\n", FERROVANE_LIBRARY);
    std::printf("%-44s %8ld\n", "library loaded, one instance made and closed", loaded);
    std::printf("%-44s %8ld   %7.1f per instance\n", "instances without an editor", created,
                double(created - loaded) / count);
    std::printf("%-44s %8ld   %+7ld for the first editor\n", "one editor open", oneOpen,
                oneOpen - created);
    std::printf("%-44s %8ld   %7.1f per further editor\n", "an editor open on every instance",
                allOpen, double(allOpen - oneOpen) / (count - 1));
    std::printf("%-44s %8ld   %+7ld\n", "all editors closed", allClosed, allClosed - allOpen);
    std::printf("%-44s %8ld   %+7ld\n", "one editor open again", reopened, reopened - allClosed);

    for (AEffect* e : effects)
        dispatch(e, effClose);
    return 0;
}
