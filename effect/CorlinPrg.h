#pragma once

#include <atomic>

// The effect's one program: the last value set for each of the four parameters.
// Any thread may set a parameter, so each value is a relaxed atomic.
struct CorlinPrg
{
    std::atomic<float> knob{0.5f};
    std::atomic<float> drive{0.f};
    std::atomic<float> reso{0.5f};
    std::atomic<float> bypass{0.f};

    std::atomic<float>& operator[](int index)
    {
        switch (index)
        {
        case 0: return knob;
        case 1: return drive;
        case 2: return reso;
        default: return bypass;
        }
    }
};
