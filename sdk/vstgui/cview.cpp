/*
 * Gives every view its default behaviour: it declines every mouse, wheel and key event, paints its
 * background bitmap when drawn, and asks its frame to redraw its rectangle. Background bitmaps are
 * reference-counted through replaceBitmap, and the destructor releases both. A view belongs to at
 * most one frame between attached and removed.
 */
#include "cview.h"

#include "cbitmap.h"
#include "cframe.h"

namespace VSTGUI {

namespace {
// Remembering the new bitmap before forgetting the old keeps it alive when the same bitmap is set
// again.
void replaceBitmap(CBitmap*& slot, CBitmap* bitmap)
{
    if (bitmap)
        bitmap->remember();
    if (slot)
        slot->forget();
    slot = bitmap;
}
} // namespace

CView::CView(const CRect& size) : size(size)
{
}

CView::~CView()
{
    replaceBitmap(background, nullptr);
    replaceBitmap(disabledBackground, nullptr);
}

void CView::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, size);
    setDirty(false);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseCancel()
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, const float&, const CButtonState&)
{
    return false;
}

int32_t CView::onKeyDown(VstKeyCode&)
{
    return -1;
}

int32_t CView::onKeyUp(VstKeyCode&)
{
    return -1;
}

void CView::invalid()
{
    setDirty(false);
    if (frame && visible)
        frame->invalidRect(size);
}

void CView::setViewSize(const CRect& newSize, bool invalidate)
{
    // Invalidating before and after the change redraws both the old and the new rectangle.
    if (invalidate)
        invalid();
    size = newSize;
    if (invalidate)
        invalid();
}

bool CView::hitTest(const CPoint& where, const CButtonState&)
{
    return size.pointInside(where);
}

void CView::setVisible(bool state)
{
    if (visible == state)
        return;
    // invalid() does nothing while hidden, so hiding invalidates before the change and showing
    // after it.
    if (!state)
        invalid();
    visible = state;
    if (state)
        invalid();
}

void CView::setBackground(CBitmap* bitmap)
{
    replaceBitmap(background, bitmap);
    setDirty(true);
}

void CView::setDisabledBackground(CBitmap* bitmap)
{
    replaceBitmap(disabledBackground, bitmap);
    setDirty(true);
}

CBitmap* CView::getDrawBackground() const
{
    if (!mouseEnabled && disabledBackground)
        return disabledBackground;
    return background;
}

bool CView::attached(CFrame* parent)
{
    // A second attach while attached returns false; removed likewise returns false when detached.
    if (frame)
        return false;
    frame = parent;
    return true;
}

bool CView::removed(CFrame*)
{
    if (!frame)
        return false;
    frame = nullptr;
    return true;
}

} // namespace VSTGUI
