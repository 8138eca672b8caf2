// Two buttons: a kick button that reports a press, and an on-off switch.
#pragma once

#include "ccontrol.h"

namespace VSTGUI {

// Shows the lower of two stacked pictures while pressed. Released with the pointer on
// it, it reports its maximum and then its minimum; the Return key does the same.
class CKickButton : public CControl
{
public:
    CKickButton(const CRect& size, IControlListener* listener, int32_t tag,
                CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    ~CKickButton() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;

private:
    CPoint offset;
    CCoord heightOfOneImage;
};

// Shows the lower half of its bitmap at its maximum, the upper half otherwise; a left
// click toggles it inside one edit.
class COnOffButton : public CControl
{
public:
    COnOffButton(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background);
    ~COnOffButton() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;

private:
    void toggle();
};

} // namespace VSTGUI
