#pragma once

#include "Float4.h"

// The state-variable filter's arithmetic, written once for a float (one filter,
// BrenntSVF) and a Float4 (four filters side by side, BrenntQuad). Every value is
// single precision and every operation runs in the order below, so a lane of the
// four-lane form gives bit for bit what the scalar form gives.

// Single-precision pi one unit in the last place below the nearest float to pi.
constexpr float kSvfPi = 3.1415925f;
// Two steps per sample.
constexpr float kSvfOversample = 2.f;

// Coefficients from a cutoff and a sample rate in hertz and a resonance (0.01..1).
template <typename T>
inline void svfTune(T cutoff, T oversample, T sampleRate, T resonance, T& freq, T& damp)
{
    // The angle is capped at a quarter of pi; a NaN ratio takes the cap.
    const T ratio = lesser(cutoff / (oversample * sampleRate), T(0.25f));
    const T theta = ratio * T(kSvfPi);
    const T theta2 = theta * theta;
    // A polynomial in place of sin(theta).
    const T s = ((theta2 * T(0.00761f) - T(0.16605f)) * theta2 + T(1.f)) * theta;
    freq = s + s;

    // The smallest of three terms; a NaN term never wins.
    const T bounded = lesser(T(2.f), T(1.f) / s - s);
    const T resonant = T(2.f) - T(2.f) * squareRoot(squareRoot(resonance));
    damp = lesser(resonant, bounded);
}

// One pass of the recursion; `high` is the new low subtracted from the input's
// undamped part, `band` takes the cube of its old value ("drive").
template <typename T>
inline void svfStep(T x, T drive, T freq, T damp, T& low, T& band, T& high)
{
    const T oldBand = band;
    const T n = x - damp * oldBand;
    low = low + freq * oldBand;
    high = n - low;
    band = oldBand - drive * (oldBand * oldBand * oldBand) + freq * high;
}
