#pragma once

#include "SvfKernel.h"

#include <atomic>

// Chamberlin state-variable filter, run twice per sample with the same input
// (double sampling), with a cubic saturation of the band state ("drive").
// One filter yields a low-pass and a high-pass output at once. The sine of the
// tuning angle is a polynomial approximation; everything is single precision
// in a fixed order of operations (SvfKernel.h), so results are reproducible bit
// for bit.
struct BrenntSVF
{
    struct Output
    {
        float low;
        float high;
    };

    // state
    float low = 0.f;  // low-pass state and output of the last step
    float band = 0.f; // band-pass state
    float high = 0.f; // high-pass output of the last step
    // coefficients
    float freq = 0.f; // tuning coefficient
    // Written by any thread through the effect's "drive" parameter, read by the audio thread.
    std::atomic<float> drive{0.f};
    float damp = 0.f;
    float oversample = kSvfOversample;

    void tune(float cutoff, float sampleRate, float resonance);
    void step(float x);
    Output processSample(float x);
};
