// Presents a VST 2.4 effect to a VST 3 host as one single-component plug-in:
// component, audio processor, edit controller, unit information and MIDI
// mapping in one object that owns the effect.
#pragma once

#include "SingleComponentEffect.h"
#include "VST3WrapTexts.h"

#include "AudioEffectX.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Steinberg {
namespace Vst {

class VST3WrapEditorView;

// The host callback that the adapter gives to its effect. Finds the adapter
// through the effect's AEffect::user; answers 0 to everything until that is set.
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

    // Wraps the system's effect, made by createEffectInstance.
    VST3Wrap();
    ~VST3Wrap() override;

    // The factory's create function; the context is ignored.
    static FUnknown* createInstance(void* context);

    //---from FUnknown--------
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
    REFCOUNT_METHODS(SingleComponentEffect)

    //---from IPluginBase--------
    tresult PLUGIN_API initialize(FUnknown* context) SMTG_OVERRIDE;
    tresult PLUGIN_API terminate() SMTG_OVERRIDE;

    //---from IEditController--------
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
    tresult performEdit(ParamID id, ParamValue valueNormalized) SMTG_OVERRIDE;
    void editorDestroyed(EditorView* editor) SMTG_OVERRIDE;

    //---from IUnitInfo--------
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

    //---from IComponent--------
    tresult PLUGIN_API setState(IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API getState(IBStream* state) SMTG_OVERRIDE;

    //---from IAudioProcessor--------
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                          SpeakerArrangement* outputs,
                                          int32 numOuts) SMTG_OVERRIDE;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) SMTG_OVERRIDE;
    uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) SMTG_OVERRIDE;
    tresult PLUGIN_API setProcessing(TBool state) SMTG_OVERRIDE;
    // Audio thread: no lock, no allocation.
    tresult PLUGIN_API process(ProcessData& data) SMTG_OVERRIDE;
    uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE;

    //---from IMidiMapping--------
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                   CtrlNumber midiControllerNumber,
                                                   ParamID& id) SMTG_OVERRIDE;

    //---new in VST3Wrap--------
    // Passes the flags to the host's component handler; kResultFalse without one.
    virtual tresult restartComponent(int32 flags);
    // Reports a program change that the effect made by itself as an edit of `prog`.
    virtual void reportChangeProgram(int32 program);

    // Audio thread: one block's parameter changes; MIDI-controller points become events.
    void processParamChanges(IParameterChanges* changes);
    void processMidiParamChanges(ParamID id, double value, int32 sampleOffset);
    // Appends n stereo output buses named "Out 1/2", "Out 3/4", ...
    void addNOutputs(int32 n);
    // The effect asks for a new editor size.
    void sizeWindow(int32 width, int32 height);
    // The effect loaded a preset: re-read every value and tell the host.
    void afterPresetLoad();

    //---data shared by the adapter's files (declaration order matters for destruction)--------
    // MIDI events that the effect sent, waiting for the next process call.
    moodycamel::ConcurrentQueue<std::unique_ptr<VstEvent>> midiOutQueue;
    AudioEffectX* effect = nullptr; // owned
    std::vector<paramInfo> paramInfos; // fixed after construction
    int64 numPrograms = 0;
    int64 numParams = 0;
    int64 hasMidiInput = 0;
    VstTimeInfo* timeInfo = nullptr; // owned; its address never changes
    int32 numInputs = 0;
    int32 numOutputs = 0;
    bool canMono = false;
    std::atomic<bool> isOffline{false};
    bool hostSetsProgram = false;
    bool isProcessing = true;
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
    char hostName[128] = {};
    VST3WrapEditorView* editorView = nullptr; // not owned

protected:
    // Wraps the effect that `create` makes instead of the system's own, so a
    // test can host effects with MIDI, chunks, many outputs or mono layouts.
    explicit VST3Wrap(EffectCreator create);
};

// Parameter IDs beyond the effect's own indices (four-character codes).
constexpr ParamID kProgramParamId = 0x70726F67;    // 'prog'
constexpr ParamID kPitchBendParamId = 0x70697463;  // 'pitc' + channel
constexpr ParamID kAftertouchParamId = 0x61667474; // 'aftt' + channel
constexpr ParamID kControllerParamId = 0x6374726C; // 'ctrl' + controller + 128 * channel

} // namespace Vst
} // namespace Steinberg
