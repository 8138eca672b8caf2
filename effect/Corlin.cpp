#include "Corlin.h"

#include "BrenntQuad.h"
#include "BrenntQuadMemo.h"
#include "ValueText.h"
#include "VendorTags.h"
#include "Zones.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr VstInt32 kNumPrograms = 1;
constexpr VstInt32 kNumParams = 4;
constexpr float kRestingCutoff = 5550.f; // where resume parks the filters
constexpr int kSettleSteps = 32;
constexpr VstInt32 kCoefInterval = 24; // the update runs when the counter passes this
constexpr float kMinimumRate = 44000.f;
constexpr float kSubstituteRate = 44100.f;
constexpr float kFadeSeconds = 0.012f;
constexpr float kSmoothingKeep = 0.9995f;
constexpr float kSmoothingTake = 0.0005f;
constexpr float kMaxCutoff = 17154.f;
constexpr float kMinCutoff = 20.f;
constexpr float kInputLimit = 4.f;

inline float limitInput(float x)
{
    if (x >= -kInputLimit && x <= kInputLimit)
        return x;
    return x < -kInputLimit ? -kInputLimit : kInputLimit; // NaN goes to +4
}

inline float limitCutoff(float c)
{
    if (c > kMaxCutoff)
        c = kMaxCutoff;
    if (c < kMinCutoff)
        c = kMinCutoff;
    return c;
}

} // namespace

Corlin::Corlin(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams),
      lowMapper(new Mothwick::Utility::CExpMapper(kMapperMinimum, kLowMaximum, kMapperInitial)),
      highMapper(new Mothwick::Utility::CExpMapper(kMapperMinimum, kHighMaximum, kMapperInitial)),
      programs(nullptr),
      processRate(kSubstituteRate),
      coefCounter(0),
      drive(0.f),
      reso(0.5f),
      resonance(0.505f),
      knobTarget(0.5f),
      knobSmoothed(0.5f),
      highFade(0),
      lowFade(0),
      bypassed(false),
      rightChannel(1),
      fadeLength(1),
      zone(kCentreZone),
      filtersDiverging(false),
      tuned{false, 0.f, 0.f},
      quietMemo(new BrenntQuadMemo)
{
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    setUniqueID(kUniqueId);

    curProgram = 0;
    programs = new CorlinPrg[kNumPrograms];
    rightChannel = 1;

    updateRate();
    programsAreChunks(false);

    coefCounter = 0;
    knobTarget = 0.5f;
    knobSmoothed = 0.5f;
    bypassed = false;
    reso = 0.5f;
    drive = 0.f;
    for (BrenntSVF* f : {&lowLeft, &lowRight, &highLeft, &highRight})
        f->drive = 0.f;

    // Virtual calls from a constructor reach this class's own overrides.
    setProgram(0);
    resume();
}

Corlin::~Corlin()
{
    delete[] programs;
    delete lowMapper;
    delete highMapper;
    delete quietMemo;
}

//-------------------------------------------------------------------------------------------------
// Set-up: never while processReplacing runs

void Corlin::suspend()
{
}

void Corlin::updateRate()
{
    processRate = getSampleRate();
    if (processRate < kMinimumRate)
        processRate = kSubstituteRate;
    fadeLength = static_cast<VstInt32>(floorf(processRate * kFadeSeconds));
}

void Corlin::resume()
{
    updateRate();
    initFilters();
}

void Corlin::initFilters()
{
    const float r = resonance.load(std::memory_order_relaxed);
    for (BrenntSVF* f : {&lowLeft, &lowRight, &highLeft, &highRight})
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

namespace {

constexpr VstInt32 kRunMax = kCoefInterval + 1; // samples from one coefficient update to the next

int zoneOf(float knob)
{
    return knob < kLowZoneEnd ? kLowZone : knob > kHighZoneStart ? kHighZone : kCentreZone;
}

inline bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The knob gliding towards its target, one sample at a time. The glide ends on a
// value that the smoothing step maps to itself, which need not be the target (a
// glide to 0 ends on a subnormal number, where every step would take the
// processor's slow path); that step is remembered and skipped from then on.
struct KnobGlide
{
    const std::atomic<float>& target;
    float knob;
    bool resting = false;
    float restKnob = 0.f;
    float restTarget = 0.f;

    void step()
    {
        const float t = target.load(std::memory_order_relaxed);
        if (knob == t)
            return;
        if (resting && sameBits(knob, restKnob) && sameBits(t, restTarget))
            return;
        const float next = knob * kSmoothingKeep + t * kSmoothingTake;
        if (sameBits(next, knob))
        {
            resting = true;
            restKnob = knob;
            restTarget = t;
        }
        knob = next;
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

// limit() on every lane: minps keeps its second operand for NaN, so NaN goes to +4.
inline __m128 limitInput(__m128 x)
{
    return _mm_max_ps(_mm_min_ps(x, _mm_set1_ps(kInputLimit)), _mm_set1_ps(-kInputLimit));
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

    // The limited input (xL, xR, xL, xR) of each sample, kept for a guarded rerun:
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

// How runFilters treats the divergence guard and subnormal states.
enum class Pass
{
    // No filter is checked per sample: a reset would put the check on the
    // recursion's critical path. The pass only notes whether any filter may have
    // left the finite numbers in the run and then returns true; the caller
    // restores the state of the run's start and runs it again as a Redo.
    Fast,
    // Per sample, a filter whose band state or either averaged output is not
    // finite is reset and contributes 0 for that sample. Returns whether any was.
    Guarded,
    // Guarded, on the limited input the Fast pass kept.
    Redo,
    // Fast, replaying remembered frames where they come round again: for filter
    // states near zero, which may be subnormal (see BrenntQuadMemo).
    Quiet,
};

// Filters and mixes one run. The four filters share one register. Where no
// filter breaks, all passes compute the same numbers.
//
// All passes but Redo also smooth the knob for the first `smoothCount` samples
// of the next run, so the next update's input is ready long before it is due.
template <Pass pass>
bool runFilters(Run& run, BrenntQuad& quad, const BrenntSVF* const filters[4], KnobGlide& glide,
                VstInt32 smoothCount, BrenntQuadMemo& memo)
{
    constexpr bool guarded = pass == Pass::Guarded || pass == Pass::Redo;
    __m128 low = quad.low;
    __m128 band = quad.band;
    __m128 high = quad.high;
    const __m128 freq = quad.freq;
    const __m128 damp = quad.damp;
    const __m128 half = _mm_set1_ps(0.5f);
    // The unguarded pass adds up every output and the last band state. A sum of
    // finite numbers may overflow (then the run is merely redone), but a sum that
    // takes in an infinity or a NaN never comes back to the finite numbers. A band
    // state that breaks in one sample breaks the next sample's outputs (low moves
    // by freq x band), so only the run's last band state needs adding in.
    __m128 broken = _mm_setzero_ps();
    __m128 resets = _mm_setzero_ps(); // guarded: lanes reset at least once
    int zone = run.zone;
    VstInt32 lowFade = run.lowFade;
    VstInt32 highFade = run.highFade;
    const VstInt32 fadeLength = run.fadeLength;
    const VstInt32 frames = run.frames;
    const VstInt32 updateAt = run.updateZone >= 0 ? frames - 1 : -1;

    for (VstInt32 j = 0; j < frames; ++j)
    {
        __m128 x;
        if (pass == Pass::Redo)
            x = run.dry[j];
        else
        {
            const __m128 lr = _mm_unpacklo_ps(_mm_load_ss(run.inL + j), _mm_load_ss(run.inR + j));
            x = limitInput(_mm_movelh_ps(lr, lr));
            if (!guarded)
                run.dry[j] = x;
        }

        const __m128 drive =
            BrenntQuad::loadDrive(*filters[0], *filters[1], *filters[2], *filters[3]);
        __m128 lowOut, highOut;
        const BrenntQuadMemo::Frame in = {low, band, x, drive, freq, damp};
        const BrenntQuadMemo::Entry* replay = pass == Pass::Quiet ? memo.find(in) : nullptr;
        if (replay)
        {
            low = replay->lowAfter;
            band = replay->bandAfter;
            high = replay->highAfter;
            lowOut = replay->lowOut;
            highOut = replay->highOut;
        }
        else
        {
            if (pass == Pass::Quiet)
                memo.beforeComputing(in);
            BrenntQuad::step(x, drive, freq, damp, low, band, high);
            const __m128 low1 = low;
            const __m128 high1 = high;
            BrenntQuad::step(x, drive, freq, damp, low, band, high);
            lowOut = _mm_mul_ps(half, _mm_add_ps(low1, low));
            highOut = _mm_mul_ps(half, _mm_add_ps(high1, high));
            if (pass == Pass::Quiet)
                memo.remember({in, low, band, high, lowOut, highOut});
        }
        if (pass == Pass::Quiet)
            memo.advance();

        if (guarded)
        {
            // v - v is 0 for a finite v and NaN otherwise; band comes last, so it
            // alone meets the comparison.
            const __m128 outputs =
                _mm_add_ps(_mm_sub_ps(lowOut, lowOut), _mm_sub_ps(highOut, highOut));
            const __m128 bad = _mm_cmpunord_ps(_mm_sub_ps(band, band), outputs);
            low = _mm_andnot_ps(bad, low);
            band = _mm_andnot_ps(bad, band);
            high = _mm_andnot_ps(bad, high);
            lowOut = _mm_andnot_ps(bad, lowOut);
            highOut = _mm_andnot_ps(bad, highOut);
            resets = _mm_or_ps(resets, bad);
        }
        else
            broken = _mm_add_ps(broken, _mm_add_ps(lowOut, highOut));
        if (pass != Pass::Redo && j < smoothCount)
            glide.step();

        if (j == updateAt)
            changeZone(run.updateZone, lowFade, highFade, zone);

        // Lanes 0 and 1 are the low-pass filters, 2 and 3 the high-pass ones.
        const __m128 y = mixZones(x, lowOut, _mm_movehl_ps(highOut, highOut), zone, lowFade,
                                  highFade, fadeLength, run.fadeDivisor);
        _mm_store_ss(run.outL + j, y);
        _mm_store_ss(run.outR + j, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }

    quad.low = low;
    quad.band = band;
    quad.high = high;
    run.zone = zone;
    run.lowFade = lowFade;
    run.highFade = highFade;
    if (guarded)
        return _mm_movemask_ps(resets) != 0;
    broken = _mm_add_ps(broken, band);
    broken = _mm_sub_ps(broken, broken);
    return _mm_movemask_ps(_mm_cmpunord_ps(broken, broken)) != 0;
}

// True when every filter's state is so close to zero that its arithmetic may meet
// subnormal numbers (band cubed is subnormal below about 2.3e-13).
inline bool nearZero(const BrenntQuad& q)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 largest =
        _mm_max_ps(_mm_and_ps(q.low, magnitude), _mm_and_ps(q.band, magnitude));
    return _mm_movemask_ps(_mm_cmplt_ps(largest, _mm_set1_ps(1e-12f))) == 0xF;
}

} // namespace

void Corlin::retune(float knob, int newZone, BrenntQuad& next)
{
    const float r = resonance.load(std::memory_order_relaxed);
    // Once the knob has settled, every update computes the same numbers again: skip
    // it (the mappers would store the same values too). The zone follows from the
    // knob. The inputs are compared bit for bit, so NaN never matches and a changed
    // sign of zero recomputes.
    if (tuned.valid && std::memcmp(&knob, &tuned.knob, sizeof(float)) == 0 &&
        std::memcmp(&r, &tuned.resonance, sizeof(float)) == 0)
        return;
    tuned = {true, knob, r};

    const float lowPosition = knob < kLowZoneEnd ? knob * kZoneScale : kZoneScale;
    const float lowCutoff = limitCutoff(lowMapper->setAndGetValue(lowPosition));
    const float highPosition =
        newZone == kHighZone ? knob * kZoneScale - kHighZoneOffset : -kHighZoneOffset;
    const float highCutoff = limitCutoff(highMapper->setAndGetValue(highPosition));

    const __m128 cutoff = _mm_setr_ps(lowCutoff, lowCutoff, highCutoff, highCutoff);
    const __m128 oversample = _mm_setr_ps(lowLeft.oversample, lowRight.oversample,
                                          highLeft.oversample, highRight.oversample);
    BrenntQuad::tune(cutoff, oversample, processRate, r, next.freq, next.damp);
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
//   per-sample check only when a filter broke (see runFilters);
// - an update whose inputs match the last one is skipped (see retune).
void Corlin::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (!inputs || !outputs)
        return;
    const VstInt32 numInputs = cEffect.numInputs;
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

    const BrenntSVF* const filters[4] = {&lowLeft, &lowRight, &highLeft, &highRight};
    BrenntQuad quad = BrenntQuad::load(lowLeft, lowRight, highLeft, highRight);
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
            retune(glide.knob, run.updateZone, next);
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
        const BrenntQuad saved = quad;
        const int savedZone = run.zone;
        const VstInt32 savedLowFade = run.lowFade;
        const VstInt32 savedHighFade = run.highFade;
        BrenntQuadMemo& memo = *quietMemo;
        bool broke;
        if (filtersDiverging)
        {
            // While the guard keeps firing, skip the fast pass that would be redone.
            filtersDiverging = runFilters<Pass::Guarded>(run, quad, filters, glide,
                                                         following.length, memo);
            broke = false;
        }
        else if (nearZero(quad))
            broke = runFilters<Pass::Quiet>(run, quad, filters, glide,
                                            following.length, memo);
        else
            broke = runFilters<Pass::Fast>(run, quad, filters, glide,
                                           following.length, memo);
        if (broke)
        {
            quad = saved;
            run.zone = savedZone;
            run.lowFade = savedLowFade;
            run.highFade = savedHighFade;
            runFilters<Pass::Redo>(run, quad, filters, glide, 0, memo);
            filtersDiverging = true;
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

    quad.store(lowLeft, lowRight, highLeft, highRight);
    zone = run.zone;
    lowFade = run.lowFade;
    highFade = run.highFade;
    knobSmoothed = glide.knob;
    coefCounter = counter;
}

//-------------------------------------------------------------------------------------------------
// Parameters and the program: any thread

void Corlin::setParameter(VstInt32 index, float value)
{
    if (index < 0 || index > 3)
        return;
    (*programs)[index].store(value, std::memory_order_relaxed);
    switch (index)
    {
    case 0:
        knobTarget.store(value, std::memory_order_relaxed);
        break;
    case 1:
        drive.store(value, std::memory_order_relaxed);
        for (BrenntSVF* f : {&lowLeft, &lowRight, &highLeft, &highRight})
            f->drive.store(value, std::memory_order_relaxed);
        break;
    case 2:
        reso.store(value, std::memory_order_relaxed);
        resonance.store(value * 0.99f + 0.01f, std::memory_order_relaxed);
        break;
    case 3:
        bypassed.store(value != 0.f && value == value, std::memory_order_relaxed);
        break;
    }
}

float Corlin::getParameter(VstInt32 index)
{
    switch (index)
    {
    case 0: return knobTarget.load(std::memory_order_relaxed);
    case 1: return drive.load(std::memory_order_relaxed);
    case 2: return reso.load(std::memory_order_relaxed);
    case 3: return bypassed.load(std::memory_order_relaxed) ? 1.f : 0.f;
    default: return 0.f;
    }
}

void Corlin::setProgram(VstInt32 /*program*/)
{
    curProgram = 0;
    for (int i = 0; i < kNumParams; ++i)
        setParameter(i, (*programs)[i].load(std::memory_order_relaxed));
}

void Corlin::setProgramName(char* /*name*/)
{
}

void Corlin::getProgramName(char* name)
{
    std::strcpy(name, "Init");
}

bool Corlin::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text)
{
    if (index > 0)
        return false;
    std::strcpy(text, "Init");
    return true;
}

void Corlin::getParameterLabel(VstInt32 index, char* label)
{
    std::strcpy(label, index == 0 ? "Hz" : index == 3 ? " " : "%");
}

void Corlin::getParameterName(VstInt32 index, char* text)
{
    static const char* const names[kNumParams] = {"knob", "drive", "reso", "Bypass"};
    if (index >= 0 && index < kNumParams)
        std::strcpy(text, names[index]);
}

void Corlin::getParameterDisplay(VstInt32 index, char* text)
{
    switch (index)
    {
    case 0: ValueText::cutoff(knobTarget.load(std::memory_order_relaxed), text); break;
    case 1: ValueText::percent(drive.load(std::memory_order_relaxed), text); break;
    case 2: ValueText::percent(resonance.load(std::memory_order_relaxed), text); break;
    case 3: std::strcpy(text, bypassed.load(std::memory_order_relaxed) ? "On" : "Off"); break;
    default: break;
    }
}

void Corlin::convertParameterValueToString(int index, float value, char* text)
{
    switch (index)
    {
    case 0: ValueText::cutoff(value, text); break;
    case 1:
    case 2: ValueText::percent(value, text); break;
    case 3: ValueText::onOff(value, text); break;
    default: break;
    }
}

//-------------------------------------------------------------------------------------------------
// Identity and capabilities

bool Corlin::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    if (index > 1 || !properties)
        return false;
    std::snprintf(properties->label, sizeof(properties->label), "Vstx %1d", index + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

VstInt32 Corlin::getNumMidiInputChannels()
{
    return 0;
}

VstInt32 Corlin::getNumMidiOutputChannels()
{
    return 0;
}

VstInt32 Corlin::processEvents(VstEvents* /*events*/)
{
    return -1;
}

bool Corlin::getEffectName(char* name)
{
    std::strcpy(name, kEffectName);
    return true;
}

bool Corlin::getVendorString(char* text)
{
    std::strcpy(text, kVendorName);
    return true;
}

bool Corlin::getProductString(char* text)
{
    std::strcpy(text, kEffectName);
    return true;
}

VstInt32 Corlin::getVendorVersion()
{
    return 1001;
}

VstPlugCategory Corlin::getPlugCategory()
{
    return kPlugCategEffect;
}

VstInt32 Corlin::canDo(char* text)
{
    if (text && (std::strcmp(text, "receiveVstEvents") == 0 ||
                 std::strcmp(text, "sendVstEvents") == 0))
        return 1;
    return -1;
}

VstIntPtr Corlin::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float /*opt*/)
{
    switch (index)
    {
    case kTagValueToString:
    {
        if (!ptr)
            return 0;
        char* text = static_cast<char*>(ptr);
        const int parameter = static_cast<int32_t>(value);
        float parameterValue;
        std::memcpy(&parameterValue, text, sizeof(parameterValue));
        if (parameter >= 0 && parameter < kNumParams)
            convertParameterValueToString(parameter, parameterValue, text);
        else
            text[0] = 0;
        return 1;
    }
    case kTagSetInputs:
    {
        int count = static_cast<int32_t>(value);
        std::fprintf(stderr, "\n VST recieved I/O setting of %i, %i", count, 2);
        if (count != 1 && count != 2)
            count = 1;
        setNumInputs(count);
        setNumOutputs(2);
        return 0;
    }
    case kTagHello:
        return 1;
    default:
        return 0;
    }
}
