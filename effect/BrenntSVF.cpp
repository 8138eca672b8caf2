/*
 * Wraps the kernel in SvfKernel.h for one filter, reading the shared drive once per step.
 */
#include "BrenntSVF.h"

void BrenntSVF::tune(float cutoff, float sampleRate, float resonance)
{
    svfTune(cutoff, oversample, sampleRate, resonance, freq, damp);
}

void BrenntSVF::step(float x)
{
    svfStep(x, drive.load(std::memory_order_relaxed), freq, damp, low, band, high);
}

BrenntSVF::Output BrenntSVF::processSample(float x)
{
    step(x);
    const float low1 = low;
    const float high1 = high;
    step(x);
    // Each output is the mean of the two steps, so low values of 0.2 and then 0.4 give 0.3.
    return {0.5f * (low1 + low), 0.5f * (high1 + high)};
}
