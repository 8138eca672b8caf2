/*
 * Two bitmap buttons built on CControl. A kick button opens an edit on mouse down, follows the
 * pointer in and out to switch between maximum and minimum, and reports and closes the edit on
 * release; Return down and up do the same. An on-off button toggles inside one complete edit on
 * each left click or Return. Both draw by choosing a vertical offset into their background bitmap
 * and then clearing their dirty state.
 */
#include "cbuttons.h"

#include "cbitmap.h"

namespace VSTGUI {

CKickButton::CKickButton(const CRect& size, IControlListener* listener, int32_t tag,
                         CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), heightOfOneImage(heightOfOneImage)
{
    focusWanted = true;
}

CKickButton::~CKickButton() = default;

void CKickButton::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
    {
        CPoint where(offset.x, offset.y);
        // With heightOfOneImage 20 and offset (0, 0), the pressed state draws from y 20 of the
        // bitmap.
        if (value == getMax())
            where.y += heightOfOneImage;
        bitmap->draw(context, size, where);
    }
    // Records the drawn value, so isDirty stays false until the value changes again.
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // The edit opens before onMouseMoved sets the first value, so that value belongs to the edit.
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (buttons & kLButton)
    {
        // Dragging off the button drops it to the minimum, so releasing there reports only the
        // minimum.
        value = size.pointInside(where) ? getMax() : getMin();
        // Repaints only when the value differs from the one last drawn, i.e. on crossing the
        // button's edge.
        if (isDirty())
            invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    // A release inside reports the maximum and then the minimum; a release outside reports the
    // minimum alone, and both end the edit.
    if (value > getMin())
        valueChanged();
    value = getMin();
    valueChanged();
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseCancel()
{
    // Ends the press's edit without the report of 1 that a release on the button makes.
    value = getMin();
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

int32_t CKickButton::onKeyDown(VstKeyCode& keyCode)
{
    if (keyCode.modifier == 0 && keyCode.virt == VKEY_RETURN)
    {
        // The guard keeps repeated key-downs from opening a second edit.
        if (value != getMax())
        {
            beginEdit();
            value = getMax();
            invalid();
            valueChanged();
        }
        return 1;
    }
    return -1;
}

int32_t CKickButton::onKeyUp(VstKeyCode& keyCode)
{
    if (keyCode.modifier == 0 && keyCode.virt == VKEY_RETURN)
    {
        // A key-up with no matching key-down finds the value at minimum and neither reports nor
        // ends an edit.
        if (value != getMin())
        {
            value = getMin();
            invalid();
            valueChanged();
            endEdit();
        }
        return 1;
    }
    return -1;
}

COnOffButton::COnOffButton(const CRect& size, IControlListener* listener, int32_t tag,
                           CBitmap* background)
    : CControl(size, listener, tag, background)
{
    focusWanted = true;
}

COnOffButton::~COnOffButton() = default;

void COnOffButton::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
    {
        // For a 40-high bitmap, the maximum draws from y 20, the lower half.
        const CCoord off = value == getMax() ? bitmap->getHeight() / 2. : 0.;
        bitmap->draw(context, size, CPoint(0, off));
    }
    setDirty(false);
}

void COnOffButton::toggle()
{
    beginEdit();
    // Any value other than the maximum becomes the maximum, e.g. 0.5 becomes max.
    value = (value == getMax()) ? getMin() : getMax();
    invalid();
    valueChanged();
    endEdit();
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    toggle();
    // The whole toggle happens on the down, so no moved or up events are requested.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t COnOffButton::onKeyDown(VstKeyCode& keyCode)
{
    if (keyCode.modifier == 0 && keyCode.virt == VKEY_RETURN)
    {
        toggle();
        return 1;
    }
    return -1;
}

} // namespace VSTGUI
