/*
 * Implements the base effect. The constructor fills the AEffect record with static functions that
 * recover the object through its object field and forward to virtual members, and the dispatcher
 * turns opcodes into those members after checking text and out pointers. Every call to the host
 * goes through callHost, which answers 0 once endHostCalls has run and lets the process-wide host
 * call queue hold back calls that need no answer. The destructor ends host calls before deleting
 * the editor, and effClose deletes the effect right after its close handler.
 */
#include "AudioEffect.h"

#include <cstring>

namespace {

// Shared by every effect in the process and atomic, because callHost reads it on the audio thread
// while setHostCallQueue may store it from another thread.
std::atomic<AudioEffect::HostCallQueue*> hostCallQueue{nullptr};

// Calls whose answer nobody reads and that carry no pointer into the caller's memory.
bool needsNoAnswer(VstInt32 opcode)
{
    // Only these opcodes may be queued: their answer is ignored. callHost also requires a null
    // ptr, so a held call never points into memory that may be gone when it is finally sent.
    switch (opcode)
    {
    case audioMasterAutomate:
    case audioMasterIdle:
    case audioMasterIOChanged:
    case audioMasterSizeWindow:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit: return true;
    default: return false;
    }
}

} // namespace

void AudioEffect::setHostCallQueue(HostCallQueue* queue)
{
    hostCallQueue.store(queue);
}

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms,
                         VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    // Zeroing first leaves every field not set below, such as flags, uniqueID and initialDelay, at
    // zero.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    // One input and two outputs until setNumInputs or setNumOutputs change them.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingClass;
    cEffect.processDoubleReplacing = processDoubleReplacingClass;
}

AudioEffect::~AudioEffect()
{
    // First: an editor that closes with the effect ends its edits into nobody.
    endHostCalls();
    // The editor has been owned since setEditor; by now its edits can no longer reach the host.
    delete editor;
}

void AudioEffect::dropHeldHostCalls()
{
    if (HostCallQueue* queue = hostCallQueue.load())
        queue->drop(this);
}

void AudioEffect::endHostCalls()
{
    // The flag is set before the queue forgets this effect, so callHost cannot hold a new call
    // after forget has cleared the held ones.
    hostCallsEnded.store(true);
    if (HostCallQueue* queue = hostCallQueue.load())
        queue->forget(this);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt)
{
    // After endHostCalls every call answers 0, including ones that need an answer, so
    // getMasterVersion then reports 1 and getCurrentUniqueId reports 0.
    if (!audioMaster || hostCallsEnded.load(std::memory_order_acquire))
        return 0;
    // A held call answers 0 at once. If no queue is set or hold declines, the call goes straight
    // to the host on this thread.
    if (!ptr && needsNoAnswer(opcode))
        if (HostCallQueue* queue = hostCallQueue.load(std::memory_order_acquire))
            if (queue->hold(this, audioMaster, opcode, index, value, opt))
                return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion()
{
    const VstIntPtr version = callHost(audioMasterVersion);
    // A host answer of 0 is taken as version 1.
    return version ? static_cast<VstInt32>(version) : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

bool AudioEffect::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffect::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 1;
    case effSetProgram:
        // Program numbers that are negative or not below numPrograms are ignored silently, and the
        // answer is 0 either way.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        // A nonzero value means the host switched the effect on, which leads to resume; zero leads
        // to suspend.
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        // ptr must be non-null because getRect writes the rectangle's address through it. The
        // answer is 1 only when the editor reports success.
        return (editor && ptr) ? (editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0) : 0;
    case effEditOpen:
        return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effGetChunk:
        // A nonzero index asks for the preset form instead of the bank. The answer is whatever
        // getChunk returns, and 0 when ptr is null.
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        return ptr ? setChunk(ptr, static_cast<VstInt32>(value), index != 0) : 0;
    default:
        return 0;
    }
}

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                           VstIntPtr value, void* ptr, float opt)
{
    AudioEffect* effect = static_cast<AudioEffect*>(e->object);
    // effClose is the last call an effect gets: close runs through the dispatcher, then the object
    // is deleted, and the answer is 1.
    if (opcode == effClose)
    {
        effect->dispatcher(opcode, index, value, ptr, opt);
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index)
{
    return static_cast<AudioEffect*>(e->object)->getParameter(index);
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value)
{
    static_cast<AudioEffect*>(e->object)->setParameter(index, value);
}

void AudioEffect::processClass(AEffect*, float**, float**, VstInt32)
{
    // The accumulating process of VST 1 is not offered; 2.4 hosts use processReplacing.
}

void AudioEffect::processReplacingClass(AEffect* e, float** inputs, float** outputs,
                                        VstInt32 sampleFrames)
{
    static_cast<AudioEffect*>(e->object)->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 sampleFrames)
{
    static_cast<AudioEffect*>(e->object)->processDoubleReplacing(inputs, outputs, sampleFrames);
}
