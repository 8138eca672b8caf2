// A configurable VST 2.4 effect for the adapter's tests: any counts and flags,
// capability answers, parameter texts, MIDI in and out, time requests, and a
// record of every call the adapter makes. Handed to the adapter through its
// creation seam (WrapProbe).
#pragma once

#include "AudioEffectX.h"
#include "VendorTags.h"
#include "WrapProbe.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Each TestEffect copies this whole configuration at construction, so changing it afterwards
// affects only effects built later.
struct TestEffectConfig
{
    VstInt32 numPrograms = 1;
    VstInt32 numParams = 2;
    VstInt32 numInputs = 2;
    VstInt32 numOutputs = 2;
    // These bits are OR-ed onto the flags the constructor has already set, so they can add flags
    // but never clear effFlagsCanReplacing.
    VstInt32 flags = 0; // added to effFlagsCanReplacing
    VstInt32 initialDelay = 0;
    VstInt32 tailSize = 1;
    // Answers to the capability query, by feature code.
    std::map<VstInt32, VstIntPtr> capabilities;
    // The canDo override answers from this map by exact string; a string that is not a key gets
    // -1.
    std::map<std::string, VstInt32> canDo;
    // Parameter texts; defaults: name "P<i>", no label, display "%.2f" of value * 100.
    std::function<void(VstInt32 index, char* text)> name;
    std::function<void(VstInt32 index, char* text)> label;
    std::function<void(VstInt32 index, float value, char* text)> display;
    // Entries beyond numParams are ignored; parameters without an entry keep 0.
    std::vector<float> initialValues;
    // When set, the effect's value text for every parameter and value.
    std::string valueText;
};

class TestEffect : public AudioEffectX
{
public:
    struct ReceivedMidi
    {
        VstMidiEvent midi;
    };
    // Only the sender's dump pointer is kept, not a copy of the bytes.
    struct ReceivedSysex
    {
        VstInt32 dumpBytes;
        VstInt32 deltaFrames;
        char* dump;
    };

    // A negative numParams gives an empty values vector, so every parameter index is then out of
    // range.
    TestEffect(audioMasterCallback audioMaster, const TestEffectConfig& config)
        : AudioEffectX(audioMaster, config.numPrograms, config.numParams), config(config),
          values(static_cast<size_t>(config.numParams > 0 ? config.numParams : 0), 0.f)
    {
        setNumInputs(config.numInputs);
        setNumOutputs(config.numOutputs);
        canProcessReplacing();
        // The flags are OR-ed in after canProcessReplacing(), so the replacing flag always stays
        // set.
        cEffect.flags |= config.flags;
        setInitialDelay(config.initialDelay);
        for (size_t i = 0; i < config.initialValues.size() && i < values.size(); ++i)
            values[i] = config.initialValues[i];
        // The adapter has not stored itself yet: the callback must answer 0.
        answersDuringConstruction = callHost(audioMasterGetTime) | callHost(audioMasterCanDo, 0, 0,
                                                                             const_cast<char*>("sizeWindow"));
    }

    void suspend() override { log.push_back("suspend"); }
    void resume() override { log.push_back("resume"); }
    // The base class is called first so it still stores the rate. The log keeps only the
    // whole-number part, so 44100.7 is logged as "rate 44100".
    void setSampleRate(float rate) override
    {
        AudioEffectX::setSampleRate(rate);
        log.push_back("rate " + std::to_string(static_cast<long>(rate)));
    }
    void setBlockSize(VstInt32 size) override
    {
        AudioEffectX::setBlockSize(size);
        log.push_back("block " + std::to_string(size));
    }

    // Every call is recorded, including out-of-range indices, which leave values unchanged.
    void setParameter(VstInt32 index, float value) override
    {
        setCalls.emplace_back(index, value);
        if (index >= 0 && index < static_cast<VstInt32>(values.size()))
            values[static_cast<size_t>(index)] = value;
    }
    float getParameter(VstInt32 index) override
    {
        // getParameterDisplay also goes through here, so each display text raises getCalls too. An
        // out-of-range index returns -7, a value no normalized parameter has.
        ++getCalls;
        return index >= 0 && index < static_cast<VstInt32>(values.size())
                   ? values[static_cast<size_t>(index)]
                   : -7.f;
    }
    void getParameterName(VstInt32 index, char* text) override
    {
        if (config.name)
            config.name(index, text);
        else
            std::snprintf(text, 64, "P%d", index);
    }
    void getParameterLabel(VstInt32 index, char* text) override
    {
        ++labelCalls;
        // With no label callback, text is left exactly as the caller passed it.
        if (config.label)
            config.label(index, text);
    }
    void getParameterDisplay(VstInt32 index, char* text) override
    {
        const float value = getParameter(index);
        if (config.display)
            config.display(index, value, text);
        else
            std::snprintf(text, 64, "%.2f", value * 100.f);
    }

    VstInt32 getProgram() override { return curProgram; }
    void setProgram(VstInt32 program) override
    {
        programCalls.push_back(program);
        curProgram = program;
        // curProgram is updated before the host is told, so a host that asks getProgram() inside
        // the callback sees the new program.
        if (reportProgram)
            callHost(audioMasterVendorSpecific, kTagProgramChanged, program);
    }

    // Capability queries are answered from the map, with 0 for an unknown feature. For
    // value-to-string, a non-empty valueText wins. Otherwise the float is read from the first
    // bytes of ptr before the same buffer is overwritten: a value of 3 with a float of 0.5 gives
    // "v2s 3 0.500".
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float) override
    {
        if (index == kTagCapability)
        {
            capabilityQueries.push_back(static_cast<VstInt32>(value));
            auto found = config.capabilities.find(static_cast<VstInt32>(value));
            return found == config.capabilities.end() ? 0 : found->second;
        }
        if (index == kTagValueToString && ptr && !config.valueText.empty())
        {
            std::snprintf(static_cast<char*>(ptr), 2048, "%s", config.valueText.c_str());
            return 1;
        }
        if (index == kTagValueToString && ptr)
        {
            float v;
            std::memcpy(&v, ptr, sizeof(v));
            std::snprintf(static_cast<char*>(ptr), 2048, "v2s %d %.3f", static_cast<int>(value), v);
            return 1;
        }
        // When stringToValue is set, the text is recorded first, then the result float overwrites
        // the start of that same buffer. Without the flag, the text is still recorded but 0 is
        // returned.
        if (index == kTagStringToValue && ptr && stringToValue)
        {
            lastStringToValue = static_cast<const char*>(ptr);
            std::memcpy(ptr, &stringToValueResult, sizeof(stringToValueResult));
            return 1;
        }
        if (index == kTagStringToValue && ptr)
            lastStringToValue = static_cast<const char*>(ptr);
        return 0;
    }
    VstInt32 canDo(char* text) override
    {
        // Unknown strings are recorded as well, so a test can see every query even when the answer
        // is -1.
        canDoQueries.push_back(text);
        auto found = config.canDo.find(text);
        return found == config.canDo.end() ? -1 : found->second;
    }
    VstInt32 getGetTailSize() override { return config.tailSize; }

    // Events that are neither MIDI nor SysEx are skipped silently. eventLists gets one entry per
    // call, even when the call holds 0 events.
    VstInt32 processEvents(VstEvents* events) override
    {
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            VstEvent* event = events->events[i];
            if (event->type == kVstMidiType)
                midiIn.push_back({*reinterpret_cast<VstMidiEvent*>(event)});
            else if (event->type == kVstSysExType)
            {
                auto* sysex = reinterpret_cast<VstMidiSysexEvent*>(event);
                sysexIn.push_back({sysex->dumpBytes, sysex->deltaFrames, sysex->sysexDump});
            }
        }
        eventLists.push_back(events->numEvents);
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override
    {
        ++blocks32;
        lastFrames = frames;
        std::memcpy(lastInputs, inputs, sizeof(lastInputs));
        std::memcpy(lastOutputs32, outputs, sizeof(lastOutputs32));
        // onBlock runs before the outputs are written, so MIDI sending and the time request happen
        // inside the process call.
        onBlock();
        // Only the first two outputs are written, each at half the input: 0.8 becomes 0.4. A null
        // output is skipped, and a null input yields silence.
        for (VstInt32 c = 0; c < 2 && c < numOut(); ++c)
            if (outputs[c])
                for (VstInt32 i = 0; i < frames; ++i)
                    outputs[c][i] = (inputs[c] ? inputs[c][i] : 0.f) * 0.5f;
    }
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) override
    {
        // Unlike the 32-bit path, this path records no channel pointers.
        ++blocks64;
        lastFrames = frames;
        onBlock();
        for (VstInt32 c = 0; c < 2 && c < numOut(); ++c)
            if (outputs[c])
                for (VstInt32 i = 0; i < frames; ++i)
                    outputs[c][i] = (inputs[c] ? inputs[c][i] : 0.0) * 0.5;
    }

    // Sends MIDI to the host and asks for the time, as a MIDI effect does from its process.
    void onBlock()
    {
        if (askTime)
            timeSeen = getTimeInfo(0);
        if (!toSend.empty())
        {
            // Grows only when more events are sent than before, so a block that
            // sends as many as the last one allocates nothing here.
            const size_t size = sizeof(VstEvents) + toSend.size() * sizeof(VstEvent*);
            if (sendStorage.size() < size)
                sendStorage.resize(size);
            auto* list = reinterpret_cast<VstEvents*>(sendStorage.data());
            // The list only points into toSend's records, which stay owned by toSend and are sent
            // again on every block until it is cleared.
            list->numEvents = static_cast<VstInt32>(toSend.size());
            for (size_t i = 0; i < toSend.size(); ++i)
                list->events[i] = toSend[i].get();
            sendVstEventsToHost(list);
        }
    }

    // This gives tests access to callHost, which is protected, so a test can send any opcode to
    // the adapter.
    VstIntPtr host(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.f)
    {
        return callHost(opcode, index, value, ptr, opt);
    }
    VstInt32 numOut() { return cEffect.numOutputs; }

    TestEffectConfig config;
    std::vector<float> values;
    std::vector<std::string> log;
    std::vector<std::pair<VstInt32, float>> setCalls;
    std::vector<VstInt32> programCalls;
    std::vector<VstInt32> capabilityQueries;
    std::vector<std::string> canDoQueries;
    std::vector<ReceivedMidi> midiIn;
    std::vector<ReceivedSysex> sysexIn;
    std::vector<VstInt32> eventLists;
    std::vector<std::unique_ptr<VstEvent>> toSend;
    std::vector<char> sendStorage;
    std::string lastStringToValue;
    bool stringToValue = false;
    float stringToValueResult = 0.25f;
    bool reportProgram = false;
    bool askTime = false;
    VstTimeInfo* timeSeen = nullptr;
    // The constructor always overwrites this with the OR of two host answers, so 0 means both
    // calls answered 0.
    VstIntPtr answersDuringConstruction = -1;
    int getCalls = 0;
    int labelCalls = 0;
    int blocks32 = 0;
    int blocks64 = 0;
    VstInt32 lastFrames = -1;
    float* lastInputs[8] = {};
    float* lastOutputs32[32] = {};
};

// The configuration of the next test effect and the last one made.
inline TestEffectConfig& nextTestEffect()
{
    // This is shared by all tests; makeTestWrap overwrites it before each adapter is created.
    static TestEffectConfig config;
    return config;
}
inline TestEffect*& lastTestEffect()
{
    // Only createTestEffect sets this, and nothing here resets it.
    static TestEffect* effect = nullptr;
    return effect;
}
inline AudioEffect* createTestEffect(audioMasterCallback audioMaster)
{
    // The factory reads nextTestEffect() at the moment the adapter calls it, so the configuration
    // must be stored before the WrapProbe is built.
    lastTestEffect() = new TestEffect(audioMaster, nextTestEffect());
    return lastTestEffect();
}

struct WrapRelease
{
    // The adapter is ended with release() rather than delete.
    void operator()(WrapProbe* wrap) const { wrap->release(); }
};
using WrapPtr = std::unique_ptr<WrapProbe, WrapRelease>;

// A new adapter around a test effect built from `config`; `effect` gets that effect.
inline WrapPtr makeTestWrap(const TestEffectConfig& config, TestEffect** effect = nullptr)
{
    // This must come before the adapter is constructed, because the factory reads the
    // configuration during that construction.
    nextTestEffect() = config;
    WrapPtr wrap(new WrapProbe(createTestEffect));
    if (effect)
        *effect = lastTestEffect();
    return wrap;
}

// A VstMidiEvent record with the given bytes.
inline std::unique_ptr<VstEvent> midiRecord(int status, int d1, int d2, VstInt32 deltaFrames,
                                            VstInt32 flags = 0, char detune = 0)
{
    auto record = std::make_unique<VstEvent>();
    // Zero-initializing leaves every field not set below at 0.
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    midi.byteSize = sizeof(VstMidiEvent);
    midi.deltaFrames = deltaFrames;
    midi.flags = flags;
    // Each cast keeps the low 8 bits, so a status of 0x90 is stored as that byte.
    midi.midiData[0] = static_cast<char>(status);
    midi.midiData[1] = static_cast<char>(d1);
    midi.midiData[2] = static_cast<char>(d2);
    midi.detune = detune;
    std::memcpy(record.get(), &midi, sizeof(midi));
    return record;
}
