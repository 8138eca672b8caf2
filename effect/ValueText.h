#pragma once

// Display texts of the effect's parameters, computed from the value alone so
// that any thread may ask for them while audio runs.
namespace ValueText {

// The cutoff of a knob position in whole hertz (truncated), or "---" in the
// dry centre zone.
void cutoff(float knob, char* text);
// p x 100 rounded half away from zero, at least two characters.
void percent(float p, char* text);
// "On" unless the value is 0 or not a number.
void onOff(float value, char* text);

} // namespace ValueText
