// Presents a VST 2.4 effect to a VST 3 host as one single-component plug-in:
// component, audio processor, edit controller, unit information and MIDI
// mapping in one object that owns the effect.
//
// Threads. Every call comes on one of three kinds of thread, named per section
// below:
// - the main thread, the host's GUI thread: set-up, parameter information and
//   texts, units, state, the editor view. It need not be the thread that
//   created the adapter and its effect. The calls that reach the effect's
//   editor or its programs come from here.
// - the audio thread: `process` and all it calls, the effect's processing
//   among them. Nothing there allocates, locks or makes a system call.
// - the effect's own calls into the host callback come on whichever thread the
//   effect makes them: its editor's edits on the editor's (GUI) thread, the
//   MIDI it sends and its time requests on the audio thread.
// No lock guards the adapter's data: values that more than one thread writes
// are relaxed atomics, written and read whole; everything else is written by
// one kind of thread only (or by the constructor, before the host has the
// object). The host's component handler is reached through a gate (HandlerGate)
// that terminate closes, and the adapter keeps a reference on itself while a call
// of its effect to the host is held back or under way: the host may release the
// adapter meanwhile.
#pragma once

#include "HandlerGate.h"
#include "SingleComponentEffect.h"
#include "SpscRing.h"
#include "VST3WrapIds.h"
#include "VST3WrapTexts.h"

#include "AudioEffectX.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace Steinberg {
namespace Vst {

class VST3WrapEditorView;

// The host callback that the adapter gives to its effect. Finds the adapter
// through the effect's AEffect::user; answers 0 to everything until that is set.
// Runs on the thread from which the effect calls it (see the class below).
VstIntPtr vst2Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                       void* ptr, float opt);

class VST3Wrap : public SingleComponentEffect, public IMidiMapping
{
public:
    // Range, default, unit text and linearity of one VST 2 parameter, as the
    // constructor's probe of the effect's display texts found them.
    struct paramInfo
    {
        float minValue;
        float maxValue;
        float defaultPlain;
        float defaultNormalized;
        char units[65];
        bool isLinear;
    };

    // The kind of function that makes the hosted effect (createEffectInstance).
    using EffectCreator = AudioEffect* (*)(audioMasterCallback audioMaster);

    // Events that the effect may send between two blocks that carry a host output
    // list; more are dropped and counted.
    static constexpr size_t kMidiOutCapacity = 1024;

    // --- main thread: creation and the last release ---
    // Wraps the system's effect, made by createEffectInstance.
    VST3Wrap();
    ~VST3Wrap() override;

    // The factory's create function; the context is ignored.
    static FUnknown* createInstance(void* context);

    //---from FUnknown: any thread--------
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
    REFCOUNT_METHODS(SingleComponentEffect)

    //---from IPluginBase: main thread--------
    tresult PLUGIN_API initialize(FUnknown* context) SMTG_OVERRIDE;
    // No call to the host begins afterwards: the component handler is let go once
    // no call is under way, and the effect's edits still held back are dropped.
    tresult PLUGIN_API terminate() SMTG_OVERRIDE;

    //---from IEditController: main thread--------
    // Information, texts and conversions read the effect's texts and the
    // adapter's caches; setParamNormalized of a VST 2 parameter only stores the
    // value (the effect gets it from the next block), of the program parameter
    // sets the effect's program here.
    int32 PLUGIN_API getParameterCount() SMTG_OVERRIDE;
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) SMTG_OVERRIDE;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                             String128 string) SMTG_OVERRIDE;
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                             ParamValue& valueNormalized) SMTG_OVERRIDE;
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id,
                                                 ParamValue valueNormalized) SMTG_OVERRIDE;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) SMTG_OVERRIDE;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) SMTG_OVERRIDE;
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) SMTG_OVERRIDE;
    IPlugView* PLUGIN_API createView(FIDString name) SMTG_OVERRIDE;

    //---from EditController--------
    // Main thread: the handler that the calls below reach.
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) SMTG_OVERRIDE;
    // The thread on which the effect automates a parameter (its editor's thread);
    // pass the gesture and the edit to the host's component handler.
    tresult beginEdit(ParamID id) SMTG_OVERRIDE;
    tresult performEdit(ParamID id, ParamValue valueNormalized) SMTG_OVERRIDE;
    tresult endEdit(ParamID id) SMTG_OVERRIDE;
    // Main thread: a view of this adapter is being destroyed.
    void editorDestroyed(EditorView* editor) SMTG_OVERRIDE;

    //---from IUnitInfo: main thread--------
    int32 PLUGIN_API getUnitCount() SMTG_OVERRIDE;
    tresult PLUGIN_API getUnitInfo(int32 unitIndex, UnitInfo& info) SMTG_OVERRIDE;
    int32 PLUGIN_API getProgramListCount() SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex,
                                      String128 name) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex,
                                      CString attributeId,
                                      String128 attributeValue) SMTG_OVERRIDE;
    tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId,
                                            int32 programIndex) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex,
                                           int16 midiPitch, String128 name) SMTG_OVERRIDE;
    UnitID PLUGIN_API getSelectedUnit() SMTG_OVERRIDE;
    tresult PLUGIN_API selectUnit(UnitID unitId) SMTG_OVERRIDE;
    tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex,
                                    int32 channel, UnitID& unitId) SMTG_OVERRIDE;
    tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex,
                                          IBStream* data) SMTG_OVERRIDE;

    //---from IComponent: main thread--------
    // Read and write the effect's parameter values (or its chunk) directly,
    // while the audio thread may be processing.
    tresult PLUGIN_API setState(IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API getState(IBStream* state) SMTG_OVERRIDE;

    //---from IAudioProcessor: main thread, never while process runs--------
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                          SpeakerArrangement* outputs,
                                          int32 numOuts) SMTG_OVERRIDE;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) SMTG_OVERRIDE;
    uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
    uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE;
    // Passes rate and block size to the effect and restarts it (suspend, resume).
    // A sample size that canProcessSampleSize refuses, or a rate that process would
    // not pass on either (takeSampleRate), is refused: kResultFalse, the set-up
    // unchanged.
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) SMTG_OVERRIDE;
    // Some hosts call this on the audio thread, between two blocks.
    tresult PLUGIN_API setProcessing(TBool state) SMTG_OVERRIDE;

    //---from IAudioProcessor: audio thread--------
    // One block: time information, parameter changes, events to the effect, the
    // effect's processReplacing (and suspend/resume when the host's rate
    // changed), then the MIDI the effect sent to the host. No allocation, no
    // lock, no system call.
    tresult PLUGIN_API process(ProcessData& data) SMTG_OVERRIDE;

    //---from IMidiMapping: main thread--------
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                   CtrlNumber midiControllerNumber,
                                                   ParamID& id) SMTG_OVERRIDE;

protected:
    // Wraps the effect that `create` makes instead of the system's own, so a
    // test can host effects with MIDI, chunks, many outputs or mono layouts.
    explicit VST3Wrap(EffectCreator create);

    //---new in VST3Wrap: the thread on which the effect calls the host callback--------
    // Passes the flags to the host's component handler; kResultFalse without one.
    virtual tresult restartComponent(int32 flags);
    // Reports a program change that the effect made by itself as an edit of `prog`.
    virtual void reportChangeProgram(int32 program);
    // The effect asks for a new editor size (its editor's thread): the attached
    // view's plug frame is asked, with no lock of the plug-in held; while no view
    // is attached, nobody is.
    void sizeWindow(int32 width, int32 height);
    // The effect loaded a preset: re-read every value and tell the host.
    void afterPresetLoad();

    //---audio thread--------
    // One block's parameter changes. A queue's points are read up to the block's
    // length (at least one), and MIDI-controller points become events.
    void processParamChanges(IParameterChanges* changes, int32 numSamples);
    void processMidiParamChanges(ParamID id, double value, int32 sampleOffset);

    //---main thread--------
    // Appends n stereo output buses named "Out 1/2", "Out 3/4", ...
    void addNOutputs(int32 n);

    //---any thread--------
    // The ID is a MIDI-controller parameter that the adapter offers the host:
    // the effect takes MIDI input and asked for that kind and channel.
    bool isOfferedMidiId(ParamID id) const;
    // A host value that stays finite in single precision. Any other (NaN, an
    // infinity, a double beyond the float range) is ignored wherever a value
    // would reach the effect, so the parameter keeps its value: a smoothed
    // parameter would otherwise stay NaN for good.
    static bool reachesEffectFinite(ParamValue value)
    {
        return std::isfinite(static_cast<float>(value));
    }
    // A host value for one of the effect's parameters, checked as above and limited
    // to 0..1 as a damaged state's values are: hosts must never read a normalised
    // value outside the range back. False when the value is to be ignored.
    static bool takeNormalizedValue(ParamValue& value)
    {
        if (!reachesEffectFinite(value))
            return false;
        value = limitedToUnitRange(value);
        return true;
    }
    static ParamValue limitedToUnitRange(ParamValue value)
    {
        return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    }
    // A host's sample rate as the effect keeps it, in single precision. Only a rate
    // above 0 and finite there reaches the effect; NaN, 0, negative rates and
    // doubles that narrow to an infinity (1e300) or to 0 (1e-300) are no rate to
    // run at. False when the rate is to be ignored.
    static bool takeSampleRate(double rate, float& narrowed)
    {
        if (!(rate > 0.0 && rate <= static_cast<double>(std::numeric_limits<float>::max())))
            return false;
        narrowed = static_cast<float>(rate);
        return narrowed > 0.f;
    }

    //---data--------
    // MIDI events that the effect sent from its processing, waiting for the next
    // block with a host output list. The effect is its one producer (the audio
    // thread, inside processReplacing or processEvents), process its one consumer.
    SpscRing<VstMidiEvent, kMidiOutCapacity> midiOutQueue;
    AudioEffectX* effect = nullptr; // owned
    // The rest are written only by the constructor unless noted.
    std::vector<paramInfo> paramInfos;
    int64 numPrograms = 0;
    int64 numParams = 0;
    int64 hasMidiInput = 0;          // initialize
    VstTimeInfo* timeInfo = nullptr; // owned, address fixed; filled by process
    int32 numInputs = 0;
    int32 numOutputs = 0;
    bool canMono = false;
    std::atomic<bool> isOffline{false}; // setupProcessing and process; read by the callback
    bool hostSetsProgram = false;       // set around setParamNormalized's program change
    bool isProcessing = true;           // setProcessing
    bool programsAreChunks = false;
    int32 wantsPitchBend = 0;
    int32 wantsAftertouch = 0;
    int32 wantsControllers = 0;
    int32 wantsSixteenChannels = 0;
    int32 wantsChannelParams = 0;
    // Caches shared between threads: each entry is read and written whole,
    // relaxed. The vectors never change size after construction.
    std::vector<std::atomic<double>> paramValues;
    std::vector<std::atomic<double>> pitchBendValues;  // -1.0: no value yet
    std::vector<std::atomic<double>> aftertouchValues; // -1.0: no value yet
    std::vector<std::atomic<double>> controllerValues; // -1.0: no value yet
    char hostName[128] = {};                   // initialize
    // The newest view; not owned; createView, editorDestroyed.
    VST3WrapEditorView* editorView = nullptr;
    // The view that holds the effect's one editor open; set and cleared by the views,
    // read by sizeWindow, always under the kit's lock (KitLock).
    VST3WrapEditorView* attachedView = nullptr;

    // The effect's calls to the host, held back or under way, keep the adapter alive.
    struct Keeper : AudioEffect::HostCallKeeper
    {
        explicit Keeper(VST3Wrap* wrap) : wrap(wrap) {}
        void keep() override { wrap->addRef(); }
        void letGo() override { wrap->release(); }
        VST3Wrap* wrap;
    };
    Keeper keeper{this};
    HandlerGate handlers;

private:
    // The adapter's other faces: the effect's host callback and the editor view.
    friend class VST3WrapEditorView;
    friend VstIntPtr vst2Callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                  VstIntPtr value, void* ptr, float opt);
};

} // namespace Vst
} // namespace Steinberg
