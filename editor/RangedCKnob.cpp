/*
 * Forwards every constructor argument to KnobDrag over CAnimKnob; the class adds no state of its
 * own, so its destructor is the default.
 */
#include "RangedCKnob.h"

using namespace VSTGUI;

RangedCKnob::RangedCKnob(const CRect& size, IControlListener* listener, int32_t tag,
                         int32_t subPixmaps, double heightOfOneImage, CBitmap* background,
                         const CPoint& offset)
    : KnobDrag<CAnimKnob>(size, listener, tag, subPixmaps, heightOfOneImage, background, offset)
{
}

RangedCKnob::~RangedCKnob() = default;
