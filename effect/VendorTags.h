#pragma once

#include "Identity.h"
#include "aeffect.h"

// The tags of the private vendor-specific calls between the effect and the
// VST 3 adapter.

constexpr VstInt32 kTagCapability = vstFourCC('O', 's', 't', 'v');  // value: a feature code
constexpr VstInt32 kTagValueToString = vstFourCC('s', 'V', '2', 'S');
constexpr VstInt32 kTagStringToValue = vstFourCC('s', 'S', '2', 'V');
constexpr VstInt32 kTagSetInputs = vstFourCC('s', 'A', 'I', 'O');
constexpr VstInt32 kTagHello = vstFourCC('s', 'H', 'i', '!');
constexpr VstInt32 kTagProgramChanged = vstFourCC('p', 'r', 'c', 'h'); // effect to adapter
constexpr VstInt32 kTagPresetLoaded = vstFourCC('p', 'r', 's', 't');   // effect to adapter

// Feature codes of the capability query
constexpr VstInt32 kFeaturePitchBend = vstFourCC('p', 'i', 't', 'c');
constexpr VstInt32 kFeatureAftertouch = vstFourCC('a', 'f', 't', 't');
constexpr VstInt32 kFeatureControllers = vstFourCC('c', 't', 'r', 'l');
constexpr VstInt32 kFeatureSixteenChannels = vstFourCC('m', 'c', 'h', 'n');
constexpr VstInt32 kFeatureChannelParams = vstFourCC('m', 'c', 'h', 'c');
