#pragma once

#include "KnobDrag.h"
#include "cknob.h"

// The small film-strip knob: the kit's film-strip drawing, wheel and keys, with the
// main knob's linear drag and edit counting.
class RangedCKnob : public VSTGUI::CAnimKnob
{
public:
    RangedCKnob(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                int32_t subPixmaps, double heightOfOneImage, VSTGUI::CBitmap* background,
                const VSTGUI::CPoint& offset);
    ~RangedCKnob() override;

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    void beginEdit() override;
    void endEdit() override;

private:
    DragState dragState;
    int32_t editDepth = 0;
};
