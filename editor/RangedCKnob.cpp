#include "RangedCKnob.h"

using namespace VSTGUI;

RangedCKnob::RangedCKnob(const CRect& size, IControlListener* listener, int32_t tag,
                         int32_t subPixmaps, double heightOfOneImage, CBitmap* background,
                         const CPoint& offset)
    : CAnimKnob(size, listener, tag, subPixmaps, heightOfOneImage, background, offset)
{
}

RangedCKnob::~RangedCKnob() = default;

CMouseEventResult RangedCKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    return KnobDrag::press(*this, dragState, where, buttons);
}

CMouseEventResult RangedCKnob::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    return KnobDrag::move(*this, value, dragState, editDepth, where, buttons);
}

CMouseEventResult RangedCKnob::onMouseUp(CPoint&, const CButtonState&)
{
    if (editDepth > 0)
        endEdit();
    return kMouseEventHandled;
}

void RangedCKnob::beginEdit()
{
    if (++editDepth == 1)
        CAnimKnob::beginEdit();
}

void RangedCKnob::endEdit()
{
    // An end without a begin is ignored, so the count never goes below zero.
    if (editDepth > 0 && --editDepth == 0)
        CAnimKnob::endEdit();
}
