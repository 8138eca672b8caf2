// Text helpers of the adapter: the display-text parsing that the linearity
// probe uses, and the capability query of the effect.
#pragma once

#include "AudioEffectX.h"

namespace Steinberg {
namespace Vst {

// Removes leading blanks (code 32 only) within the first `size` characters;
// with `dashIfEmpty` an empty result becomes "-".
void trimleft(char* text, int size, bool dashIfEmpty);

// Keeps the first number of a display text: from the first digit or minus sign,
// the digits and points that follow ("-12.5 dB" gives "-12.5", "Off" gives "").
void valueOnly(char* text, int size);

// True when the whole non-empty text is one number; `value` is then that number.
bool getAsFloat(char* text, float* value);

// The effect's canDo answer for `text` is above 0.
bool _canDo(AudioEffectX* effect, const char* text);

} // namespace Vst
} // namespace Steinberg
