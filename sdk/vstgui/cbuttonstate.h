// Mouse buttons and modifier keys of an event, and the answers of the mouse handlers.
#pragma once

#include <cstdint>

namespace VSTGUI {

// Flags share one int32: bit 0 is the double-click, bits 1–3 and 8–9 are buttons, and bits 4–7 are
// modifiers.
enum CButton : int32_t
{
    kDoubleClick = 1 << 0,
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
};

class CButtonState
{
public:
    CButtonState(int32_t state = 0) : state(state) {}

    // The double-click bit is in neither mask, so it shows in neither the button state nor the
    // modifier state.
    int32_t getButtonState() const { return state & kButtonMask; }
    int32_t getModifierState() const { return state & kModifierMask; }
    // Exactly the left button of the five; modifiers do not count.
    bool isLeftButton() const { return getButtonState() == kLButton; }
    // An exact match, so left and right held together count as neither left nor right.
    bool isRightButton() const { return getButtonState() == kRButton; }
    bool isDoubleClick() const { return (state & kDoubleClick) != 0; }

    // Raw bits: `buttons & kLButton` is nonzero whenever left is down, even with other buttons
    // held.
    int32_t operator&(int32_t mask) const { return state & mask; }
    CButtonState& operator|=(int32_t bits)
    {
        state |= bits;
        return *this;
    }
    // Every bit is compared, the double-click bit included.
    bool operator==(const CButtonState& o) const { return state == o.state; }
    bool operator!=(const CButtonState& o) const { return state != o.state; }
    int32_t operator()() const { return state; }

    static constexpr int32_t kButtonMask = kLButton | kMButton | kRButton | kButton4 | kButton5;
    static constexpr int32_t kModifierMask = kShift | kControl | kAlt | kApple;

private:
    int32_t state;
};

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    // Tells the caller that the press was handled completely and that no moved or up events should
    // follow.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

} // namespace VSTGUI
