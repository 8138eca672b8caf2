/*
 * Test helpers: a subclass whose using-declarations make the effect's protected audio-thread
 * members readable, and a stereo buffer set that feeds processReplacing separate input and output
 * arrays.
 */
#pragma once

#include "Corlin.h"

#include <vector>

// The effect with its audio-thread state opened up for inspection.
struct CorlinProbe : Corlin
{
    explicit CorlinProbe(audioMasterCallback master = nullptr) : Corlin(master) {}
    using Corlin::coefCounter;
    using Corlin::fadeLength;
    using Corlin::highFade;
    using Corlin::highLeft;
    using Corlin::highRight;
    using Corlin::knobSmoothed;
    using Corlin::lowFade;
    using Corlin::lowLeft;
    using Corlin::lowRight;
    using Corlin::processRate;
    using Corlin::rightChannel;
    using Corlin::zone;
};

// A stereo block with separate input and output buffers.
struct StereoBlock
{
    // outFill prefills the outputs, so a test can tell the samples the effect wrote from the ones
    // it left.
    explicit StereoBlock(size_t frames, float outFill = 0.f)
        : left(frames), right(frames), outLeft(frames, outFill), outRight(frames, outFill)
    {
    }
    std::vector<float> left, right, outLeft, outRight;

    void process(AudioEffect& effect)
    {
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        effect.processReplacing(in, out, static_cast<VstInt32>(left.size()));
    }
};
