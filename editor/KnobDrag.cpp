/*
 * Both knob types share one body for the drag and edit counting, instantiated explicitly at the
 * end.
 */
#include "KnobDrag.h"

using namespace VSTGUI;

namespace {

constexpr float kRangePixels = 400.f;

float rangeFor(const CKnob& knob, const CButtonState& buttons)
{
    float range = kRangePixels;
    // A zoom factor of 10 stretches the range over 4000 pixels, for finer control.
    if (buttons & CControl::kZoomModifier)
        range *= knob.getZoomFactor();
    return range;
}

} // namespace

template <class KnobBase>
CMouseEventResult KnobDrag<KnobBase>::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Other buttons are consumed without starting an edit.
    if (!buttons.isLeftButton())
        return kMouseEventHandled;
    // The edit begins before the default-value check, so that change also falls inside one edit,
    // closed at once; that press then asks for no drag events.
    beginEdit();
    if (this->checkDefaultValue(buttons))
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    dragState.firstPoint = where;
    dragState.lastPoint = where;
    dragState.entryValue = this->getValue();
    dragState.oldButtons = buttons;
    dragState.range = rangeFor(*this, buttons);
    // For a range of 0 to 1 this gives 0.0025 per pixel.
    dragState.coef = (this->getMax() - this->getMin()) / dragState.range;
    return kMouseEventHandled;
}

template <class KnobBase>
CMouseEventResult KnobDrag<KnobBase>::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventHandled;
    // No edit is open after a cancel or a default-value click, so moves are refused.
    if (editDepth == 0)
        return kMouseEventNotHandled;
    if (where == dragState.lastPoint)
        return kMouseEventHandled;
    DragState& state = dragState;
    state.lastPoint = where;
    // Moving 10 pixels up and 20 right gives 30, about +0.075 at the plain rate.
    const double diff = (state.firstPoint.y - where.y) + (where.x - state.firstPoint.x);
    if (buttons != state.oldButtons)
    {
        // Keep the value where the old rate put it; further movement uses the new rate.
        state.range = rangeFor(*this, buttons);
        const float c2 = (this->getMax() - this->getMin()) / state.range;
        // With diff 100 and the rate dropping from 0.0025 to 0.00025, entryValue rises by 0.225,
        // so the value stays at the same place.
        state.entryValue += static_cast<float>(diff * static_cast<float>(state.coef - c2));
        state.coef = c2;
        state.oldButtons = buttons;
    }
    // Stored as it stands, not through setValue, then limited to the range.
    this->value = static_cast<float>(diff * state.coef + state.entryValue);
    this->bounceValue();
    if (this->value != this->getOldValue())
        this->valueChanged();
    return kMouseEventHandled;
}

template <class KnobBase>
CMouseEventResult KnobDrag<KnobBase>::onMouseUp(CPoint&, const CButtonState&)
{
    if (editDepth > 0)
        endEdit();
    return kMouseEventHandled;
}

template <class KnobBase>
CMouseEventResult KnobDrag<KnobBase>::onMouseCancel()
{
    if (editDepth > 0)
    {
        // Forces the count to one so a single endEdit reaches the kit, however deeply edits
        // nested.
        editDepth = 1;
        endEdit();
    }
    return kMouseEventHandled;
}

template <class KnobBase>
void KnobDrag<KnobBase>::beginEdit()
{
    if (++editDepth == 1)
        KnobBase::beginEdit();
}

template <class KnobBase>
void KnobDrag<KnobBase>::endEdit()
{
    // An end without a begin is ignored, so the count never goes below zero.
    if (editDepth > 0 && --editDepth == 0)
        KnobBase::endEdit();
}

// Needed because the template bodies live only in this file.
template class KnobDrag<CKnob>;
template class KnobDrag<CAnimKnob>;
