// The host callback that the adapter hands to its VST 2.4 effect: maps the
// effect's requests onto the adapter and the VST 3 host.
#include "VST3Wrap.h"

#include "VendorTags.h"

#include <cstring>
#include <new>

namespace Steinberg {
namespace Vst {

namespace {

// Copies the MIDI events of the list into queue records of their own; the
// effect's list is gone when the callback returns, the records wait for process.
void queueMidiEvents(VST3Wrap& wrap, const VstEvents& events)
{
    for (VstInt32 i = 0; i < events.numEvents; ++i)
    {
        const VstEvent* event = events.events[i];
        if (!event || event->type != kVstMidiType)
            continue;
        std::unique_ptr<VstEvent> record(new (std::nothrow) VstEvent);
        if (!record)
            continue;
        std::memcpy(record.get(), event, sizeof(VstEvent));
        // A record the queue cannot take is freed with `record`.
        wrap.midiOutQueue.enqueue(std::move(record));
    }
}

// The host's name for the effect: at most 63 characters, the 64 bytes always
// ending in zeros (the VST 2.4 product-string limit).
void copyHostName(const VST3Wrap& wrap, char* text)
{
    if (wrap.hostName[0] == 0)
        return;
    int i = 0;
    for (; i < kVstMaxProductStrLen - 1 && wrap.hostName[i]; ++i)
        text[i] = wrap.hostName[i];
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
            queueMidiEvents(wrap, *static_cast<const VstEvents*>(ptr));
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
            copyHostName(wrap, static_cast<char*>(ptr));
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
        wrap.EditController::beginEdit(static_cast<ParamID>(index));
        return 0;
    case audioMasterEndEdit:
        wrap.EditController::endEdit(static_cast<ParamID>(index));
        return 0;
    default:
        return 0;
    }
}

} // namespace Vst
} // namespace Steinberg
