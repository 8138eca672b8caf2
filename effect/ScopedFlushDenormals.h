#pragma once

#include <xmmintrin.h>

// For its lifetime, the SSE unit computes in the mode the signal path is written
// for: round to nearest, every exception masked, results below the smallest
// normal number flushed to zero (FTZ) and such inputs read as zero (DAZ). A
// filter ringing down then reaches zero instead of crawling through subnormal
// numbers, which many processors compute a hundred times slower. The host's
// control and status word comes back on every way out, whatever it was.
//
// The compiler does not order arithmetic against the control word, so keep the
// arithmetic in a function called while the guard lives (not inlined into the
// guard's scope).
class ScopedFlushDenormals
{
public:
    static constexpr unsigned kMode = 0x1F80u   // round to nearest, all exceptions masked
                                    | 0x8000u   // flush to zero
                                    | 0x0040u;  // denormals are zero

    ScopedFlushDenormals() : saved(_mm_getcsr())
    {
        if (saved != kMode)
            _mm_setcsr(kMode);
    }
    // Also puts back the host's exception flags, which the arithmetic may have raised.
    ~ScopedFlushDenormals()
    {
        if (_mm_getcsr() != saved)
            _mm_setcsr(saved);
    }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    const unsigned saved;
};
