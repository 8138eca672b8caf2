#pragma once

namespace Mothwick {
namespace Utility {

// Maps a normalised control value onto [minimum, maximum] on an exponential
// scale: equal control steps multiply the result by equal factors. Inputs
// outside 0..1 are clamped to the range; single precision throughout.
class CExpMapper
{
public:
    // A minimum of 0 or less (or NaN) is replaced by 1.
    CExpMapper(float minimum, float maximum, float initial);
    virtual ~CExpMapper() = default;

    void setValue(float v);
    float getValue() const { return value; }
    float setAndGetValue(float v)
    {
        setValue(v);
        return value;
    }
    // Keeps the current value until the next setValue; expects minimum > 0.
    void setRange(float minimum, float maximum);

    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    float getLogMinimum() const { return logMinimum; }
    float getLogRange() const { return logRange; }

private:
    float value = 0.f;
    float minimum;
    float maximum;
    float logMinimum;
    float logRange;
};

} // namespace Utility
} // namespace Mothwick
