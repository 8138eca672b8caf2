#pragma once

// The knob's zones and how a knob position maps to the two cutoffs, shared by
// the signal path and the value texts. All single precision.
constexpr float kLowZoneEnd = 0.45f;    // below: low-pass zone
constexpr float kHighZoneStart = 0.55f; // above: high-pass zone
constexpr float kZoneScale = 2.2222223f;
constexpr float kHighZoneOffset = 1.2222223f;
constexpr float kMapperMinimum = 80.f;
constexpr float kLowMaximum = 10000.f;
constexpr float kHighMaximum = 5000.f;
constexpr float kMapperInitial = 11.f / 12.f;

enum Zone : int
{
    kLowZone = 0,
    kCentreZone = 1,
    kHighZone = 2,
};

// Exactly 0.45 and 0.55 belong to the centre zone, and so does NaN.
inline int zoneOf(float knob)
{
    return knob < kLowZoneEnd ? kLowZone : knob > kHighZoneStart ? kHighZone : kCentreZone;
}

// The low-pass mapper's input: the knob scaled in the low-pass zone, the top of
// the range (10 kHz) everywhere else.
inline float lowMapperPosition(float knob)
{
    return knob < kLowZoneEnd ? knob * kZoneScale : kZoneScale;
}

// The high-pass mapper's input: the knob scaled and shifted in the high-pass
// zone, below the range (80 Hz) everywhere else.
inline float highMapperPosition(float knob)
{
    return knob > kHighZoneStart ? knob * kZoneScale - kHighZoneOffset : -kHighZoneOffset;
}
