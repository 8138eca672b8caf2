#pragma once

#include <emmintrin.h>

// Replays the four filters' frames when they come round again. With silent input
// a filter rings down into subnormal numbers and settles there on a short cycle
// (often a fixed point; hundreds of frames at high resonance); subnormal arithmetic
// takes the processor's slow path, so a remembered frame is far cheaper than
// computing it. A frame is replayed only when state, input, drive and
// coefficients all match the remembered ones bit for bit, so its result is
// exactly what computing it gives: the two steps are a pure function of these.
// How long the cycle is only decides which frame is offered for a match.
struct BrenntQuadMemo
{
    static constexpr int kMaxCycle = 1024;

    // What a frame is computed from
    struct Frame
    {
        __m128 low, band, x, drive, freq, damp;
    };

    struct Entry
    {
        Frame in;
        // What it gave
        __m128 lowAfter, bandAfter, highAfter, lowOut, highOut;
    };

    Entry entries[kMaxCycle];
    bool valid[kMaxCycle] = {};
    int cycle = 1;    // frames between a frame and its replay
    int position = 0; // the slot of the next frame

    // The frame every cycle is looked for from, taken anew every kMaxCycle frames.
    Frame mark;
    bool marked = false;
    int sinceMark = 0;

    // The remembered frame to offer for `in`, or null.
    const Entry* find(const Frame& in) const
    {
        const Entry& e = entries[position];
        return valid[position] && same(in, e.in) ? &e : nullptr;
    }

    // Before computing `in`: looks for a cycle, and when one closes starts
    // remembering frames with its length.
    void beforeComputing(const Frame& in)
    {
        if (marked && same(in, mark))
        {
            cycle = sinceMark;
            position = 0;
            for (int i = 0; i < cycle; ++i)
                valid[i] = false;
            marked = false;
        }
        if (!marked || sinceMark >= kMaxCycle)
        {
            mark = in;
            marked = true;
            sinceMark = 0;
        }
    }

    void remember(const Entry& e)
    {
        entries[position] = e;
        valid[position] = true;
    }

    // After each frame, replayed or computed.
    void advance()
    {
        if (++position >= cycle)
            position = 0;
        ++sinceMark;
    }

    // All ones in the lanes where a and b have the same bits.
    static __m128i equalBits(__m128 a, __m128 b)
    {
        return _mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b));
    }

    static bool same(const Frame& a, const Frame& b)
    {
        const __m128i bits = _mm_and_si128(
            _mm_and_si128(_mm_and_si128(equalBits(a.low, b.low), equalBits(a.band, b.band)),
                          _mm_and_si128(equalBits(a.x, b.x), equalBits(a.drive, b.drive))),
            _mm_and_si128(equalBits(a.freq, b.freq), equalBits(a.damp, b.damp)));
        return _mm_movemask_epi8(bits) == 0xFFFF;
    }
};
