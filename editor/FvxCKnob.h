#pragma once

#include "KnobDrag.h"
#include "cknob.h"

// The main knob: a thick line from the rim to the centre, coloured by whether the
// value lies in the centre zone, with the linear drag of KnobDrag. Every left-button
// gesture is one edit for the host, however many edits nest inside it.
class FvxCKnob : public VSTGUI::CKnob
{
public:
    FvxCKnob(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
             VSTGUI::CBitmap* background, VSTGUI::CBitmap* handle, const VSTGUI::CPoint& offset,
             int32_t drawStyle);
    ~FvxCKnob() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    // A quarter of the kit's step.
    bool onWheel(const VSTGUI::CPoint& where, const float& distance,
                 const VSTGUI::CButtonState& buttons) override;
    // Only the outermost pair reaches the kit (listener, frame, host).
    void beginEdit() override;
    void endEdit() override;
    void drawHandle(VSTGUI::CDrawContext* context) override;

    // The handle colours outside and inside the centre zone.
    static constexpr VSTGUI::CColor kZoneColor{40, 131, 255, 255};
    static constexpr VSTGUI::CColor kCentreColor{138, 165, 185, 255};

private:
    DragState dragState;
    int32_t editDepth = 0;
};
