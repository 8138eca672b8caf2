// Corlin's signal path: the processing rate, the filters' settling at a restart,
// and processReplacing with its coefficient updates, divergence guard and fades.
#include "Corlin.h"

#include "BrenntQuad.h"
#include "ScopedFlushDenormals.h"
#include "Zones.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr float kRestingCutoff = 5550.f; // where resume parks the filters
constexpr int kSettleSteps = 32;
constexpr VstInt32 kCoefInterval = 24; // the update runs when the counter passes this
constexpr VstInt32 kRunMax = kCoefInterval + 1; // samples from one coefficient update to the next
constexpr float kMinimumRate = 44000.f;
constexpr float kSubstituteRate = 44100.f;
constexpr float kFadeSeconds = 0.012f;
// The longest fade an int holds: the largest float below 2^31. Reached only at
// rates above about 179 MHz, which no host uses.
constexpr float kMaxFadeLength = 2147483520.f;
constexpr float kSmoothingKeep = 0.9995f;
constexpr float kSmoothingTake = 0.0005f;
constexpr float kMaxCutoff = 17154.f;
constexpr float kMinCutoff = 20.f;
constexpr float kInputLimit = 4.f;

// The divergence guard resets a filter whose band state or either output of a
// sample is NaN or beyond this bound. A setting that keeps the filter stable
// stays far below it on any input within ±4: the least damped one (reso just
// below 1, drive 0) settles at 4.03e7 on a full-scale square wave at its
// cutoff, and with any drive the state stays below 200; the bound is about 100
// times that. Runaway growth (the cubic drive term, or resonance beyond 1)
// passes it within a few samples. Each filter output thus stays within ±2^32 and
// the effect's output, at most two filter outputs and the dry signal, within
// ±2^33.
constexpr float kStateBound = 4294967296.f; // 2^32, bits 0x4f800000

inline float limitCutoff(float c)
{
    if (c > kMaxCutoff)
        c = kMaxCutoff;
    if (c < kMinCutoff)
        c = kMinCutoff;
    return c;
}

inline bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

inline __m128 select(__m128 mask, __m128 ifSet, __m128 ifClear)
{
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
}

// limit() on every lane: inside ±4 the sample itself with its bits, 4 above and for
// NaN (minps keeps its second operand), -4 below. A subnormal sample, which min and
// max read as zero, passes with its own bits too.
inline __m128 limitInput(__m128 x)
{
    const __m128 limited =
        _mm_max_ps(_mm_min_ps(x, _mm_set1_ps(kInputLimit)), _mm_set1_ps(-kInputLimit));
    return select(_mm_cmpeq_ps(limited, _mm_setzero_ps()), x, limited);
}

// The knob gliding towards its target, one sample at a time. With flush to zero
// a glide to 0 ends at 0; a glide elsewhere may end one unit short of the target,
// on a value the step maps to itself, and keeps computing it (normal numbers,
// cheap).
struct KnobGlide
{
    const std::atomic<float>& target;
    float knob;

    void step()
    {
        const float t = target.load(std::memory_order_relaxed);
        if (knob != t)
            knob = knob * kSmoothingKeep + t * kSmoothingTake;
    }
};

// Samples from the current one up to and including the next coefficient update
// (which runs when the counter has passed kCoefInterval), at most `remaining`.
struct RunLength
{
    VstInt32 length;
    bool endsWithUpdate;
};

RunLength runLength(VstInt32 counter, VstInt32 remaining)
{
    const VstInt32 untilUpdate = counter > kCoefInterval - 1 ? 1 : kRunMax - counter;
    VstInt32 length = untilUpdate < remaining ? untilUpdate : remaining;
    if (length > kRunMax)
        length = kRunMax;
    return {length, length == untilUpdate};
}

// One run of samples, all with the same coefficients.
struct Run
{
    const float* inL;
    const float* inR;
    float* outL;
    float* outR; // may be outL: the right sample then replaces the left one
    VstInt32 frames;
    int updateZone; // the zone the update on the run's last sample sets; -1: no update

    // Audio-thread state of the effect, carried from run to run.
    int zone;
    VstInt32 lowFade;
    VstInt32 highFade;
    VstInt32 fadeLength;
    float fadeDivisor;

    // The limited input (xL, xR, xL, xR) of each sample, kept for a checked rerun:
    // in-place output may already have overwritten the host's input.
    __m128 dry[kRunMax];
};

// The zone change of a coefficient update.
inline void changeZone(int newZone, VstInt32& lowFade, VstInt32& highFade, int& zone)
{
    if (newZone == zone)
        return;
    if (newZone == kCentreZone && zone == kHighZone)
        highFade = 0;
    else if (newZone == kCentreZone && zone == kLowZone)
        lowFade = 0;
    zone = newZone;
}

// The output of one sample in lanes 0 (left) and 1 (right), from lanes 0 and 1 of
// `dry` (xL, xR), `lp` (LP_L, LP_R) and `hp` (HP_L, HP_R). Both channels share the weights.
inline __m128 mixZones(__m128 dry, __m128 lp, __m128 hp, int zone, VstInt32& lowFade,
                       VstInt32& highFade, VstInt32 fadeLength, float fadeDivisor)
{
    const __m128 one = _mm_set1_ps(1.f);
    auto weight = [fadeDivisor](VstInt32 fade) {
        return _mm_set1_ps(static_cast<float>(fade) / fadeDivisor);
    };
    __m128 y;
    if (zone == kLowZone)
    {
        y = lp;
        if (lowFade > 0)
        {
            const __m128 t = weight(lowFade);
            y = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, t), lp), _mm_mul_ps(t, dry));
            --lowFade;
        }
        if (highFade < fadeLength)
        {
            const __m128 u = weight(highFade);
            y = _mm_add_ps(y, _mm_mul_ps(_mm_sub_ps(one, u), hp));
            ++highFade;
        }
    }
    else if (zone == kHighZone)
    {
        y = hp;
        if (highFade > 0)
        {
            const __m128 u = weight(highFade);
            y = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, u), hp), _mm_mul_ps(u, dry));
            --highFade;
        }
        if (lowFade < fadeLength)
        {
            const __m128 t = weight(lowFade);
            y = _mm_add_ps(y, _mm_mul_ps(_mm_sub_ps(one, t), lp));
            ++lowFade;
        }
    }
    else
    {
        y = dry;
        if (lowFade < fadeLength)
        {
            const __m128 t = weight(lowFade);
            y = _mm_add_ps(_mm_mul_ps(t, dry), _mm_mul_ps(_mm_sub_ps(one, t), lp));
            ++lowFade;
        }
        else if (highFade < fadeLength)
        {
            const __m128 u = weight(highFade);
            y = _mm_add_ps(_mm_mul_ps(u, dry), _mm_mul_ps(_mm_sub_ps(one, u), hp));
            ++highFade;
        }
    }
    return y;
}

// The magnitude's bits of every lane as integers: they order like the magnitudes,
// with infinity and NaN above every finite number.
inline __m128i magnitudeBits(__m128 v)
{
    return _mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7fffffff));
}

// Lanes (all bits set) whose value is NaN or beyond the guard's bound.
inline __m128 beyondBound(__m128 v)
{
    const __m128 magnitude = _mm_castsi128_ps(magnitudeBits(v));
    return _mm_cmpnle_ps(magnitude, _mm_set1_ps(kStateBound));
}

enum class Pass
{
    // No filter is checked per sample: a reset would put the check on the
    // recursion's critical path. The pass keeps the upper halves of the largest
    // magnitudes met and returns whether any may lie beyond the bound; the caller
    // then restores the state of the run's start and runs it again as a Recheck.
    Unchecked,
    // Per sample, a filter whose band state or either output is NaN or beyond the
    // bound is reset and contributes 0 for that sample. Returns whether any was.
    Checked,
    // Checked, on the limited input that the Unchecked pass kept.
    Recheck,
    // Every filter at rest (state +0) and the whole run's input +0: each step
    // yields +0 again, so the filters' work is skipped and only the mix runs.
    Silent,
};

// Filters and mixes one run. The four filters share one register (lane layout
// in BrenntQuad.h). Where no filter breaks, all passes compute the same numbers.
//
// All passes but Recheck also smooth the knob for the first `smoothCount` samples
// of the next run, so the next update's input is ready long before it is due.
template <Pass pass>
bool filterRun(Run& run, BrenntQuad& quad, Float4 drive, KnobGlide& glide, VstInt32 smoothCount)
{
    constexpr bool checked = pass == Pass::Checked || pass == Pass::Recheck;
    // Locals throughout: the stores to the output and to `dry` may alias memory, which
    // would have the compiler reload every field it reads through a reference.
    BrenntQuad q = quad;
    KnobGlide g = glide;
    const float* const inL = run.inL;
    const float* const inR = run.inR;
    float* const outL = run.outL;
    float* const outR = run.outR;
    __m128* const dry = run.dry;
    const float fadeDivisor = run.fadeDivisor;
    const int updateZone = run.updateZone;
    const __m128 half = _mm_set1_ps(0.5f);
    // Unchecked: the upper 16 bits of each lane's largest magnitude, compared as
    // signed 16-bit numbers (the sign bit is clear). Checked: lanes reset at least once.
    __m128i peak = _mm_setzero_si128();
    __m128 resets = _mm_setzero_ps();
    int zone = run.zone;
    VstInt32 lowFade = run.lowFade;
    VstInt32 highFade = run.highFade;
    const VstInt32 fadeLength = run.fadeLength;
    const VstInt32 frames = run.frames;
    const VstInt32 updateAt = updateZone >= 0 ? frames - 1 : -1;

    for (VstInt32 j = 0; j < frames; ++j)
    {
        __m128 x;
        if (pass == Pass::Recheck)
            x = dry[j];
        else
        {
            const __m128 lr = _mm_unpacklo_ps(_mm_load_ss(inL + j), _mm_load_ss(inR + j));
            x = limitInput(_mm_movelh_ps(lr, lr));
            if (pass == Pass::Unchecked)
                dry[j] = x;
        }

        __m128 lowOut, highOut;
        if (pass == Pass::Silent)
        {
            lowOut = _mm_setzero_ps();
            highOut = _mm_setzero_ps();
        }
        else
        {
            q.step(Float4(x), drive);
            const __m128 low1 = q.low.v;
            const __m128 high1 = q.high.v;
            q.step(Float4(x), drive);
            lowOut = _mm_mul_ps(half, _mm_add_ps(low1, q.low.v));
            highOut = _mm_mul_ps(half, _mm_add_ps(high1, q.high.v));
        }

        if (checked)
        {
            const __m128 bad = _mm_or_ps(beyondBound(q.band.v),
                                         _mm_or_ps(beyondBound(lowOut), beyondBound(highOut)));
            q.low.v = _mm_andnot_ps(bad, q.low.v);
            q.band.v = _mm_andnot_ps(bad, q.band.v);
            q.high.v = _mm_andnot_ps(bad, q.high.v);
            lowOut = _mm_andnot_ps(bad, lowOut);
            highOut = _mm_andnot_ps(bad, highOut);
            resets = _mm_or_ps(resets, bad);
        }
        else if (pass == Pass::Unchecked)
        {
            peak = _mm_max_epi16(peak, magnitudeBits(q.band.v));
            peak = _mm_max_epi16(peak, magnitudeBits(lowOut));
            peak = _mm_max_epi16(peak, magnitudeBits(highOut));
        }
        if (pass != Pass::Recheck && j < smoothCount)
            g.step();

        if (j == updateAt)
            changeZone(updateZone, lowFade, highFade, zone);

        // Lanes 0 and 1 are the low-pass filters, 2 and 3 the high-pass ones.
        const __m128 y = mixZones(x, lowOut, _mm_movehl_ps(highOut, highOut), zone, lowFade,
                                  highFade, fadeLength, fadeDivisor);
        _mm_store_ss(outL + j, y);
        _mm_store_ss(outR + j, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }

    if (pass == Pass::Silent)
        q.high = Float4(0.f); // what a step on +0 leaves
    glide.knob = g.knob;
    quad.low = q.low;
    quad.band = q.band;
    quad.high = q.high;
    run.zone = zone;
    run.lowFade = lowFade;
    run.highFade = highFade;
    if (checked)
        return _mm_movemask_ps(resets) != 0;
    if (pass == Pass::Silent)
        return false;
    // A magnitude beyond the bound has an upper half at least the bound's; the
    // lower halves of `peak` hold nothing of use.
    const __m128i belowBound = _mm_set1_epi16(static_cast<short>((0x4f800000u >> 16) - 1)); // 2^32
    return (_mm_movemask_epi8(_mm_cmpgt_epi16(peak, belowBound)) & 0xCCCC) != 0;
}

// The run without per-sample checks; true when it must be redone with refilterChecked.
bool filterUnchecked(Run& run, BrenntQuad& quad, Float4 drive, KnobGlide& glide,
                     VstInt32 smoothCount)
{
    return filterRun<Pass::Unchecked>(run, quad, drive, glide, smoothCount);
}

// The run with the guard checked on every sample; true when it reset a filter.
bool filterChecked(Run& run, BrenntQuad& quad, Float4 drive,
                   KnobGlide& glide, VstInt32 smoothCount)
{
    return filterRun<Pass::Checked>(run, quad, drive, glide, smoothCount);
}

// An unchecked run again, from its start, with the guard checked on every sample;
// true when it reset a filter.
bool refilterChecked(Run& run, BrenntQuad& quad, Float4 drive,
                     KnobGlide& glide)
{
    return filterRun<Pass::Recheck>(run, quad, drive, glide, 0);
}

// A run of +0 input into filters at rest: only the mix and the glide.
void mixSilence(Run& run, BrenntQuad& quad, Float4 drive, KnobGlide& glide,
                VstInt32 smoothCount)
{
    filterRun<Pass::Silent>(run, quad, drive, glide, smoothCount);
}

// True when computing the run would leave every filter at +0 and yield +0: the
// state is +0 in every lane, the coefficients and drive are finite (the products
// with +0 are then zeros, which the sums turn into +0) and every input sample is +0.
bool silentRun(const BrenntQuad& q, Float4 drive, const Run& run)
{
    const __m128i state = _mm_or_si128(_mm_castps_si128(q.low.v), _mm_castps_si128(q.band.v));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(state, _mm_setzero_si128())) != 0xFFFF)
        return false;
    const __m128 zero = _mm_add_ps(_mm_sub_ps(q.freq.v, q.freq.v),
                                   _mm_add_ps(_mm_sub_ps(q.damp.v, q.damp.v),
                                              _mm_sub_ps(drive.v, drive.v)));
    if (_mm_movemask_ps(_mm_cmpunord_ps(zero, zero)) != 0)
        return false;
    uint32_t bits = 0;
    for (VstInt32 j = 0; j < run.frames; ++j)
    {
        uint32_t l, r;
        std::memcpy(&l, run.inL + j, sizeof(l));
        std::memcpy(&r, run.inR + j, sizeof(r));
        bits |= l | r;
    }
    return bits == 0;
}

} // namespace

//-------------------------------------------------------------------------------------------------
// Set-up: never while processReplacing runs

void Corlin::suspend()
{
}

void Corlin::updateRate()
{
    processRate = getSampleRate();
    // Also NaN, negative and infinite rates.
    if (!(std::isfinite(processRate) && processRate >= kMinimumRate))
        processRate = kSubstituteRate;
    float fade = floorf(processRate * kFadeSeconds);
    if (fade > kMaxFadeLength)
        fade = kMaxFadeLength;
    fadeLength = static_cast<VstInt32>(fade);
}

// The fade length and the settled state are computed in the mode processing
// uses, since processing continues from them.
void Corlin::resume()
{
    const ScopedFlushDenormals ftz;
    restart();
}

void Corlin::restart()
{
    updateRate();
    settleFilters();
}

void Corlin::initFilters()
{
    const ScopedFlushDenormals ftz;
    settleFilters();
}

void Corlin::settleFilters()
{
    const float r = resonance.load(std::memory_order_relaxed);
    for (BrenntSVF* f : filterLanes())
    {
        f->tune(kRestingCutoff, processRate, r);
        for (int i = 0; i < kSettleSteps; ++i)
            f->step(0.f);
    }
    tuned.valid = false;
    lowFade = fadeLength;
    highFade = fadeLength;
    zone = kCentreZone;
}

//-------------------------------------------------------------------------------------------------
// Audio thread: no allocation, no lock, no system call

void Corlin::retune(float knob, BrenntQuad& next)
{
    const float r = resonance.load(std::memory_order_relaxed);
    // Once the knob has settled, every update computes the same numbers again: skip
    // it (the mappers would store the same values too). The inputs are compared bit
    // for bit, so a changed sign of zero recomputes.
    if (tuned.valid && sameBits(knob, tuned.knob) && sameBits(r, tuned.resonance))
        return;
    tuned = {true, knob, r};

    const float lowCutoff = limitCutoff(lowMapper->setAndGetValue(lowMapperPosition(knob)));
    const float highCutoff = limitCutoff(highMapper->setAndGetValue(highMapperPosition(knob)));
    next.tune(Float4::lanes(lowCutoff, lowCutoff, highCutoff, highCutoff), processRate, r);
}

void Corlin::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    const ScopedFlushDenormals ftz;
    processBlock(inputs, outputs, sampleFrames);
}

// Design:
// - the block is cut into runs that end at a coefficient update (every 25th
//   sample, counted across blocks), so coefficients stay fixed within a run;
// - the four filters run in one SSE register, lane by lane the same arithmetic
//   as one BrenntSVF, so the output is bit-identical to filtering one by one;
// - the knob is smoothed one run ahead and the update's coefficients are computed
//   before the run they follow, so the update's exponentials, divisions and
//   square roots overlap the filters instead of stalling them;
// - the divergence guard is checked once per run and the run redone with the
//   per-sample check only when a value may have passed the bound (see filterRun);
// - an update whose inputs match the last one is skipped (see retune);
// - silence into filters at rest skips the filters (see silentRun).
void Corlin::processBlock(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (!inputs || !outputs)
        return;
    const VstInt32 numInputs = getNumInputs();
    if (numInputs == 2 && !inputs[1])
        rightChannel = 0;
    const float* inL = inputs[0];
    const float* inR = (rightChannel == 0 || numInputs == 1) ? inputs[0] : inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[rightChannel];
    if (!inL || !inR || !outL || !outR)
        return;

    if (bypassed.load(std::memory_order_relaxed))
    {
        for (VstInt32 i = 0; i < sampleFrames; ++i)
        {
            outL[i] = inL[i];
            outR[i] = inR[i];
        }
        return;
    }
    if (sampleFrames < 1)
        return;

    const BrenntQuad::Filters filters = filterLanes();
    BrenntQuad quad = BrenntQuad::load(filters);
    Run run;
    run.zone = zone;
    run.lowFade = lowFade;
    run.highFade = highFade;
    run.fadeLength = fadeLength;
    run.fadeDivisor = static_cast<float>(fadeLength);
    KnobGlide glide{knobTarget, knobSmoothed}; // ahead of the filters, up to the next run's end
    VstInt32 counter = coefCounter;

    VstInt32 start = 0;
    RunLength current = runLength(counter, sampleFrames);
    for (VstInt32 j = 0; j < current.length; ++j)
        glide.step();
    for (;;)
    {
        BrenntQuad next = quad;
        run.updateZone = -1;
        if (current.endsWithUpdate)
        {
            run.updateZone = zoneOf(glide.knob);
            retune(glide.knob, next);
            counter = 0;
        }
        else
            counter += current.length;

        const VstInt32 nextStart = start + current.length;
        const RunLength following = nextStart < sampleFrames
                                        ? runLength(counter, sampleFrames - nextStart)
                                        : RunLength{0, false};

        run.inL = inL + start;
        run.inR = inR + start;
        run.outL = outL + start;
        run.outR = outR + start;
        run.frames = current.length;
        // Each filter's drive, read once per run: a change from another thread takes
        // effect from the next run on (within half a millisecond).
        const Float4 drive = BrenntQuad::loadDrive(filters);
        if (filtersDiverging)
        {
            // While the guard keeps firing, skip the unchecked pass that would be redone.
            filtersDiverging = filterChecked(run, quad, drive, glide, following.length);
        }
        else if (silentRun(quad, drive, run))
            mixSilence(run, quad, drive, glide, following.length);
        else
        {
            const BrenntQuad saved = quad;
            const int savedZone = run.zone;
            const VstInt32 savedLowFade = run.lowFade;
            const VstInt32 savedHighFade = run.highFade;
            if (filterUnchecked(run, quad, drive, glide, following.length))
            {
                quad = saved;
                run.zone = savedZone;
                run.lowFade = savedLowFade;
                run.highFade = savedHighFade;
                filtersDiverging = refilterChecked(run, quad, drive, glide);
            }
        }
        for (VstInt32 j = current.length; j < following.length; ++j)
            glide.step();

        quad.freq = next.freq;
        quad.damp = next.damp;
        if (following.length == 0)
            break;
        start = nextStart;
        current = following;
    }

    quad.store(filters);
    zone = run.zone;
    lowFade = run.lowFade;
    highFade = run.highFade;
    knobSmoothed = glide.knob;
    coefCounter = counter;
}
