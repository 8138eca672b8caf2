#pragma once

#include "KnobDrag.h"
#include "cknob.h"

// The small film-strip knob: the kit's film-strip drawing, wheel and keys, with the
// main knob's linear drag and edit counting.
class RangedCKnob : public KnobDrag<VSTGUI::CAnimKnob>
{
public:
    RangedCKnob(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                int32_t subPixmaps, double heightOfOneImage, VSTGUI::CBitmap* background,
                const VSTGUI::CPoint& offset);
    ~RangedCKnob() override;
};
