/*
 * Extends the base dispatcher with the VST 2.x opcodes. Each opcode maps to a virtual member, with
 * boolean answers turned into 1 or 0, and any opcode not listed falls through to
 * AudioEffect::dispatcher. The other members wrap host callbacks through callHost, so they answer
 * 0 after endHostCalls. ioChanged, sizeWindow and updateDisplay may also be held back by the host
 * call queue, in which case they report false even though the call is sent later.
 */
#include "AudioEffectX.h"

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case effProcessEvents:
        // ptr is passed on unchecked, so processEvents may receive null.
        return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return text ? (string2parameter(index, text) ? 1 : 0) : 0;
    case effGetProgramNameIndexed:
        // value carries the category and index the program, in the order getProgramNameIndexed
        // takes them.
        return text ? (getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0)
                    : 0;
    case effGetInputProperties:
        return ptr ? (getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0) : 0;
    case effGetOutputProperties:
        return ptr ? (getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0)
                   : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        // Any nonzero value turns bypass on.
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return text ? (getEffectName(text) ? 1 : 0) : 0;
    case effGetVendorString:
        return text ? (getVendorString(text) ? 1 : 0) : 0;
    case effGetProductString:
        return text ? (getProductString(text) ? 1 : 0) : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        // canDo's answer is returned as is, not narrowed to 1 or 0.
        return text ? canDo(text) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor)
        {
            // index carries the character, value the virtual key, opt the modifier bits;
            // a float that is no modifier byte (NaN, infinite, out of range) means none.
            const unsigned char modifier =
                (opt >= 0.f && opt < 256.f) ? static_cast<unsigned char>(opt) : 0;
            // The cast keeps only value's low byte, so a virtual key of 0x101 arrives as 1.
            VstKeyCode key{index, static_cast<unsigned char>(value), modifier};
            const bool taken = opcode == effEditKeyDown ? editor->onKeyDown(key)
                                                        : editor->onKeyUp(key);
            return taken ? 1 : 0;
        }
        return 0;
    case effSetEditKnobMode:
        return editor ? (editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0) : 0;
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        // Opcodes not handled here, including effOpen, effClose, effMainsChanged and the chunk
        // calls, reach the base dispatcher.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // The host's answer is cast back to a pointer. A 0 answer gives null, whether the host has no
    // time info or calls have ended, so callers must check it.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only an answer of exactly 1 counts as success.
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    // width travels in index and height in value. A held call returns false here.
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

bool AudioEffectX::getHostVendorString(char* text)
{
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text)
{
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstInt32 AudioEffectX::canHostDo(char* text)
{
    // Any nonzero host answer becomes 1.
    return callHost(audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0;
}
