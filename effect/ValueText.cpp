#include "ValueText.h"

#include "CExpMapper.h"
#include "Zones.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ValueText {

void cutoff(float knob, char* text)
{
    float c;
    switch (zoneOf(knob))
    {
    case kLowZone:
        c = Mothwick::Utility::CExpMapper(kMapperMinimum, kLowMaximum, kMapperInitial)
                .setAndGetValue(lowMapperPosition(knob));
        break;
    case kHighZone:
        c = Mothwick::Utility::CExpMapper(kMapperMinimum, kHighMaximum, kMapperInitial)
                .setAndGetValue(highMapperPosition(knob));
        break;
    default:
        std::strcpy(text, "---");
        return;
    }
    // The mapper clamps to its range, so c is a finite number of at most five digits.
    std::sprintf(text, "%2i", static_cast<int>(c));
}

void percent(float p, char* text)
{
    float rounded = roundf(p * 100.f);
    // Values far outside 0..1 come only from a faulty host; keep the text short
    // enough for the smallest buffer hosts hand out and the conversion defined.
    if (!(rounded == rounded))
        rounded = 0.f;
    else if (rounded > 999999.f)
        rounded = 999999.f;
    else if (rounded < -99999.f)
        rounded = -99999.f;
    std::sprintf(text, "%2i", static_cast<int>(rounded));
}

void onOff(float value, char* text)
{
    std::strcpy(text, (value == 0.f || value != value) ? "Off" : "On");
}

} // namespace ValueText
