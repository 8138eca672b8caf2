#include "Corlin.h"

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
      zone(kCentreZone)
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
    lowFade = fadeLength;
    highFade = fadeLength;
    zone = kCentreZone;
}

//-------------------------------------------------------------------------------------------------
// Audio thread: no allocation, no lock, no system call

void Corlin::updateCoefficients()
{
    const int newZone = knobSmoothed < kLowZoneEnd      ? kLowZone
                        : knobSmoothed > kHighZoneStart ? kHighZone
                                                        : kCentreZone;
    if (newZone != zone)
    {
        if (newZone == kCentreZone && zone == kHighZone)
            highFade = 0;
        else if (newZone == kCentreZone && zone == kLowZone)
            lowFade = 0;
        zone = newZone;
    }

    const float r = resonance.load(std::memory_order_relaxed);
    const float lowPosition = knobSmoothed < kLowZoneEnd ? knobSmoothed * kZoneScale : kZoneScale;
    const float lowCutoff = limitCutoff(lowMapper->setAndGetValue(lowPosition));
    lowLeft.tune(lowCutoff, processRate, r);
    lowRight.tune(lowCutoff, processRate, r);

    const float highPosition =
        zone == kHighZone ? knobSmoothed * kZoneScale - kHighZoneOffset : -kHighZoneOffset;
    const float highCutoff = limitCutoff(highMapper->setAndGetValue(highPosition));
    highLeft.tune(highCutoff, processRate, r);
    highRight.tune(highCutoff, processRate, r);
}

namespace {

// One sample of one filter, with the guard against the cubic term's divergence:
// a sample that leaves the finite numbers resets the filter and contributes silence.
inline BrenntSVF::Output runFilter(BrenntSVF& filter, float x)
{
    BrenntSVF::Output out = filter.processSample(x);
    if (filter.isBroken(out))
    {
        filter.reset();
        out = {0.f, 0.f};
    }
    return out;
}

} // namespace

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

    const float fadeDivisor = static_cast<float>(fadeLength);
    for (VstInt32 i = 0; i < sampleFrames; ++i)
    {
        const float xL = limitInput(inL[i]);
        const float xR = limitInput(inR[i]);

        const float lpL = runFilter(lowLeft, xL).low;
        const float lpR = runFilter(lowRight, xR).low;
        const float hpL = runFilter(highLeft, xL).high;
        const float hpR = runFilter(highRight, xR).high;

        const float target = knobTarget.load(std::memory_order_relaxed);
        if (knobSmoothed != target)
            knobSmoothed = knobSmoothed * kSmoothingKeep + target * kSmoothingTake;

        if (coefCounter > kCoefInterval - 1)
        {
            updateCoefficients();
            coefCounter = 0;
        }
        else
            ++coefCounter;

        const float t = static_cast<float>(lowFade) / fadeDivisor;
        const float u = static_cast<float>(highFade) / fadeDivisor;
        float yL, yR;
        if (zone == kLowZone)
        {
            yL = lpL;
            yR = lpR;
            if (lowFade > 0)
            {
                yL = (1.f - t) * lpL + t * xL;
                yR = (1.f - t) * lpR + t * xR;
                --lowFade;
            }
            if (highFade < fadeLength)
            {
                yL = yL + (1.f - u) * hpL;
                yR = yR + (1.f - u) * hpR;
                ++highFade;
            }
        }
        else if (zone == kHighZone)
        {
            yL = hpL;
            yR = hpR;
            if (highFade > 0)
            {
                yL = (1.f - u) * hpL + u * xL;
                yR = (1.f - u) * hpR + u * xR;
                --highFade;
            }
            if (lowFade < fadeLength)
            {
                yL = yL + (1.f - t) * lpL;
                yR = yR + (1.f - t) * lpR;
                ++lowFade;
            }
        }
        else
        {
            yL = xL;
            yR = xR;
            if (lowFade < fadeLength)
            {
                yL = t * xL + (1.f - t) * lpL;
                yR = t * xR + (1.f - t) * lpR;
                ++lowFade;
            }
            else if (highFade < fadeLength)
            {
                yL = u * xL + (1.f - u) * hpL;
                yR = u * xR + (1.f - u) * hpR;
                ++highFade;
            }
        }
        outL[i] = yL;
        outR[i] = yR; // with rightChannel 0 this replaces the left sample
    }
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
