// The host callback that the adapter hands to its VST 2.4 effect: maps the
// effect's requests onto the adapter and the VST 3 host.
#include "VST3Wrap.h"

#include "VendorTags.h"

#include <cstring>

namespace Steinberg {
namespace Vst {

namespace {

// Copies the MIDI events of the list into the ring, 32 bytes each; the
// effect's list is gone when the callback returns, the copies wait for process.
// Only MIDI events travel: a system-exclusive event is a pointer into the
// effect's memory, which need not outlive this call, and the host's output list
// has no place for it. Events that find the ring full are dropped (and counted
// by the ring).
template <typename Ring>
void queueMidiEvents(Ring& ring, const VstEvents& events)
{
    for (VstInt32 i = 0; i < events.numEvents; ++i)
    {
        const VstEvent* event = events.events[i];
        if (!event || event->type != kVstMidiType)
            continue;
        VstMidiEvent midi;
        std::memcpy(&midi, event, sizeof(midi));
        ring.tryPush(midi);
    }
}

// The host's name for the effect: at most 63 characters, the 64 bytes always
// ending in zeros (the VST 2.4 product-string limit).
void copyHostName(const char* hostName, char* text)
{
    if (hostName[0] == 0)
        return;
    int i = 0;
    for (; i < kVstMaxProductStrLen - 1 && hostName[i]; ++i)
        text[i] = hostName[i];
    for (; i < kVstMaxProductStrLen; ++i)
        text[i] = 0;
}

} // namespace

VstIntPtr vst2Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                       void* ptr, float opt)
{
    // Until the adapter has stored itself, the effect is still being built.
    if (!effect || !effect->user)
        return 0;
    VST3Wrap& wrap = *static_cast<VST3Wrap*>(effect->user);

    switch (opcode)
    {
    case audioMasterAutomate:
        wrap.performEdit(static_cast<ParamID>(index), static_cast<double>(opt));
        return 0;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(wrap.timeInfo);
    case audioMasterProcessEvents:
        if (ptr)
            queueMidiEvents(wrap.midiOutQueue, *static_cast<const VstEvents*>(ptr));
        return 0;
    case audioMasterIOChanged:
        wrap.restartComponent(kLatencyChanged);
        return 0;
    case audioMasterSizeWindow:
        wrap.sizeWindow(index, static_cast<int32>(value));
        return 0;
    case audioMasterGetCurrentProcessLevel:
        return wrap.isOffline.load(std::memory_order_relaxed) ? kVstProcessLevelOffline
                                                              : kVstProcessLevelRealtime;
    case audioMasterGetProductString:
        if (ptr)
            copyHostName(wrap.hostName, static_cast<char*>(ptr));
        return 0;
    case audioMasterVendorSpecific:
        if (index == kTagProgramChanged)
            wrap.reportChangeProgram(static_cast<int32>(value));
        else if (index == kTagPresetLoaded)
            wrap.afterPresetLoad();
        return 0;
    case audioMasterCanDo:
        return (ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0) ? 1 : 0;
    case audioMasterBeginEdit:
        // Passed on unchecked: the editor's web-page button sends index 7 too.
        wrap.beginEdit(static_cast<ParamID>(index));
        return 0;
    case audioMasterEndEdit:
        wrap.endEdit(static_cast<ParamID>(index));
        return 0;
    default:
        return 0;
    }
}

} // namespace Vst
} // namespace Steinberg
