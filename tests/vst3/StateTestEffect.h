#pragma once

// A small VST 2.4 effect for state and unit tests of the adapter: a number of
// plain parameters, optionally a chunk, optional MIDI capability answers and
// program names. It records what the adapter hands it.

#include "AudioEffectX.h"
#include "VendorTags.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct StateEffectOptions
{
    int numParams = 4;
    int numPrograms = 1;
    bool chunks = false;
    VstIntPtr pitchBend = 0;     // answers to the capability queries
    VstIntPtr aftertouch = 0;
    VstIntPtr controllers = 0;
    std::vector<std::string> programNames; // names for indices 0 upwards; others stay unwritten
};

class StateTestEffect : public AudioEffectX
{
public:
    StateTestEffect(audioMasterCallback audioMaster, StateEffectOptions options)
        : AudioEffectX(audioMaster, options.numPrograms, options.numParams),
          options(std::move(options)), values(static_cast<size_t>(this->options.numParams), 0.25f)
    {
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks(this->options.chunks);
    }

    // --- what the adapter did ------------------------------------------------
    struct SetCall
    {
        VstInt32 index;
        float value;
    };
    std::vector<SetCall> setCalls;
    int setChunkCalls = 0;
    std::vector<uint8_t> chunkIn;
    bool chunkInPreset = false;
    int getChunkCalls = 0;
    bool getChunkPreset = true;

    // --- what the effect hands out -------------------------------------------
    std::vector<uint8_t> chunkOut;
    bool chunkOutNull = false;   // a broken effect: a size but no address

    void forget()
    {
        setCalls.clear();
        setChunkCalls = 0;
        chunkIn.clear();
    }

    void setParameter(VstInt32 index, float value) override
    {
        setCalls.push_back({index, value});
        if (index >= 0 && index < options.numParams)
            values[static_cast<size_t>(index)] = value;
    }

    float getParameter(VstInt32 index) override
    {
        return index >= 0 && index < options.numParams ? values[static_cast<size_t>(index)] : 0.f;
    }

    VstInt32 getChunk(void** data, bool isPreset) override
    {
        ++getChunkCalls;
        getChunkPreset = isPreset;
        *data = chunkOutNull ? nullptr : chunkOut.data();
        return static_cast<VstInt32>(chunkOut.size());
    }

    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override
    {
        ++setChunkCalls;
        chunkInPreset = isPreset;
        // Reads exactly byteSize bytes, as the adapter expects of an effect.
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        chunkIn.assign(bytes, bytes + (byteSize > 0 ? byteSize : 0));
        return 0;
    }

    bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) override
    {
        if (index < 0 || index >= static_cast<VstInt32>(options.programNames.size()))
            return false;
        std::strcpy(text, options.programNames[static_cast<size_t>(index)].c_str());
        return true;
    }

    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* /*ptr*/, float /*opt*/) override
    {
        if (index != kTagCapability)
            return 0;
        if (value == kFeaturePitchBend)
            return options.pitchBend;
        if (value == kFeatureAftertouch)
            return options.aftertouch;
        if (value == kFeatureControllers)
            return options.controllers;
        return 0;
    }

    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override
    {
        for (VstInt32 i = 0; i < sampleFrames; ++i)
        {
            outputs[0][i] = inputs[0][i];
            outputs[1][i] = inputs[1][i];
        }
    }

    // The program count that a host sees can change after construction.
    void setProgramCount(VstInt32 count) { cEffect.numPrograms = count; }

    StateEffectOptions options;
    std::vector<float> values;
};
