#include "FvxCKnob.h"

#include "cbitmap.h"
#include "cdrawcontext.h"

using namespace VSTGUI;

FvxCKnob::FvxCKnob(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                   CBitmap* handle, const CPoint& offset, int32_t drawStyle)
    : CKnob(size, listener, tag, background, handle, offset, drawStyle)
{
    setInsetValue(6);
}

FvxCKnob::~FvxCKnob() = default;

void FvxCKnob::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, getViewSize(), offset, 1.f);
    drawHandle(context);
    setDirty(false);
}

void FvxCKnob::drawHandle(CDrawContext* context)
{
    CPoint where;
    valueToPoint(where);
    const CRect& vs = getViewSize();
    where.offset(vs.left, vs.top);
    const float v = getValue();
    // 0.45 compared as a double, 0.55 as a float: the single-precision 0.45 lies just
    // below and takes the zone colour, the single-precision 0.55 stays in the centre.
    const bool outside = static_cast<double>(v) < 0.45 || v > 0.55f;
    context->setFrameColor(outside ? kZoneColor : kCentreColor);
    context->setLineWidth(4);
    context->setLineStyle(CLineStyle(CLineStyle::kLineCapRound, CLineStyle::kLineJoinMiter));
    context->setDrawMode(kAntiAliasing);
    context->drawLine(where, CPoint(vs.left + vs.getWidth() / 2., vs.top + vs.getHeight() / 2.));
}

CMouseEventResult FvxCKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    return KnobDrag::press(*this, dragState, where, buttons);
}

CMouseEventResult FvxCKnob::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    return KnobDrag::move(*this, value, dragState, editDepth, where, buttons);
}

CMouseEventResult FvxCKnob::onMouseUp(CPoint&, const CButtonState&)
{
    if (editDepth > 0)
        endEdit();
    return kMouseEventHandled;
}

bool FvxCKnob::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    if (!getMouseEnabled())
        return false;
    float step = distance * getWheelInc() * 0.25f;
    if (buttons & kZoomModifier)
        step = (distance * 0.1f) * getWheelInc() * 0.25f;
    stepValue(step);
    return true;
}

void FvxCKnob::beginEdit()
{
    if (++editDepth == 1)
        CKnob::beginEdit();
}

void FvxCKnob::endEdit()
{
    // An end without a begin is ignored, so the count never goes below zero.
    if (editDepth > 0 && --editDepth == 0)
        CKnob::endEdit();
}
