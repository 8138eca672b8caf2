/*
 * Holds a control's value in [vmin, vmax] through its setters and maps normalized values onto that
 * range. It passes edit gestures to the listener and then to the frame by tag. It tracks dirtiness
 * by comparing the value with oldValue, the value last drawn.
 */
#include "ccontrol.h"

#include "cframe.h"

namespace VSTGUI {

CControl::CControl(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    if (background)
        setBackground(background);
    focusWanted = false;
}

CControl::~CControl() = default;

void CControl::setValue(float val)
{
    // With min 0 and max 10, setting 12 stores 10.
    if (val < getMin())
        val = getMin();
    else if (val > getMax())
        val = getMax();
    value = val;
}

void CControl::setValueNormalized(float val)
{
    if (val > 1.f)
        val = 1.f;
    else if (val < 0.f)
        val = 0.f;
    // With min 20 and max 220, normalized 0.25 gives 20 + 200 × 0.25 = 70.
    setValue(getRange() * val + getMin());
}

float CControl::getValueNormalized() const
{
    const float range = getRange();
    // A zero range answers 0 instead of dividing by zero.
    if (range == 0.f)
        return 0.f;
    return (value - getMin()) / range;
}

void CControl::valueChanged()
{
    if (listener)
        listener->valueChanged(this);
}

void CControl::beginEdit()
{
    // The listener hears first, then the frame, with the control's tag.
    if (listener)
        listener->controlBeginEdit(this);
    if (CFrame* f = getFrame())
        f->beginEdit(tag);
}

void CControl::endEdit()
{
    if (listener)
        listener->controlEndEdit(this);
    if (CFrame* f = getFrame())
        f->endEdit(tag);
}

void CControl::bounceValue()
{
    if (value > getMax())
        value = getMax();
    else if (value < getMin())
        value = getMin();
}

bool CControl::checkDefaultValue(CButtonState button)
{
    // Control with Shift added fails the exact match, and it answers true even when the value is
    // already the default.
    if (button.isLeftButton() && button.getModifierState() == kDefaultValueModifier)
    {
        const float def = getDefaultValue();
        if (def != getValue())
        {
            beginEdit();
            setValue(def);
            valueChanged();
            endEdit();
        }
        return true;
    }
    return false;
}

bool CControl::isDirty() const
{
    return oldValue != value || CView::isDirty();
}

void CControl::setDirty(bool state)
{
    CView::setDirty(state);
    // Setting dirty picks an oldValue unequal to the value (0 when the value is -1, else -1), so
    // isDirty turns true.
    if (state)
        oldValue = value != -1.f ? -1.f : 0.f;
    else
        oldValue = value;
}

} // namespace VSTGUI
