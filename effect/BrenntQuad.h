#pragma once

#include "BrenntSVF.h"

#include <emmintrin.h>

// Four BrenntSVF recursions side by side in one SSE register, lane k being the
// k-th filter handed to load(). Every lane runs exactly the single-precision
// operations of BrenntSVF in the same order (SSE arithmetic, division and square
// root are correctly rounded, like their scalar forms), so each lane's results
// are bit-identical to that filter run on its own. The four recursions are
// independent, so their dependency chains overlap instead of running one after
// another. Plain values: copy them into locals in hot loops so they stay in
// registers.
struct BrenntQuad
{
    __m128 low;
    __m128 band;
    __m128 high;
    __m128 freq;
    __m128 damp;

    // State and coefficients of four filters; their drive stays with them.
    static BrenntQuad load(const BrenntSVF& a, const BrenntSVF& b, const BrenntSVF& c,
                           const BrenntSVF& d)
    {
        return {_mm_setr_ps(a.low, b.low, c.low, d.low),
                _mm_setr_ps(a.band, b.band, c.band, d.band),
                _mm_setr_ps(a.high, b.high, c.high, d.high),
                _mm_setr_ps(a.freq, b.freq, c.freq, d.freq),
                _mm_setr_ps(a.damp, b.damp, c.damp, d.damp)};
    }

    void store(BrenntSVF& a, BrenntSVF& b, BrenntSVF& c, BrenntSVF& d) const
    {
        storeLanes(low, a.low, b.low, c.low, d.low);
        storeLanes(band, a.band, b.band, c.band, d.band);
        storeLanes(high, a.high, b.high, c.high, d.high);
        storeLanes(freq, a.freq, b.freq, c.freq, d.freq);
        storeLanes(damp, a.damp, b.damp, c.damp, d.damp);
    }

    // The four filters' drive, read once (each is written by other threads).
    static __m128 loadDrive(const BrenntSVF& a, const BrenntSVF& b, const BrenntSVF& c,
                            const BrenntSVF& d)
    {
        return _mm_setr_ps(a.drive.load(std::memory_order_relaxed),
                           b.drive.load(std::memory_order_relaxed),
                           c.drive.load(std::memory_order_relaxed),
                           d.drive.load(std::memory_order_relaxed));
    }

    static __m128 select(__m128 mask, __m128 ifSet, __m128 ifClear)
    {
        return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
    }

    // BrenntSVF::tune, lane by lane.
    static void tune(__m128 cutoff, __m128 oversample, float sampleRate, float resonance,
                     __m128& freq, __m128& damp)
    {
        const __m128 quarter = _mm_set1_ps(0.25f);
        const __m128 two = _mm_set1_ps(2.f);
        __m128 ratio = _mm_div_ps(cutoff, _mm_mul_ps(oversample, _mm_set1_ps(sampleRate)));
        ratio = select(_mm_cmplt_ps(ratio, quarter), ratio, quarter); // NaN goes to the cap
        const __m128 theta = _mm_mul_ps(ratio, _mm_set1_ps(kSvfPi));
        const __m128 theta2 = _mm_mul_ps(theta, theta);
        __m128 s = _mm_sub_ps(_mm_mul_ps(theta2, _mm_set1_ps(0.00761f)), _mm_set1_ps(0.16605f));
        s = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(s, theta2), _mm_set1_ps(1.f)), theta);
        freq = _mm_add_ps(s, s);

        __m128 d = _mm_sub_ps(_mm_div_ps(_mm_set1_ps(1.f), s), s);
        d = select(_mm_cmplt_ps(two, d), two, d);
        const __m128 fourthRoot = _mm_sqrt_ps(_mm_sqrt_ps(_mm_set1_ps(resonance)));
        const __m128 resonant = _mm_sub_ps(two, _mm_mul_ps(two, fourthRoot));
        damp = select(_mm_cmplt_ps(resonant, d), resonant, d);
    }

    // BrenntSVF::step on all four lanes; `drive` from loadDrive.
    static void step(__m128 x, __m128 drive, __m128 freq, __m128 damp, __m128& low,
                     __m128& band, __m128& high)
    {
        const __m128 oldBand = band;
        const __m128 n = _mm_sub_ps(x, _mm_mul_ps(damp, oldBand));
        low = _mm_add_ps(low, _mm_mul_ps(freq, oldBand));
        high = _mm_sub_ps(n, low);
        const __m128 cube = _mm_mul_ps(_mm_mul_ps(oldBand, oldBand), oldBand);
        band = _mm_add_ps(_mm_sub_ps(oldBand, _mm_mul_ps(drive, cube)), _mm_mul_ps(freq, high));
    }

    // Lanes where a value is infinite or not a number.
    static __m128 notFinite(__m128 v)
    {
        const __m128 zeroIfFinite = _mm_sub_ps(v, v);
        return _mm_cmpunord_ps(zeroIfFinite, zeroIfFinite);
    }

private:
    static void storeLanes(__m128 v, float& a, float& b, float& c, float& d)
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        a = lanes[0];
        b = lanes[1];
        c = lanes[2];
        d = lanes[3];
    }
};
