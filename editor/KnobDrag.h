// The linear drag that both knobs use in place of the kit's own mouse handling:
// 400 pixels cover the whole range (times the zoom factor while the zoom modifier is
// held), upward and rightward movement raise the value, and a left click with the
// default-value modifier sets the default value. Every left-button gesture is one
// edit for the host, however many edits nest inside it.
#pragma once

#include "cknob.h"

struct DragState
{
    VSTGUI::CPoint firstPoint;
    VSTGUI::CPoint lastPoint;
    float entryValue = 0.f; // the value for the pointer resting at firstPoint
    float range = 0.f;      // pixels for the whole range
    float coef = 0.f;       // value change per pixel
    VSTGUI::CButtonState oldButtons;
};

// A knob of the kit (`CKnob` or `CAnimKnob`) with that drag and edit counting.
template <class KnobBase>
class KnobDrag : public KnobBase
{
public:
    using KnobBase::KnobBase;

    // Begins the knob's edit and sets up the drag, or performs the default-value
    // click inside that edit.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    // Ends the edit that the press began, if it began one.
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
    // The value follows the pointer; it is reported when it differs from the value
    // last drawn.
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
    // A gesture cut off (the editor closed, the window hidden mid-drag) ends the edit
    // that its press began, once; the value stays where the drag left it.
    VSTGUI::CMouseEventResult onMouseCancel() override;
    // Only the outermost pair reaches the kit (listener, frame, host).
    void beginEdit() override;
    void endEdit() override;

private:
    DragState dragState;
    int32_t editDepth = 0;
};

extern template class KnobDrag<VSTGUI::CKnob>;
extern template class KnobDrag<VSTGUI::CAnimKnob>;
