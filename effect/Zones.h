#pragma once

// Constants of the knob's zones and the two cutoff ranges, shared by the signal
// path and the value texts. All single precision.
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
