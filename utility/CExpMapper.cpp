/*
 * Maps a control value v in 0..1 to exp(v·logRange + logMinimum), clamped to [minimum, maximum];
 * the constructor and setRange store the logarithms that setValue reads.
 */
#include "CExpMapper.h"

#include <cmath>

namespace Mothwick {
namespace Utility {

CExpMapper::CExpMapper(float minimum, float maximum, float initial)
    : minimum(minimum), maximum(maximum)
{
    if (minimum > 0.f)
    {
        logMinimum = logf(minimum);
        logRange = logf(maximum) - logf(minimum);
    }
    else
    {
        this->minimum = 1.f;
        logMinimum = 0.f;
        logRange = logf(maximum);
    }
    setValue(initial);
}

void CExpMapper::setValue(float v)
{
    // E.g. minimum 20 and maximum 20000: v = 0.5 gives 20·√1000 ≈ 632, and v = 1 gives 20000.
    const float e = expf(v * logRange + logMinimum);
    if (e < minimum)
        value = minimum;
    else if (e > maximum)
        value = maximum;
    else
        value = e;
}

void CExpMapper::setRange(float newMinimum, float newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
    logMinimum = logf(newMinimum);
    logRange = logf(newMaximum) - logf(newMinimum);
}

} // namespace Utility
} // namespace Mothwick
