// An 8-bit RGBA colour.
#pragma once

#include <cstdint>

namespace VSTGUI {

struct CColor
{
    // A default-constructed colour is opaque white.
    constexpr CColor(uint8_t red = 255, uint8_t green = 255, uint8_t blue = 255,
                     uint8_t alpha = 255)
        : red(red), green(green), blue(blue), alpha(alpha)
    {
    }
    // All four channels are compared, so colours that both have alpha 0 still differ if their RGB
    // values differ.
    constexpr bool operator==(const CColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const CColor& o) const { return !(*this == o); }

    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

// White channels with alpha 0: it equals only other zero-alpha whites.
constexpr CColor kTransparentCColor(255, 255, 255, 0);
constexpr CColor kBlackCColor(0, 0, 0, 255);
constexpr CColor kWhiteCColor(255, 255, 255, 255);
constexpr CColor kGreyCColor(127, 127, 127, 255);
constexpr CColor kRedCColor(255, 0, 0, 255);
constexpr CColor kGreenCColor(0, 255, 0, 255);
constexpr CColor kBlueCColor(0, 0, 255, 255);

} // namespace VSTGUI
