/*
 * Implements the knob controls. CKnob maps its value linearly onto an arc that starts at
 * startAngle and spans rangeAngle radians, and draws a line from that arc point to the centre over
 * an optional background bitmap. CAnimKnob instead shows one frame of a vertically stacked bitmap
 * strip. The wheel and the arrow keys both go through stepValue, which reports a change inside
 * beginEdit and endEdit. Both draw methods clear the dirty flag once they have drawn.
 */
#include "cknob.h"

#include "cbitmap.h"
#include "cdrawcontext.h"

#include <cmath>

namespace VSTGUI {

namespace {
constexpr float kPi = 3.1415925f;
}

CKnob::CKnob(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
             CBitmap* handle, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), handleBitmap(handle),
      startAngle(3.f * kPi / 4.f), rangeAngle(3.f * kPi / 2.f)
{
    focusWanted = true;
    if (handleBitmap)
    {
        // Holds a reference to the handle bitmap, which the destructor releases.
        handleBitmap->remember();
        // Example: a 10-pixel-wide handle gives inset 7.5, pulling the handle point 7.5 pixels in
        // from the edge.
        inset = handleBitmap->getWidth() / 2. + 2.5;
    }
    else
        inset = 3;
}

CKnob::~CKnob()
{
    if (handleBitmap)
        handleBitmap->forget();
}

void CKnob::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, size, offset);
    drawHandle(context);
    // Clearing the flag after drawing stops CFrame::idle from invalidating the knob again.
    setDirty(false);
}

void CKnob::drawHandle(CDrawContext* context)
{
    CPoint where;
    // valueToPoint works in the knob's own coordinates, so the point is shifted by the view's
    // top-left corner before drawing.
    valueToPoint(where);
    where.offset(size.left, size.top);
    context->setFrameColor(colorHandle);
    context->setLineWidth(1);
    context->setLineStyle(CLineStyle(CLineStyle::kLineCapRound));
    context->setDrawMode(kAntiAliasing);
    context->drawLine(where, size.getCenter());
}

bool CKnob::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    if (!getMouseEnabled())
        return false;
    // Example: with a wheel increment of 0.1 and distance 1, the step is 0.1, or 0.01 with the
    // zoom modifier.
    stepValue((buttons & kZoomModifier) ? 0.1f * distance * getWheelInc()
                                        : distance * getWheelInc());
    return true;
}

void CKnob::stepValue(float step)
{
    setValueNormalized(getValueNormalized() + step);
    // The dirty flag serves as the sign that the value changed; without it, no redraw or edit is
    // reported.
    if (isDirty())
    {
        invalid();
        // The edit brackets valueChanged, so each step reaches the editor as one complete edit.
        beginEdit();
        valueChanged();
        endEdit();
    }
}

int32_t CKnob::onKeyDown(VstKeyCode& keyCode)
{
    switch (keyCode.virt)
    {
    case VKEY_UP:
    case VKEY_RIGHT:
    case VKEY_DOWN:
    case VKEY_LEFT:
    {
        // Down and left lower the value; up and right raise it.
        const float distance = (keyCode.virt == VKEY_DOWN || keyCode.virt == VKEY_LEFT) ? -1.f : 1.f;
        stepValue((keyCode.modifier & MODIFIER_SHIFT) ? 0.1f * distance * getWheelInc()
                                                      : distance * getWheelInc());
        return 1;
    }
    default:
        // -1 leaves the key untaken, which CFrame passes back to the host.
        return -1;
    }
}

void CKnob::valueToPoint(CPoint& point) const
{
    // Maps the value linearly from [min, max] onto the arc. Example: min 0, max 1, value 0.5 gives
    // alpha = 3π/4 + 3π/4 = 3π/2, pointing straight up.
    const float alpha = startAngle + (value - getMin()) * rangeAngle / (getMax() - getMin());
    const CCoord cx = size.getWidth() / 2.;
    const CCoord cy = size.getHeight() / 2.;
    // The radius shrinks by inset on each axis separately, so a knob that is not square traces an
    // ellipse; the 0.5 shifts the point by half a pixel.
    point.x = cx + 0.5 + std::cos(alpha) * (cx - inset);
    point.y = cy + 0.5 + std::sin(alpha) * (cy - inset);
}

CAnimKnob::CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag,
                     int32_t subPixmaps, CCoord heightOfOneImage, CBitmap* background,
                     const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset)
{
    setNumSubPixmaps(subPixmaps);
    setHeightOfOneImage(heightOfOneImage);
    // A film-strip knob's inset is set to 0 instead of the 3 that CKnob sets when there is no
    // handle bitmap.
    inset = 0;
}

CAnimKnob::~CAnimKnob() = default;

bool CAnimKnob::sizeToFit()
{
    if (!getDrawBackground())
        return false;
    CRect vs(size);
    vs.setWidth(getDrawBackground()->getWidth());
    vs.setHeight(getHeightOfOneImage());
    setViewSize(vs);
    return true;
}

void CAnimKnob::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
    {
        CPoint where(0, 0);
        // Heights and offsets beyond 32 bits cannot be whole frame numbers: show frame 0.
        constexpr double kLimit = 2147483648.;
        // Negative values, frames shorter than one pixel and oversized heights keep frame 0.
        if (value >= 0.f && heightOfOneImage >= 1. && heightOfOneImage < kLimit)
        {
            const auto frameHeight = static_cast<int32_t>(heightOfOneImage);
            // The offset for value 1 is the top of the last frame: 5 frames of 20 pixels give a
            // strip of 80.
            const CCoord strip = heightOfOneImage * (getNumSubPixmaps() - 1);
            const double y = std::floor(double(value) * strip);
            // Guards the int32_t cast below against values it cannot hold.
            if (y > -kLimit && y < kLimit)
            {
                // Rounds down to the top of a frame: value 0.6 with the strip above gives y = 48,
                // and 48 − 48 % 20 = 40, the third frame.
                const auto whole = static_cast<int32_t>(y);
                where.y = whole - whole % frameHeight;
            }
        }
        bitmap->draw(context, size, where);
    }
    setDirty(false);
}

} // namespace VSTGUI
