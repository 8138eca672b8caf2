#include "BrenntSVF.h"

#include <cmath>

void BrenntSVF::tune(float cutoff, float sampleRate, float resonance)
{
    float ratio = cutoff / (oversample * sampleRate);
    if (!(ratio < 0.25f))
        ratio = 0.25f;
    const float theta = ratio * kSvfPi;
    const float theta2 = theta * theta;
    const float s = ((theta2 * 0.00761f - 0.16605f) * theta2 + 1.f) * theta;
    freq = s + s;

    // The smallest of three terms; a NaN term never wins a comparison.
    float d = 1.f / s - s;
    if (2.f < d)
        d = 2.f;
    const float fourthRoot = sqrtf(sqrtf(resonance));
    const float resonant = 2.f - 2.f * fourthRoot;
    if (resonant < d)
        d = resonant;
    damp = d;
}

void BrenntSVF::step(float x)
{
    const float d = drive.load(std::memory_order_relaxed);
    const float oldBand = band;
    const float n = x - damp * oldBand;
    low = low + freq * oldBand;
    high = n - low;
    band = oldBand - d * (oldBand * oldBand * oldBand) + freq * high;
}

BrenntSVF::Output BrenntSVF::processSample(float x)
{
    step(x);
    const float low1 = low;
    const float high1 = high;
    step(x);
    return {0.5f * (low1 + low), 0.5f * (high1 + high)};
}
