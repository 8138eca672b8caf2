// The adapter's parameter IDs beyond the effect's own indices (four-character
// codes, first character in the most significant byte), and the ranges that
// make an ID a MIDI-controller parameter: 16 channels of pitch bend and of
// aftertouch, 128 controllers on each of 16 channels. An ID in one of these
// ranges is of that kind whether or not the effect offers such parameters.
#pragma once

#include "pluginterfaces/vst/vsttypes.h"

namespace Steinberg {
namespace Vst {

constexpr ParamID kProgramParamId = 0x70726F67;    // 'prog'
constexpr ParamID kPitchBendParamId = 0x70697463;  // 'pitc' + channel
constexpr ParamID kAftertouchParamId = 0x61667474; // 'aftt' + channel
constexpr ParamID kControllerParamId = 0x6374726C; // 'ctrl' + controller + 128 * channel

constexpr ParamID kMidiChannelIds = 16;
constexpr ParamID kControllerIds = 128 * kMidiChannelIds;

// `first` to `first` + `count` - 1.
constexpr bool isIdInRange(ParamID id, ParamID first, ParamID count)
{
    return id >= first && id - first < count;
}

constexpr bool isPitchBendId(ParamID id)
{
    return isIdInRange(id, kPitchBendParamId, kMidiChannelIds);
}

constexpr bool isAftertouchId(ParamID id)
{
    return isIdInRange(id, kAftertouchParamId, kMidiChannelIds);
}

constexpr bool isControllerId(ParamID id)
{
    return isIdInRange(id, kControllerParamId, kControllerIds);
}

constexpr bool isMidiControllerId(ParamID id)
{
    return isPitchBendId(id) || isAftertouchId(id) || isControllerId(id);
}

} // namespace Vst
} // namespace Steinberg
