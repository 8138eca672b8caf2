#pragma once

#include "KnobDrag.h"
#include "cknob.h"

// The main knob: a thick line from the rim to the centre, coloured by whether the
// value lies in the centre zone, with the linear drag of KnobDrag.
class FvxCKnob : public KnobDrag<VSTGUI::CKnob>
{
public:
    // The knob draws its line whatever the draw style says; the handle bitmap is only
    // held, as the kit's knob holds it.
    FvxCKnob(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
             VSTGUI::CBitmap* background, VSTGUI::CBitmap* handle, const VSTGUI::CPoint& offset,
             int32_t drawStyle);
    ~FvxCKnob() override;

    void draw(VSTGUI::CDrawContext* context) override;
    // A quarter of the kit's step.
    bool onWheel(const VSTGUI::CPoint& where, const float& distance,
                 const VSTGUI::CButtonState& buttons) override;
    void drawHandle(VSTGUI::CDrawContext* context) override;

    // The handle colours outside and inside the centre zone.
    static constexpr VSTGUI::CColor kZoneColor{40, 131, 255, 255};
    static constexpr VSTGUI::CColor kCentreColor{138, 165, 185, 255};
};
