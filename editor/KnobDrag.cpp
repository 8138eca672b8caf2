#include "KnobDrag.h"

using namespace VSTGUI;

namespace {

constexpr float kRangePixels = 400.f;

float rangeFor(const CKnob& knob, const CButtonState& buttons)
{
    float range = kRangePixels;
    if (buttons & CControl::kZoomModifier)
        range *= knob.getZoomFactor();
    return range;
}

} // namespace

namespace KnobDrag {

CMouseEventResult press(CKnob& knob, DragState& state, CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventHandled;
    knob.beginEdit();
    if (knob.checkDefaultValue(buttons))
    {
        knob.endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    state.firstPoint = where;
    state.lastPoint = where;
    state.entryValue = knob.getValue();
    state.oldButtons = buttons;
    state.range = rangeFor(knob, buttons);
    state.coef = (knob.getMax() - knob.getMin()) / state.range;
    return kMouseEventHandled;
}

CMouseEventResult move(CKnob& knob, float& value, DragState& state, int32_t editDepth,
                       const CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventHandled;
    if (editDepth == 0)
        return kMouseEventNotHandled;
    if (where == state.lastPoint)
        return kMouseEventHandled;
    state.lastPoint = where;
    const double diff = (state.firstPoint.y - where.y) + (where.x - state.firstPoint.x);
    if (buttons != state.oldButtons)
    {
        // Keep the value where the old rate put it; further movement uses the new rate.
        state.range = rangeFor(knob, buttons);
        const float c2 = (knob.getMax() - knob.getMin()) / state.range;
        state.entryValue += static_cast<float>(diff * static_cast<float>(state.coef - c2));
        state.coef = c2;
        state.oldButtons = buttons;
    }
    // Stored as it stands, not through setValue, then limited to the range.
    value = static_cast<float>(diff * state.coef + state.entryValue);
    knob.bounceValue();
    if (value != knob.getOldValue())
        knob.valueChanged();
    return kMouseEventHandled;
}

} // namespace KnobDrag
