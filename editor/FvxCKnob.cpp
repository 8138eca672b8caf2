/*
 * Draws the main knob and scales its wheel steps, while mouse dragging comes from KnobDrag. draw
 * puts the background bitmap at the knob's offset, then drawHandle adds a four-pixel round-capped
 * line from the point valueToPoint gives to the view's centre, coloured by the value's zone.
 */
#include "FvxCKnob.h"

#include "cbitmap.h"
#include "cdrawcontext.h"

using namespace VSTGUI;

FvxCKnob::FvxCKnob(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                   CBitmap* handle, const CPoint& offset, int32_t /*drawStyle*/)
    : KnobDrag<CKnob>(size, listener, tag, background, handle, offset)
{
    // valueToPoint places the handle's outer end this many pixels in from the rim.
    setInsetValue(6);
}

FvxCKnob::~FvxCKnob() = default;

void FvxCKnob::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, getViewSize(), offset, 1.f);
    drawHandle(context);
    // Marks the view as drawn, so it is not redrawn until something dirties it again.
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

bool FvxCKnob::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    if (!getMouseEnabled())
        return false;
    // With distance 1 and a wheel increment of 0.1, the step is 0.025; with the zoom modifier it
    // is 0.0025.
    float step = distance * getWheelInc() * 0.25f;
    if (buttons & kZoomModifier)
        step = (distance * 0.1f) * getWheelInc() * 0.25f;
    stepValue(step);
    return true;
}
