#pragma once

#include "BrenntSVF.h"
#include "Float4.h"
#include "SvfKernel.h"

#include <array>

// Four BrenntSVF recursions side by side in one SSE register, lane k being the
// k-th filter handed to load(). Every lane runs the kernel of BrenntSVF
// (SvfKernel.h) on its own numbers, so each lane's results are bit-identical to
// that filter run on its own; the four dependency chains overlap instead of
// running one after another. A plain value: copy it into a local in hot loops so
// it stays in registers.
//
// Lane layout of the effect: lanes 0 and 1 hold the low-pass filters of the left
// and right channel, lanes 2 and 3 the high-pass filters in the same order. The
// signal path takes the low outputs of lanes 0 and 1 and the high outputs of
// lanes 2 and 3.
struct BrenntQuad
{
    static constexpr int kLanes = 4;
    // The filters in lane order.
    using Filters = std::array<BrenntSVF*, kLanes>;

    // state
    Float4 low;
    Float4 band;
    Float4 high;
    // coefficients
    Float4 freq;
    Float4 damp;

    // State and coefficients of four filters; their drive stays with them.
    static BrenntQuad load(const Filters& f)
    {
        return {Float4::lanes(f[0]->low, f[1]->low, f[2]->low, f[3]->low),
                Float4::lanes(f[0]->band, f[1]->band, f[2]->band, f[3]->band),
                Float4::lanes(f[0]->high, f[1]->high, f[2]->high, f[3]->high),
                Float4::lanes(f[0]->freq, f[1]->freq, f[2]->freq, f[3]->freq),
                Float4::lanes(f[0]->damp, f[1]->damp, f[2]->damp, f[3]->damp)};
    }

    void store(const Filters& f) const
    {
        alignas(16) float lanes[5][kLanes];
        _mm_store_ps(lanes[0], low.v);
        _mm_store_ps(lanes[1], band.v);
        _mm_store_ps(lanes[2], high.v);
        _mm_store_ps(lanes[3], freq.v);
        _mm_store_ps(lanes[4], damp.v);
        for (int k = 0; k < kLanes; ++k)
        {
            f[k]->low = lanes[0][k];
            f[k]->band = lanes[1][k];
            f[k]->high = lanes[2][k];
            f[k]->freq = lanes[3][k];
            f[k]->damp = lanes[4][k];
        }
    }

    // The four filters' drive, read once (each is written by other threads).
    static Float4 loadDrive(const Filters& f)
    {
        return Float4::lanes(f[0]->drive.load(std::memory_order_relaxed),
                             f[1]->drive.load(std::memory_order_relaxed),
                             f[2]->drive.load(std::memory_order_relaxed),
                             f[3]->drive.load(std::memory_order_relaxed));
    }

    // BrenntSVF::tune on every lane, with its own cutoff.
    void tune(Float4 cutoff, float sampleRate, float resonance)
    {
        svfTune(cutoff, Float4(kSvfOversample), Float4(sampleRate), Float4(resonance), freq, damp);
    }

    // BrenntSVF::step on every lane.
    void step(Float4 x, Float4 drive) { svfStep(x, drive, freq, damp, low, band, high); }
};
