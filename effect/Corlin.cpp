/*
 * Keeps the effect's four parameters in atomics so that any thread may set or read them, and keeps
 * the program's stored values and each filter's drive in step with them. setProgram, which the
 * constructor calls, replays the stored program through setParameter. The display and
 * value-to-string methods format either those atomics or a value they are given. The remaining
 * methods answer the host's identity, pin and capability queries, and vendorSpecific decodes three
 * vendor tags.
 */
#include "Corlin.h"

#include "ValueText.h"
#include "VendorTags.h"
#include "Zones.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr VstInt32 kNumPrograms = 1;
constexpr VstInt32 kNumParams = 4;

} // namespace

// The destructor frees both mappers and the program array created here.
Corlin::Corlin(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams),
      lowMapper(new Mothwick::Utility::CExpMapper(kMapperMinimum, kLowMaximum, kMapperInitial)),
      highMapper(new Mothwick::Utility::CExpMapper(kMapperMinimum, kHighMaximum, kMapperInitial)),
      programs(new CorlinPrg[kNumPrograms]),
      processRate(0.f), // resume sets it and the fade length from the host's rate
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
      fadeLength(0),
      zone(kCentreZone),
      filtersDiverging(false),
      tuned{false, 0.f, 0.f}
{
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    setUniqueID(kUniqueId);
    curProgram = 0;
    programsAreChunks(false);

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
// Parameters and the program: any thread

void Corlin::setParameter(VstInt32 index, float value)
{
    // A value that is not finite would stick in the knob's glide and the filters;
    // the parameter keeps its last value instead.
    if (index < 0 || index > 3 || !std::isfinite(value))
        return;
    (*programs)[index].store(value, std::memory_order_relaxed);
    // After storing into the program, each index updates its own atomic; drive is also copied into
    // every filter lane, because each filter reads its drive from its own field.
    switch (index)
    {
    case 0:
        knobTarget.store(value, std::memory_order_relaxed);
        break;
    case 1:
        drive.store(value, std::memory_order_relaxed);
        for (BrenntSVF* f : filterLanes())
            f->drive.store(value, std::memory_order_relaxed);
        break;
    case 2:
        reso.store(value, std::memory_order_relaxed);
        // Maps the knob's 0..1 range onto 0.01..1: 0 gives 0.01, 0.5 gives 0.505 (the initial
        // value), and 1 gives 1.
        resonance.store(value * 0.99f + 0.01f, std::memory_order_relaxed);
        break;
    case 3:
        // Any value other than zero turns bypass on, for example 0.3.
        bypassed.store(value != 0.f, std::memory_order_relaxed);
        break;
    }
}

// Index 2 returns the raw reso value rather than the mapped resonance. Index 3 returns only 0 or
// 1, and any unknown index returns 0.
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
    // The program index is ignored because only program 0 exists. Replaying through setParameter
    // updates the filters and atomics, not just the stored values.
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
    // Only program 0 has a name.
    if (index > 0)
        return false;
    std::strcpy(text, "Init");
    return true;
}

void Corlin::getParameterLabel(VstInt32 index, char* label)
{
    // Index 0 is labelled Hz, bypass gets a single space, and every other index gets a percent
    // sign.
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
    // Shows the mapped resonance, so a reso of 0 is formatted as 0.01.
    case 2: ValueText::percent(resonance.load(std::memory_order_relaxed), text); break;
    case 3: std::strcpy(text, bypassed.load(std::memory_order_relaxed) ? "On" : "Off"); break;
    default: break;
    }
}

// Formats the value passed in, not the current one. Index 2 formats that value unmapped.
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
    // Only outputs 0 and 1 exist; they are labelled "Vstx 1" and "Vstx 2".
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
    // A null string, or anything other than these two event strings, gets -1.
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
        // The float's bits sit at the start of the same buffer that then receives the text, so
        // they must be read before anything is written to it.
        std::memcpy(&parameterValue, text, sizeof(parameterValue));
        // An out-of-range index leaves an empty string but still reports the tag as handled.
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
        // Any count other than 1 or 2 becomes 1; for example, 5 gives one input. Outputs stay at
        // 2.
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
