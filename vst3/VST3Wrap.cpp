/*
 * Wraps a VST 2 style AudioEffectX as a single VST 3 component: the constructor creates the
 * effect, reads its flags and capability answers and probes each parameter's display, and the host
 * then drives it through buses, set-up, processing state and parameter calls. Parameter ids below
 * numParams are the effect's own; the count then adds one program parameter and, with MIDI input,
 * pitch-bend, aftertouch and controller parameters. Normalised values sit in atomic caches that
 * the host's getters and setters use without reaching the effect. Calls out to the host pass
 * through the HandlerGate, so terminate and setComponentHandler can drop or swap the handler while
 * a call is under way.
 */
#include "VST3Wrap.h"

#include "VST3WrapEditorView.h"

#include "VendorTags.h"
#include "runloop.h"

#include "pluginterfaces/base/fstrdefs.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Steinberg {
namespace Vst {

namespace {

// The channel count of MIDI parameters and caches.
int64 channelCount(int32 wantsChannelParams)
{
    // One slot per MIDI channel when the effect asks for channel parameters, otherwise a single
    // slot that every channel shares.
    return wantsChannelParams ? 16 : 1;
}

// Whole part towards zero as a 32-bit integer; values a host may send that have
// no such part (NaN, beyond the range) give 0 or the nearest end of the range.
int32 wholePart(double value)
{
    // NaN is the only value that is not equal to itself.
    if (!(value == value))
        return 0;
    // The ends are tested before the cast, which is only defined inside the int32 range; e.g. 3e9
    // gives 2147483647 and -7.9 gives -7.
    if (value >= 2147483647.0)
        return 2147483647;
    // Written as -2147483647 - 1 so the minimum stays an int expression.
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32>(value);
}

// 8-bit text to a host text: one unit per byte, at most size - 1 characters.
void widen(const char* text, TChar* out, int size)
{
    int i = 0;
    // Stopping at size - 1 leaves room for the closing zero for any size of 1 or more; with size
    // 65 a 100-character text keeps 64.
    for (; i < size - 1 && text[i]; ++i)
        out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// Host text to 8-bit text: the low byte of each unit, up to the first zero or
// the end of a String128, whichever comes first; `out` ends with a zero after
// at most 128 characters.
void narrow(const String128 text, char (&out)[2048])
{
    constexpr int kUnits = 128;
    int i = 0;
    for (; i < kUnits && text[i]; ++i)
        out[i] = static_cast<char>(text[i] & 0xFF);
    // Out holds 2048 bytes, so the zero at index 128 at most fits whatever the host sent.
    out[i] = 0;
}

// The vector is replaced whole because atomics can be neither copied nor moved, so resizing in
// place is not possible; each entry then gets the starting value.
void fillVector(std::vector<std::atomic<double>>& values, int64 size, double value)
{
    values = std::vector<std::atomic<double>>(static_cast<size_t>(size));
    for (auto& entry : values)
        entry.store(value, std::memory_order_relaxed);
}

} // namespace

//------------------------------------------------------------------------------------------------
// Construction and lifetime

VST3Wrap::VST3Wrap() : VST3Wrap(createEffectInstance)
{
}

VST3Wrap::VST3Wrap(EffectCreator create)
{
    // The effect is handed vst2Callback as the host callback it will call.
    effect = static_cast<AudioEffectX*>(create(vst2Callback));
    AEffect* record = effect->getAeffect();
    // From here on the host callback reaches this adapter.
    record->user = this;
    effect->setHostCallKeeper(&keeper);

    canMono = (record->flags & effFlagsCanMono) != 0;
    programsAreChunks = (record->flags & effFlagsProgramChunks) != 0;
    numPrograms = record->numPrograms;
    numParams = record->numParams;

    // Each feature is asked through vendorSpecific with kTagCapability; any nonzero answer turns
    // it on.
    auto ask = [this](VstInt32 feature) {
        return static_cast<int32>(effect->vendorSpecific(kTagCapability, feature, nullptr, 0.f));
    };
    wantsPitchBend = ask(kFeaturePitchBend);
    wantsAftertouch = ask(kFeatureAftertouch);
    wantsControllers = ask(kFeatureControllers);
    wantsSixteenChannels = ask(kFeatureSixteenChannels);
    wantsChannelParams = ask(kFeatureChannelParams);

    isOffline.store(false, std::memory_order_relaxed);
    hostSetsProgram = false;
    // Starting as processing means a first setProcessing(true) does nothing and a first
    // setProcessing(false) suspends the effect.
    isProcessing = true;
    // Zero until initialize asks the effect, so getParameterCount offers no MIDI parameters before
    // then.
    hasMidiInput = 0;

    timeInfo = new VstTimeInfo();

    // A negative parameter count in the record counts as none.
    const int64 params = numParams > 0 ? numParams : 0;
    paramValues = std::vector<std::atomic<double>>(static_cast<size_t>(params));
    // The cache starts from the effect's current values, so getParamNormalized has an answer
    // before any edit.
    for (int64 i = 0; i < params; ++i)
        paramValues[static_cast<size_t>(i)].store(effect->getParameter(static_cast<VstInt32>(i)),
                                                  std::memory_order_relaxed);

    const int64 channels = channelCount(wantsChannelParams);
    // -1 marks a MIDI value never set; getParamNormalized then reports the default. Controllers
    // take 128 slots per channel, e.g. 2048 with channel parameters.
    fillVector(pitchBendValues, channels, -1.0);
    fillVector(aftertouchValues, channels, -1.0);
    fillVector(controllerValues, 128 * channels, -1.0);

    hostName[0] = 0;
    numInputs = record->numInputs;
    numOutputs = record->numOutputs;

    // Linearity probe: a parameter whose display reads as plain numbers rising
    // evenly from 0 to 1 gets that plain range; any other keeps 0 to 1.
    paramInfos.reserve(static_cast<size_t>(params));
    for (int64 p = 0; p < params; ++p)
    {
        const auto i = static_cast<VstInt32>(p);
        char label[65] = {};
        char now[65] = {};
        char at0[65] = {};
        char atHalf[65] = {};
        char at1[65] = {};
        auto display = [this, i](char* text) {
            effect->getParameterDisplay(i, text);
            // The display is closed at 64 characters whatever the effect wrote, before valueOnly
            // works on it.
            text[64] = 0;
            valueOnly(text, 65);
        };

        effect->getParameterLabel(i, label);
        label[64] = 0;
        trimleft(label, 65, false);
        const float value = effect->getParameter(i);
        display(now);
        // The effect is set to 0, 0.5 and 1 in turn and its display read at each; the value read
        // first is put back afterwards, so the probe leaves the effect where it was.
        effect->setParameter(i, 0.f);
        display(at0);
        effect->setParameter(i, 0.5f);
        display(atHalf);
        effect->setParameter(i, 1.f);
        display(at1);
        effect->setParameter(i, value);

        float p0 = 0.f, pNow = 0.f, p1 = 0.f, pHalf = 0.f;
        // Every reading must parse, the current one too, since it becomes the plain default.
        const bool numbers = getAsFloat(at0, &p0) && getAsFloat(now, &pNow) &&
                             getAsFloat(at1, &p1) && getAsFloat(atHalf, &pHalf);
        // E.g. displays 0, 50 and 100 pass, as (100 + 0) / 2 = 50; 20, 632, 20000 fail, as does a
        // range running downwards such as 100, 50, 0, since pHalf must lie between p0 and p1.
        const bool linear = numbers && std::fabs((p1 + p0) * 0.5f - pHalf) <= 0.0001f &&
                            p0 != p1 && pHalf >= p0 && pHalf <= p1;

        paramInfo info{};
        if (linear)
        {
            info.minValue = p0;
            info.maxValue = p1;
            // The current display stands as plain default, e.g. 25 for a 0..100 parameter set at
            // 0.25.
            info.defaultPlain = pNow;
        }
        else
        {
            info.minValue = 0.f;
            info.maxValue = 1.f;
            // With the range left at 0..1, the normalised value doubles as the plain default.
            info.defaultPlain = value;
        }
        info.defaultNormalized = value;
        // At most 64 characters; the rest of the field stays zero.
        for (int c = 0; c < 64 && label[c]; ++c)
            info.units[c] = label[c];
        info.isLinear = linear;
        paramInfos.push_back(info);
    }
}

VST3Wrap::~VST3Wrap()
{
    // Not suspended first: the effect's destructor does its own clean-up.
    delete effect;
    effect = nullptr;
    delete timeInfo;
    timeInfo = nullptr;
}

FUnknown* VST3Wrap::createInstance(void* /*context*/)
{
    // Casting through IAudioProcessor picks one FUnknown base among the several the class
    // inherits, so the conversion is not ambiguous.
    return static_cast<FUnknown*>(static_cast<IAudioProcessor*>(new VST3Wrap()));
}

tresult PLUGIN_API VST3Wrap::queryInterface(const TUID iid, void** obj)
{
    // IUnitInfo and IMidiMapping are answered here; every other interface is left to
    // SingleComponentEffect.
    QUERY_INTERFACE(iid, obj, IUnitInfo::iid, IUnitInfo)
    QUERY_INTERFACE(iid, obj, IMidiMapping::iid, IMidiMapping)
    return SingleComponentEffect::queryInterface(iid, obj);
}

tresult PLUGIN_API VST3Wrap::terminate()
{
    // Buses, handler and host context go; the effect and every cache stay. A call of
    // the handler under way may be waiting for this very thread: nothing here waits.
    handlers.set(nullptr);
    effect->dropHeldHostCalls();
    return SingleComponentEffect::terminate();
}

tresult PLUGIN_API VST3Wrap::setComponentHandler(IComponentHandler* handler)
{
    // The gate gets the new handler first, so calls out use it from now on; the base class is told
    // as well.
    handlers.set(handler);
    return SingleComponentEffect::setComponentHandler(handler);
}

//------------------------------------------------------------------------------------------------
// Set-up: buses, sample sizes, latency, processing state

tresult PLUGIN_API VST3Wrap::initialize(FUnknown* context)
{
    if (context)
    {
        IHostApplication* application = nullptr;
        if (context->queryInterface(IHostApplication::iid,
                                    reinterpret_cast<void**>(&application)) == kResultOk &&
            application)
        {
            String128 name = {};
            application->getName(name);
            // The low byte of each unit is copied up to and including the first zero;
            // hostName[127] is then zeroed, so a 128-unit name is cut to 127 characters.
            for (int i = 0; i < 128; ++i)
            {
                hostName[i] = static_cast<char>(name[i] & 0xFF);
                if (name[i] == 0)
                    break;
            }
            hostName[127] = 0;
            application->release();
        }
    }

    // The base initialize sets hostContext, so a component already initialised refuses, after the
    // host name above has been read again.
    if (hostContext)
        return kResultFalse;
    SingleComponentEffect::initialize(context);

    // Only an effect with exactly two inputs gets an input bus.
    if (numInputs == 2)
        addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    // Sixteen or more outputs become stereo pairs: 16 outputs give eight buses "Out 1/2" to "Out
    // 15/16", and the last output of an odd count gets no bus.
    if (numOutputs >= 16)
    {
        addNOutputs(numOutputs / 2);
    }
    else if (numOutputs >= 2)
    {
        addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
        // A second pair becomes "Aux Out" only at exactly four outputs; 2, 3 or 5 to 15 outputs
        // give one stereo bus.
        if (numOutputs == 4)
            addAudioOutput(STR16("Aux Out"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    }

    hasMidiInput = _canDo(effect, "receiveVstMidiEvent") ? 1 : 0;
    if (hasMidiInput)
        addEventInput(STR16("MIDI In"), (wantsSixteenChannels || wantsChannelParams) ? 16 : 1,
                      kMain, 0);
    // A MIDI output needs both answers from the effect.
    if (_canDo(effect, "sendVstEvents") && _canDo(effect, "sendVstMidiEvent"))
        addEventOutput(STR16("MIDI Out"), 16, kMain, BusInfo::kDefaultActive);
    return kResultOk;
}

void VST3Wrap::addNOutputs(int32 n)
{
    for (int32 i = 0; i < n; ++i)
    {
        char text[64];
        // Pair i is named by its two outputs, e.g. i = 2 gives "Out 5/6".
        std::snprintf(text, sizeof(text), "Out %d/%d", 2 * i + 1, 2 * i + 2);
        TChar name[65];
        widen(text, name, 65);
        addAudioOutput(name, SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    }
}

tresult PLUGIN_API VST3Wrap::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                SpeakerArrangement* outputs, int32 numOuts)
{
    bool mono = false;
    // An effect without inputs takes only stereo outputs, at most one per output pair; e.g. with
    // 16 outputs up to 8 buses.
    if (numInputs == 0)
    {
        if (numIns != 0 || numOuts > numOutputs / 2)
            return kResultFalse;
        if (numOuts > 0 && !outputs)
            return kResultFalse;
        for (int32 i = 0; i < numOuts; ++i)
            if (outputs[i] != SpeakerArr::kStereo)
                return kResultFalse;
    }
    else if (numInputs == 2 && numOutputs == 2)
    {
        // The two-in, two-out effect takes one bus each way, both stereo, or both mono when the
        // effect carries the mono flag.
        if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
            return kResultFalse;
        const bool stereo =
            inputs[0] == SpeakerArr::kStereo && outputs[0] == SpeakerArr::kStereo;
        mono = inputs[0] == SpeakerArr::kMono && outputs[0] == SpeakerArr::kMono && canMono;
        if (!stereo && !mono)
            return kResultFalse;
    }

    // All audio buses are rebuilt from the arrangement just accepted; event buses stay as they
    // are.
    removeAudioBusses();
    if (numInputs == 2)
    {
        if (mono)
            addAudioInput(STR16("Mono In"), SpeakerArr::kMono, kMain, BusInfo::kDefaultActive);
        else
            addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo, kMain,
                          BusInfo::kDefaultActive);
    }
    // Here five or more outputs count as pairs, and numOuts buses named by pair follow, e.g.
    // numOuts 4 gives "Out 1/2" to "Out 7/8".
    if (numOutputs >= 5)
    {
        addNOutputs(numOuts);
    }
    else if (numOutputs >= 2)
    {
        if (mono)
            addAudioOutput(STR16("Mono Out"), SpeakerArr::kMono, kMain, BusInfo::kDefaultActive);
        else
            addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo, kMain,
                           BusInfo::kDefaultActive);
        // Aux Out follows whenever the host asks for two output buses.
        if (numOuts == 2)
            addAudioOutput(STR16("Aux Out"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    }
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::canProcessSampleSize(int32 symbolicSampleSize)
{
    // Single precision is taken in every case; double only when the effect's record carries the
    // double-replacing flag.
    if (symbolicSampleSize == kSample32)
        return kResultTrue;
    if (symbolicSampleSize == kSample64)
        return (effect->getAeffect()->flags & effFlagsCanDoubleReplacing) ? kResultTrue
                                                                          : kResultFalse;
    return kResultFalse;
}

uint32 PLUGIN_API VST3Wrap::getLatencySamples()
{
    return static_cast<uint32>(effect->getAeffect()->initialDelay);
}

uint32 PLUGIN_API VST3Wrap::getTailSamples()
{
    return static_cast<uint32>(effect->getGetTailSize());
}

tresult PLUGIN_API VST3Wrap::setupProcessing(ProcessSetup& setup)
{
    // A host that chose a sample size we said we cannot take gets no set-up it
    // would then run blocks on.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    // Nor one with a rate that process would keep from the effect.
    float rate = 0.f;
    if (!takeSampleRate(setup.sampleRate, rate))
        return kResultFalse;
    // Stored only after both checks pass, so a refused set-up leaves the previous one in place.
    processSetup = setup;
    effect->setSampleRate(rate);
    effect->setBlockSize(setup.maxSamplesPerBlock);
    isOffline.store(setup.processMode == kOffline, std::memory_order_relaxed);
    // A suspend and resume follow so the effect starts again under the new rate and block size;
    // isProcessing is not changed.
    effect->suspend();
    effect->resume();
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::setProcessing(TBool state)
{
    const bool processing = state != 0;
    // A repeated state is ignored so suspend and resume alternate: two setProcessing(false) calls
    // suspend once.
    if (processing == isProcessing)
        return kResultOk;
    if (processing)
        effect->resume();
    else
        effect->suspend();
    isProcessing = processing;
    return kResultOk;
}

//------------------------------------------------------------------------------------------------
// Parameters, value texts, MIDI mapping

int32 PLUGIN_API VST3Wrap::getParameterCount()
{
    // Plus one for the program parameter; e.g. 10 effect parameters with MIDI input, pitch bend
    // and controllers on 16 channels give 11 + 16 + 2048 = 2075.
    int64 count = numParams + 1;
    if (hasMidiInput)
    {
        const int64 channels = channelCount(wantsChannelParams);
        if (wantsPitchBend)
            count += channels;
        if (wantsAftertouch)
            count += channels;
        if (wantsControllers)
            count += 128 * channels;
    }
    return static_cast<int32>(count);
}

tresult PLUGIN_API VST3Wrap::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || paramIndex >= getParameterCount())
        return kResultFalse;

    char text[128] = {};
    // Title and short title get the same text.
    auto setTitles = [&info](const char* title) {
        widen(title, info.title, 128);
        widen(title, info.shortTitle, 128);
    };
    // The program and MIDI parameters have no unit.
    info.units[0] = 0;
    info.stepCount = 0;

    if (paramIndex < numParams)
    {
        effect->getParameterName(paramIndex, text);
        // The name is closed at the buffer's end whatever the effect wrote.
        text[127] = 0;
        trimleft(text, 65, true);
        // The constructor made one entry per effect parameter, so an index below numParams finds
        // its entry.
        const paramInfo& param = paramInfos[static_cast<size_t>(paramIndex)];
        info.id = static_cast<ParamID>(paramIndex);
        setTitles(text);
        widen(param.units, info.units, 128);
        info.defaultNormalizedValue = param.defaultNormalized;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kCanAutomate;
        // A parameter whose trimmed name is exactly "Bypass" is flagged as the host's bypass
        // parameter.
        if (std::strcmp(text, "Bypass") == 0)
            info.flags |= ParameterInfo::kIsBypass;
        return kResultOk;
    }

    // k counts from the program parameter: 0 is the program, then pitch bends, aftertouches and
    // controllers in that order, each block present only when wanted.
    int64 k = paramIndex - numParams;
    if (k == 0)
    {
        info.id = kProgramParamId;
        setTitles("Program");
        // The step count is numPrograms, matching the numPrograms × v scaling in
        // normalizedParamToPlain.
        info.stepCount = static_cast<int32>(numPrograms);
        info.defaultNormalizedValue = 0.0;
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsHidden |
                     ParameterInfo::kIsProgramChange;
        return kResultOk;
    }
    --k;

    // MIDI-controller parameters, in unit 1 ("MIDI").
    const int64 channels = channelCount(wantsChannelParams);
    // These carry no flags, so they are neither automatable nor hidden.
    info.unitId = 1;
    info.flags = 0;
    if (wantsPitchBend)
    {
        // Below the channel count, k picks that channel's pitch bend; otherwise the block is
        // skipped and k moves past it.
        if (k < channels)
        {
            info.id = kPitchBendParamId + static_cast<ParamID>(k);
            if (wantsChannelParams)
                std::snprintf(text, sizeof(text), "Pitch Bend Chan %d", static_cast<int>(k + 1));
            else
                std::snprintf(text, sizeof(text), "Pitch Bend");
            setTitles(text);
            // 0.5 is the centre, the unbent value.
            info.defaultNormalizedValue = 0.5;
            return kResultOk;
        }
        k -= channels;
    }
    if (wantsAftertouch)
    {
        if (k < channels)
        {
            info.id = kAftertouchParamId + static_cast<ParamID>(k);
            if (wantsChannelParams)
                std::snprintf(text, sizeof(text), "Aftertouch Chan %d", static_cast<int>(k + 1));
            else
                std::snprintf(text, sizeof(text), "Aftertouch");
            setTitles(text);
            info.defaultNormalizedValue = 0.0;
            return kResultOk;
        }
        k -= channels;
    }
    // What remains indexes controllers: with channel parameters k = 130 is CC2 on channel 2, the
    // same id getMidiControllerAssignment gives.
    info.id = kControllerParamId + static_cast<ParamID>(k);
    if (wantsChannelParams)
        std::snprintf(text, sizeof(text), "CC%d Chan %d", static_cast<int>(k % 128),
                      static_cast<int>(k / 128 + 1));
    else
        std::snprintf(text, sizeof(text), "CC%d", static_cast<int>(k));
    setTitles(text);
    info.defaultNormalizedValue = 0.0;
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                   String128 string)
{
    // A null buffer is answered with success and nothing written.
    if (!string)
        return kResultOk;
    char text[2048] = {};
    if (isPitchBendId(id))
    {
        // Shown as -1..1 with 0 at the centre: 0.75 gives 0.500000.
        std::snprintf(text, sizeof(text), "%f", 2.0 * valueNormalized - 1.0);
    }
    else if (id == kProgramParamId)
    {
        // Programs are shown counted from 1: with 8 programs, 0.5 gives plain 4 and the text 5.
        const int64 program = wholePart(normalizedParamToPlain(id, valueNormalized));
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(program + 1));
    }
    else if (isAftertouchId(id) || isControllerId(id))
    {
        // Aftertouch and controllers show 0..127: 0.5 gives 64 and 1 gives 127.
        std::snprintf(text, sizeof(text), "%d",
                      wholePart(normalizedParamToPlain(id, valueNormalized)));
    }
    else if (id < static_cast<uint64>(numParams > 0 ? numParams : 0))
    {
        const float value = static_cast<float>(valueNormalized);
        // The value goes to the effect as the float's bytes at the start of text, and the effect
        // writes its text back into the same 2048-byte buffer, whose last byte is then zeroed.
        std::memcpy(text, &value, sizeof(value));
        if (effect->vendorSpecific(kTagValueToString, static_cast<VstIntPtr>(id), text, 0.f))
            text[sizeof(text) - 1] = 0;
        else
            text[0] = 0;
    }
    // An id matching none of the branches above reaches here with empty text and gives an empty
    // string.
    widen(text, string, 128);
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getParamValueByString(ParamID id, TChar* string,
                                                   ParamValue& valueNormalized)
{
    if (!string)
        return kResultFalse;
    // The effect may use the whole buffer; the host's text fills at most 129 bytes.
    char text[2048];
    narrow(string, text);
    double value = 0.0;
    // The effect reads the text in place and, when it answers, leaves a float's bytes at its
    // start, the reverse of kTagValueToString.
    if (effect->vendorSpecific(kTagStringToValue, static_cast<VstIntPtr>(id), text, 0.f))
    {
        float converted;
        std::memcpy(&converted, text, sizeof(converted));
        value = converted;
    }
    else if (id < paramInfos.size() && paramInfos[id].isLinear)
    {
        // A linear parameter reads the text as a plain number in its probed range: for 0..100,
        // "25" gives 0.25.
        value = plainParamToNormalized(id, std::atof(text));
    }
    else
    {
        // Neither route has a value for other ids.
        return kResultFalse;
    }
    // A text such as "nan", "inf" or "1e400" names no value; any other is a
    // normalised value the host may set, so it stays within 0..1.
    if (!std::isfinite(value))
        return kResultFalse;
    valueNormalized = limitedToUnitRange(value);
    return kResultOk;
}

ParamValue PLUGIN_API VST3Wrap::normalizedParamToPlain(ParamID id, ParamValue v)
{
    if (isPitchBendId(id))
    {
        // Pitch bend maps 0..1 onto 0..16383 with 0.5 landing on 8192: below the centre 16384·v,
        // above it 16382·v + 1, so v = 1 gives 16383.
        const double plain = std::round(v <= 0.5 ? 16384.0 * v : 16382.0 * v + 1.0);
        // Also catches NaN, which fails every comparison.
        if (!(plain >= 0.0))
            return 0.0;
        return plain > 16383.0 ? 16383.0 : plain;
    }
    // With 8 programs, v = 0.3 gives wholePart(2.4) = 2.
    if (id == kProgramParamId)
        return wholePart(static_cast<double>(numPrograms) * v);
    // The same split around the centre on 0..127: v = 0.25 gives 32, v = 0.75 gives 95.5, cut to
    // 95.
    if (isAftertouchId(id) || isControllerId(id))
        return wholePart(v <= 0.5 ? 128.0 * v : 126.0 * v + 1.0);
    if (id < paramInfos.size())
    {
        const paramInfo& param = paramInfos[id];
        // Linear over the probed range; a non-linear parameter keeps 0..1 and comes back
        // unchanged.
        return param.minValue + static_cast<double>(param.maxValue - param.minValue) * v;
    }
    return v;
}

ParamValue PLUGIN_API VST3Wrap::plainParamToNormalized(ParamID id, ParamValue p)
{
    // The reverse of the split above: 8192 gives 0.5 and 16383 gives 1.
    if (isPitchBendId(id))
        return p <= 8192.0 ? p / 16384.0 : 0.5 + (p - 8192.0) / 16382.0;
    // With no programs the answer is 0 rather than a division by zero.
    if (id == kProgramParamId)
        return numPrograms > 0 ? p / static_cast<double>(numPrograms) : 0.0;
    if (isAftertouchId(id) || isControllerId(id))
        return p <= 64.0 ? p / 128.0 : 0.5 + (p - 64.0) / 126.0;
    if (id < paramInfos.size())
    {
        const paramInfo& param = paramInfos[id];
        // Divides by the probed width, which the probe keeps nonzero for a linear parameter;
        // others have width 1.
        return (p - param.minValue) / static_cast<double>(param.maxValue - param.minValue);
    }
    return p;
}

ParamValue PLUGIN_API VST3Wrap::getParamNormalized(ParamID id)
{
    // The program is read from the effect on each call, not from a cache.
    if (id == kProgramParamId)
        return plainParamToNormalized(id, effect->getProgram());
    // Effect parameters come from the cache, not from the effect.
    if (id < paramValues.size())
        return paramValues[id].load(std::memory_order_relaxed);
    if (isPitchBendId(id))
    {
        // The modulo folds every channel's id onto slot 0 when there is one slot; a negative
        // entry, the constructor's -1, stands for unset and gives the centre.
        const double value = pitchBendValues[(id - kPitchBendParamId) % pitchBendValues.size()]
                                 .load(std::memory_order_relaxed);
        return value < 0.0 ? 0.5 : value;
    }
    if (isAftertouchId(id))
    {
        const double value =
            aftertouchValues[(id - kAftertouchParamId) % aftertouchValues.size()].load(
                std::memory_order_relaxed);
        return value < 0.0 ? 0.0 : value;
    }
    if (isControllerId(id))
    {
        const double value =
            controllerValues[(id - kControllerParamId) % controllerValues.size()].load(
                std::memory_order_relaxed);
        return value < 0.0 ? 0.0 : value;
    }
    // Any other id goes to the effect as a parameter index.
    return effect->getParameter(static_cast<VstInt32>(id));
}

tresult PLUGIN_API VST3Wrap::setParamNormalized(ParamID id, ParamValue value)
{
    // A value that takeNormalizedValue refuses is dropped, and the call still reports success.
    if (!takeNormalizedValue(value))
        return kResultOk;
    if (id == kProgramParamId)
    {
        // A program report that the effect makes while the host sets the
        // program is not echoed back to the host.
        hostSetsProgram = true;
        // E.g. with 8 programs, 0.5 selects program 4, counted from 0.
        effect->setProgram(wholePart(normalizedParamToPlain(id, value)));
        hostSetsProgram = false;
    }
    else if (id < paramValues.size())
    {
        // The effect gets the value with the next block's parameter changes.
        paramValues[id].store(value, std::memory_order_relaxed);
    }
    return kResultOk;
}

tresult VST3Wrap::beginEdit(ParamID id)
{
    // The Use keeps the call counted by the gate until it goes out of scope, after the host has
    // returned.
    HandlerGate::Use handler = handlers.use();
    return handler ? handler->beginEdit(id) : kResultFalse;
}

tresult VST3Wrap::performEdit(ParamID id, ParamValue valueNormalized)
{
    tresult result = kResultFalse;
    bool keep = true;
    if (HandlerGate::Use handler = handlers.use())
    {
        result = handler->performEdit(id, valueNormalized);
        // The cache takes the value when the host accepted it, answered kInvalidArgument, or the
        // gate closed during the call; any other failure leaves the cached value as it was.
        keep = result == kResultOk || result == kInvalidArgument || !handlers.isOpen();
    }
    // With no handler at all the value is still cached, and kResultFalse comes back.
    if (keep && id < paramValues.size())
        paramValues[id].store(valueNormalized, std::memory_order_relaxed);
    return result;
}

tresult VST3Wrap::endEdit(ParamID id)
{
    HandlerGate::Use handler = handlers.use();
    return handler ? handler->endEdit(id) : kResultFalse;
}

void VST3Wrap::reportChangeProgram(int32 program)
{
    if (hostSetsProgram)
        return;
    beginEdit(kProgramParamId);
    // Program 3 of 8 is sent as 3 / 8 = 0.375.
    performEdit(kProgramParamId, plainParamToNormalized(kProgramParamId, program));
    endEdit(kProgramParamId);
}

bool VST3Wrap::isOfferedMidiId(ParamID id) const
{
    if (!hasMidiInput)
        return false;
    const auto channels = static_cast<ParamID>(channelCount(wantsChannelParams));
    // Each kind is offered only when wanted and within its channel count, e.g. controller offsets
    // up to 2047 with channel parameters and up to 127 without.
    if (isPitchBendId(id))
        return wantsPitchBend && id - kPitchBendParamId < channels;
    if (isAftertouchId(id))
        return wantsAftertouch && id - kAftertouchParamId < channels;
    if (isControllerId(id))
        return wantsControllers && id - kControllerParamId < 128 * channels;
    return false;
}

tresult PLUGIN_API VST3Wrap::getMidiControllerAssignment(int32 /*busIndex*/, int16 channel,
                                                         CtrlNumber midiControllerNumber,
                                                         ParamID& id)
{
    const auto ch = static_cast<ParamID>(static_cast<int32>(channel));
    // The channel shifts the id only when the effect keeps a parameter per channel: CC 7 on
    // channel 3, counted from 0, maps to kControllerParamId + 7 + 384. Anything else gets
    // kNoParamId, still with kResultOk.
    if (wantsPitchBend && midiControllerNumber == kPitchBend)
        id = kPitchBendParamId + (wantsChannelParams ? ch : 0);
    else if (wantsAftertouch && midiControllerNumber == kAfterTouch)
        id = kAftertouchParamId + (wantsChannelParams ? ch : 0);
    else if (wantsControllers && midiControllerNumber >= 0 && midiControllerNumber <= 127)
        id = kControllerParamId + static_cast<ParamID>(midiControllerNumber) +
             (wantsChannelParams ? 128 * ch : 0);
    else
        id = kNoParamId;
    return kResultOk;
}

//------------------------------------------------------------------------------------------------
// Host callback services

tresult VST3Wrap::restartComponent(int32 flags)
{
    HandlerGate::Use handler = handlers.use();
    // Without a handler nothing is restarted and kResultFalse comes back.
    return handler ? handler->restartComponent(flags) : kResultFalse;
}

void VST3Wrap::sizeWindow(int32 width, int32 height)
{
    // The attached view asks the host's plug frame; while none is attached there
    // is nobody to ask. The kit's lock guards attachedView only: the host is
    // called after it is left, with a reference of our own keeping the view.
    VST3WrapEditorView* view = nullptr;
    {
        VSTGUI::KitLock hold;
        view = attachedView;
        // No reference was left: the view is being destroyed, and its destructor
        // clears attachedView under the kit. It is left alone.
        if (view && static_cast<int32>(view->addRef()) <= 1)
            view = nullptr;
    }
    if (!view)
        return;
    view->setSize(width, height);
    // Drops the reference taken under the kit lock.
    view->release();
}

void VST3Wrap::afterPresetLoad()
{
    // The caches are refilled from the effect so that the host, told below, reads the loaded
    // values.
    for (size_t i = 0; i < paramValues.size(); ++i)
        paramValues[i].store(effect->getParameter(static_cast<VstInt32>(i)),
                             std::memory_order_relaxed);
    restartComponent(kParamValuesChanged | kParamTitlesChanged);
}

//------------------------------------------------------------------------------------------------
// Editor

// The name is not examined: every call makes a new view. The effect's size
// requests reach the one attached, not the newest.
IPlugView* PLUGIN_API VST3Wrap::createView(FIDString /*name*/)
{
    // The view drives the editor through its AEffGUIEditor binding; an editor of
    // any other kind cannot be shown.
    auto* guiEditor = dynamic_cast<AEffGUIEditor*>(effect ? effect->getEditor() : nullptr);
    if (!guiEditor)
        return nullptr;
    // The host name goes to the view as initialize read it, or empty if none was read.
    auto* view = new VST3WrapEditorView(this, guiEditor, hostName);
    editorView = view;
    return view;
}

void VST3Wrap::editorDestroyed(EditorView* editor)
{
    // editorView names the newest view only, so an older view's destruction leaves it alone.
    if (editor == editorView)
        editorView = nullptr;
}

} // namespace Vst
} // namespace Steinberg
