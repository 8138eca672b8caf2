// The linear drag that both knobs use in place of the kit's own mouse handling:
// 400 pixels cover the whole range (times the zoom factor while the zoom modifier is
// held), upward and rightward movement raise the value, and a left click with the
// default-value modifier sets the default value.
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

namespace KnobDrag {

// The press: begins the knob's edit (through its own beginEdit) and sets up the drag,
// or performs the default-value click inside that edit.
VSTGUI::CMouseEventResult press(VSTGUI::CKnob& knob, DragState& state, VSTGUI::CPoint& where,
                                const VSTGUI::CButtonState& buttons);

// A move: `value` is the knob's own value field, which takes the dragged value as it
// stands; the knob then bounces it into its range and reports it when it differs
// from the value last drawn.
VSTGUI::CMouseEventResult move(VSTGUI::CKnob& knob, float& value, DragState& state,
                               int32_t editDepth, const VSTGUI::CPoint& where,
                               const VSTGUI::CButtonState& buttons);

} // namespace KnobDrag
