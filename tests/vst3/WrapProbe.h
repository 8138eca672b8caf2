// The adapter with its data opened up for tests: what a host cannot see, a test
// reads and sets through this subclass.
#pragma once

#include "VST3Wrap.h"

class WrapProbe : public Steinberg::Vst::VST3Wrap
{
public:
    // Around the system's own effect.
    WrapProbe() = default;
    // Around the effect that `create` makes.
    explicit WrapProbe(EffectCreator create) : VST3Wrap(create) {}

    using VST3Wrap::afterPresetLoad;
    using VST3Wrap::isOfferedMidiId;
    using VST3Wrap::reportChangeProgram;
    using VST3Wrap::restartComponent;

    using VST3Wrap::aftertouchValues;
    using VST3Wrap::canMono;
    using VST3Wrap::controllerValues;
    using VST3Wrap::editorView;
    using VST3Wrap::effect;
    using VST3Wrap::hasMidiInput;
    using VST3Wrap::hostName;
    using VST3Wrap::hostSetsProgram;
    using VST3Wrap::isOffline;
    using VST3Wrap::isProcessing;
    using VST3Wrap::midiOutQueue;
    using VST3Wrap::numInputs;
    using VST3Wrap::numOutputs;
    using VST3Wrap::numParams;
    using VST3Wrap::numPrograms;
    using VST3Wrap::paramInfos;
    using VST3Wrap::paramValues;
    using VST3Wrap::pitchBendValues;
    using VST3Wrap::processSetup;
    using VST3Wrap::programsAreChunks;
    using VST3Wrap::timeInfo;
    using VST3Wrap::wantsAftertouch;
    using VST3Wrap::wantsChannelParams;
    using VST3Wrap::wantsControllers;
    using VST3Wrap::wantsPitchBend;
    using VST3Wrap::wantsSixteenChannels;
};
