// Audio thread: one VST 3 processing call becomes the calls a VST 2.4 effect
// expects. Nothing here allocates or locks; the records handed to the effect
// live on the stack for the one call that receives them.
#include "VST3Wrap.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <cstring>

namespace Steinberg {
namespace Vst {

namespace {

constexpr int kMaxInputChannels = 8;
constexpr int kMaxOutputChannels = 32;
constexpr float kOneOver127 = 0.007874016f;

// Towards zero, limited to [low, high]; NaN gives 0.
int32 truncLimited(float value, int32 low, int32 high)
{
    if (!(value == value))
        return 0;
    if (value <= static_cast<float>(low))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<int32>(value);
}

// A data byte from a 0..1 value: trunc(value * 127) in single precision, low 8 bits.
char dataByte(float value)
{
    return static_cast<char>(truncLimited(value * 127.f, -2147483647, 2147483647) & 0xFF);
}

VstMidiEvent midiEvent(int32 deltaFrames, int status, int data1, int data2)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status & 0xFF);
    event.midiData[1] = static_cast<char>(data1 & 0xFF);
    event.midiData[2] = static_cast<char>(data2 & 0xFF);
    return event;
}

void sendToEffect(AudioEffectX* effect, VstEvent* event)
{
    VstEvents list{};
    list.numEvents = 1;
    list.reserved = 0;
    list.events[0] = event;
    list.events[1] = nullptr;
    effect->processEvents(&list);
}

// Lays the buses' channel pointers one after another into `slots` and sets
// every slot after them to null; channels beyond the slots are left out.
template <typename Sample>
void gatherChannels(AudioBusBuffers* buses, int32 count, Sample** slots, int size,
                    Sample** AudioBusBuffers::*buffers)
{
    int next = 0;
    for (int32 b = 0; b < count && buses; ++b)
    {
        Sample** channels = buses[b].*buffers;
        if (!channels)
            continue;
        for (int32 c = 0; c < buses[b].numChannels && next < size; ++c)
            slots[next++] = channels[c];
    }
    // A variable-length clear: far cheaper per block than the string store
    // that a fixed initialiser of the whole array compiles to.
    std::memset(static_cast<void*>(slots + next), 0,
                static_cast<size_t>(size - next) * sizeof(Sample*));
}

template <typename Sample>
bool slotsFilled(Sample** slots, int32 required)
{
    for (int32 i = 0; i < required; ++i)
        if (!slots[i])
            return false;
    return true;
}

void copyTime(const ProcessContext& context, VstTimeInfo& time)
{
    int32 flags = static_cast<int32>(context.state & 0xE); // playing, cycle, recording
    time.samplePos = static_cast<double>(context.projectTimeSamples);
    if (context.state & ProcessContext::kSystemTimeValid)
    {
        time.nanoSeconds = static_cast<double>(context.systemTime);
        flags |= kVstNanosValid;
    }
    if (context.state & ProcessContext::kProjectTimeMusicValid)
    {
        time.ppqPos = context.projectTimeMusic;
        flags |= kVstPpqPosValid;
    }
    if (context.state & ProcessContext::kBarPositionValid)
    {
        time.barStartPos = context.barPositionMusic;
        flags |= kVstBarsValid;
    }
    if (context.state & ProcessContext::kCycleValid)
    {
        time.cycleStartPos = context.cycleStartMusic;
        time.cycleEndPos = context.cycleEndMusic;
        flags |= kVstCyclePosValid;
    }
    if (context.state & ProcessContext::kTempoValid)
    {
        time.tempo = context.tempo;
        flags |= kVstTempoValid;
    }
    if (context.state & ProcessContext::kTimeSigValid)
    {
        time.timeSigNumerator = context.timeSigNumerator;
        time.timeSigDenominator = context.timeSigDenominator;
        flags |= kVstTimeSigValid;
    }
    if (context.state & ProcessContext::kClockValid)
    {
        time.samplesToNextClock = context.samplesToNextClock;
        flags |= kVstClockValid;
    }
    time.flags = flags;
}

// One VST 3 input event to the effect; types without a VST 2.4 form are skipped.
void sendInputEvent(AudioEffectX* effect, const Event& event)
{
    switch (event.type)
    {
    case Event::kNoteOnEvent: {
        const NoteOnEvent& note = event.noteOn;
        VstMidiEvent midi = midiEvent(event.sampleOffset, 0x90 + (note.channel & 0x0F), note.pitch,
                                      0);
        midi.midiData[2] = dataByte(note.velocity);
        midi.noteLength = note.length;
        midi.detune = static_cast<char>(truncLimited(note.tuning, -64, 63));
        sendToEffect(effect, reinterpret_cast<VstEvent*>(&midi));
        break;
    }
    case Event::kNoteOffEvent: {
        const NoteOffEvent& note = event.noteOff;
        VstMidiEvent midi = midiEvent(event.sampleOffset, 0x80 + (note.channel & 0x0F), note.pitch,
                                      0);
        midi.midiData[2] = dataByte(note.velocity);
        midi.detune = static_cast<char>(truncLimited(note.tuning, -64, 63));
        sendToEffect(effect, reinterpret_cast<VstEvent*>(&midi));
        break;
    }
    case Event::kPolyPressureEvent: {
        const PolyPressureEvent& pressure = event.polyPressure;
        VstMidiEvent midi = midiEvent(event.sampleOffset, 0xA0 + (pressure.channel & 0x0F),
                                      pressure.pitch, 0);
        midi.midiData[2] = dataByte(pressure.pressure);
        sendToEffect(effect, reinterpret_cast<VstEvent*>(&midi));
        break;
    }
    case Event::kDataEvent: {
        if (event.data.type != DataEvent::kMidiSysEx)
            break;
        VstMidiSysexEvent sysex{};
        sysex.type = kVstSysExType;
        sysex.byteSize = sizeof(VstMidiSysexEvent);
        sysex.deltaFrames = 0; // the start of the block, whatever the event's offset
        sysex.dumpBytes = static_cast<VstInt32>(event.data.size);
        sysex.sysexDump = reinterpret_cast<char*>(const_cast<uint8*>(event.data.bytes));
        sendToEffect(effect, reinterpret_cast<VstEvent*>(&sysex));
        break;
    }
    default:
        break;
    }
}

// One MIDI record that the effect sent, as the host's output event.
Event outputEvent(const VstMidiEvent& midi)
{
    Event event{};
    const int status = static_cast<unsigned char>(midi.midiData[0]);
    const auto d1 = static_cast<int8>(midi.midiData[1]);
    const auto d2 = static_cast<int8>(midi.midiData[2]);
    const auto channel = static_cast<int16>(status & 0x0F);
    const uint16 live = (midi.flags & kVstMidiEventIsRealtime) ? Event::kIsLive : 0;
    switch (status & 0xF0)
    {
    case 0x90:
        event.type = Event::kNoteOnEvent;
        event.sampleOffset = midi.deltaFrames;
        event.flags = live;
        event.noteOn.channel = channel;
        event.noteOn.pitch = d1;
        event.noteOn.velocity = d2 * kOneOver127;
        event.noteOn.tuning = static_cast<float>(midi.detune);
        event.noteOn.length = 0;
        event.noteOn.noteId = -1;
        return event;
    case 0x80:
        event.type = Event::kNoteOffEvent;
        event.sampleOffset = midi.deltaFrames;
        event.flags = live;
        event.noteOff.channel = channel;
        event.noteOff.pitch = d1;
        event.noteOff.velocity = d2 * kOneOver127;
        event.noteOff.noteId = -1;
        event.noteOff.tuning = 0.f;
        return event;
    case 0xA0:
        event.type = Event::kPolyPressureEvent;
        event.sampleOffset = midi.deltaFrames;
        event.polyPressure.channel = channel;
        event.polyPressure.pitch = d1;
        event.polyPressure.pressure = d2 * kOneOver127;
        event.polyPressure.noteId = -1;
        return event;
    default:
        break;
    }

    event.type = Event::kLegacyMIDICCOutEvent;
    LegacyMIDICCOutEvent& cc = event.midiCCOut;
    switch (status & 0xF0)
    {
    case 0xB0: cc.controlNumber = static_cast<uint8>(d1); break;
    case 0xC0: cc.controlNumber = kCtrlProgramChange; break;
    case 0xD0: cc.controlNumber = kAfterTouch; break;
    case 0xE0: cc.controlNumber = kPitchBend; break;
    default: cc.controlNumber = 255; break;
    }
    cc.channel = static_cast<int8>(channel);
    if (cc.controlNumber == kAfterTouch || cc.controlNumber == kCtrlProgramChange)
    {
        cc.value = d1;
        cc.value2 = 0;
    }
    else if (cc.controlNumber == kPitchBend)
    {
        cc.value = d1;
        cc.value2 = d2;
    }
    else
    {
        cc.value = d2;
        cc.value2 = 0;
    }
    return event;
}

} // namespace

tresult PLUGIN_API VST3Wrap::process(ProcessData& data)
{
    // 1. A call without buses only carries parameter changes.
    if (data.numInputs == 0 && data.numOutputs == 0)
    {
        processParamChanges(data.inputParameterChanges, data.numSamples);
        return kResultOk;
    }

    // 2. Layouts the effect cannot take, and malformed blocks, change nothing.
    if (data.numInputs < 0 || data.numOutputs <= 0 || !data.outputs || data.numSamples < 0)
        return kResultOk;
    if (data.numInputs > 0)
    {
        if (!data.inputs)
            return kResultOk;
        const auto channels = static_cast<uint32>(data.inputs[0].numChannels);
        if ((channels == 1 && !canMono) || channels > 2)
            return kResultOk;
    }
    if (data.outputs[0].numChannels != 1 && data.outputs[0].numChannels != 2)
        return kResultOk;

    // 3. Transport and tempo; a new sample rate restarts the effect.
    if (const ProcessContext* context = data.processContext)
    {
        timeInfo->sampleRate = context->sampleRate;
        // Only a usable rate reaches the effect (takeSampleRate). The effect keeps
        // its rate in single precision, so that is where a change is seen: a host
        // rate such as 48000.1 never equals its float and would restart the effect
        // on every block.
        float narrowed = 0.f;
        if (takeSampleRate(context->sampleRate, narrowed) && narrowed != effect->getSampleRate())
        {
            effect->setSampleRate(narrowed);
            effect->suspend();
            effect->resume();
        }
        copyTime(*context, *timeInfo);
    }

    // 4. Parameter changes.
    processParamChanges(data.inputParameterChanges, data.numSamples);

    // 5. Input events, one call each.
    if (IEventList* events = data.inputEvents)
    {
        const int32 count = events->getEventCount();
        for (int32 i = 0; i < count; ++i)
        {
            Event event{};
            if (events->getEvent(i, event) != kResultOk)
                continue;
            sendInputEvent(effect, event);
        }
    }

    // 6. Process level for the effect.
    isOffline.store(data.processMode == kOffline, std::memory_order_relaxed);

    // 7. Audio. The effect reads as many channel pointers as it has inputs and
    // outputs (one each when it can run mono): a block that leaves one of
    // those null, or an effect with more channels than the slots, is not run.
    const int32 needIns = canMono && numInputs > 1 ? 1 : (numInputs > 0 ? numInputs : 0);
    const int32 needOuts = canMono && numOutputs > 1 ? 1 : (numOutputs > 0 ? numOutputs : 0);
    const bool fits = needIns <= kMaxInputChannels && needOuts <= kMaxOutputChannels;
    // A sample size the effect cannot process is not run, and the block is not
    // reported as done: the host must not take the untouched outputs for the
    // effect's.
    const bool sizeTaken = canProcessSampleSize(data.symbolicSampleSize) == kResultTrue;
    if (sizeTaken && fits && data.symbolicSampleSize == kSample32)
    {
        float* inputs[kMaxInputChannels];
        float* outputs[kMaxOutputChannels];
        gatherChannels(data.inputs, data.numInputs, inputs, kMaxInputChannels,
                       &AudioBusBuffers::channelBuffers32);
        gatherChannels(data.outputs, data.numOutputs, outputs, kMaxOutputChannels,
                       &AudioBusBuffers::channelBuffers32);
        if (slotsFilled(inputs, needIns) && slotsFilled(outputs, needOuts))
            effect->processReplacing(inputs, outputs, data.numSamples);
    }
    else if (sizeTaken && fits && data.symbolicSampleSize == kSample64)
    {
        double* inputs[kMaxInputChannels];
        double* outputs[kMaxOutputChannels];
        gatherChannels(data.inputs, data.numInputs, inputs, kMaxInputChannels,
                       &AudioBusBuffers::channelBuffers64);
        gatherChannels(data.outputs, data.numOutputs, outputs, kMaxOutputChannels,
                       &AudioBusBuffers::channelBuffers64);
        if (slotsFilled(inputs, needIns) && slotsFilled(outputs, needOuts))
            effect->processDoubleReplacing(inputs, outputs, data.numSamples);
    }

    // 8. MIDI the effect sent goes to the host; without an output list it waits.
    if (IEventList* out = data.outputEvents)
    {
        VstMidiEvent midi;
        while (midiOutQueue.tryPop(midi))
        {
            Event event = outputEvent(midi);
            out->addEvent(event);
        }
    }
    return sizeTaken ? kResultOk : kResultFalse;
}

void VST3Wrap::processParamChanges(IParameterChanges* changes, int32 numSamples)
{
    if (!changes)
        return;
    // A host keeps at most one point per sample offset of the block, so a queue
    // that claims more points than that is not believed: its work stays bounded
    // however many points it says it has.
    const int32 mostPoints = numSamples > 1 ? numSamples : 1;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue)
            continue;
        const ParamID id = queue->getParameterId();
        if (isMidiControllerId(id))
        {
            // Only the MIDI-controller parameters that the host was offered.
            if (!isOfferedMidiId(id))
                continue;
            const int32 points = std::min(queue->getPointCount(), mostPoints);
            for (int32 p = 0; p < points; ++p)
            {
                int32 offset = 0;
                ParamValue value = 0.0;
                if (queue->getPoint(p, offset, value) == kResultOk && reachesEffectFinite(value))
                    processMidiParamChanges(id, value, offset);
            }
            continue;
        }
        if (id >= paramValues.size())
            continue;
        const int32 points = queue->getPointCount();
        if (points <= 0)
            continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(points - 1, offset, value) == kResultOk && takeNormalizedValue(value))
        {
            effect->setParameter(static_cast<VstInt32>(id), static_cast<float>(value));
            paramValues[id].store(value, std::memory_order_relaxed);
        }
    }
}

void VST3Wrap::processMidiParamChanges(ParamID id, double value, int32 sampleOffset)
{
    const bool pitchBend = isPitchBendId(id);
    const bool aftertouch = isAftertouchId(id);
    const double maximum = pitchBend ? 16383.0 : 127.0;
    double plainValue = normalizedParamToPlain(id, value);
    if (!(plainValue >= 0.0))
        plainValue = 0.0;
    if (plainValue > maximum)
        plainValue = maximum;
    const auto plain = static_cast<int32>(plainValue);

    std::atomic<double>* entry;
    VstMidiEvent midi;
    if (pitchBend)
    {
        const int32 channel = wantsChannelParams ? static_cast<int32>(id - kPitchBendParamId) : 0;
        entry = &pitchBendValues[static_cast<size_t>(channel)];
        midi = midiEvent(sampleOffset, 0xE0 + channel, plain & 0x7F, (plain >> 7) & 0x7F);
    }
    else if (aftertouch)
    {
        const int32 channel = wantsChannelParams ? static_cast<int32>(id - kAftertouchParamId) : 0;
        entry = &aftertouchValues[static_cast<size_t>(channel)];
        midi = midiEvent(sampleOffset, 0xD0 + channel, plain, 0);
    }
    else
    {
        const auto n = static_cast<int32>(id - kControllerParamId);
        const int32 channel = wantsChannelParams ? n >> 7 : 0;
        entry = &controllerValues[static_cast<size_t>(wantsChannelParams ? n & 0x7FF : n & 0x7F)];
        midi = midiEvent(sampleOffset, 0xB0 + channel, n & 0x7F, plain);
    }

    const double previous = entry->exchange(value, std::memory_order_relaxed);
    // Controller 0 of the first channel goes out on every point.
    if (previous == value && id != kControllerParamId)
        return;
    sendToEffect(effect, reinterpret_cast<VstEvent*>(&midi));
}

} // namespace Vst
} // namespace Steinberg
