/*
 * Implements the top view. It keeps a flat list of child views in drawing order, sends input to
 * them, and repaints one accumulated invalid rectangle into an ARGB32 cairo image surface, which
 * is then presented to the X11 window when one exists. For the pointer it tracks one
 * mouseDownView, which gets the moves, the release or the cancel of a gesture; keys go only to
 * focusView. Handlers loop over a copy of the list and check isChild again, because a view's
 * handler may add or remove views. Invalidation only widens `pending`; idle collects dirty views
 * into it, and paintPending draws it and then clears it.
 */
#include "cframe.h"

#include "cbitmap.h"
#include "cdrawcontext.h"
#include "runloop.h"
#include "vstguieditorinterface.h"
#include "x11window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace VSTGUI {

namespace {
// Keeps a view alive while one of its handlers runs: a handler may remove it.
struct ViewGuard
{
    explicit ViewGuard(CView* view) : view(view) { view->remember(); }
    ~ViewGuard() { view->forget(); }
    CView* view;
};

// Rounds up to whole pixels with a minimum of 1, so a zero or fractional size still gives a usable
// surface: 0 becomes 1, and 99.2 becomes 100.
int pixels(CCoord c)
{
    return std::max(1, static_cast<int>(std::ceil(c)));
}
} // namespace

CFrame::CFrame(const CRect& size, void* parent, VSTGUIEditorInterface* editor)
    : CView(size), editor(editor)
{
    // The frame is its own frame, so inherited CView code that looks up its frame finds this one.
    frame = this;
    backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(size.getWidth()),
                                         pixels(size.getHeight()));
    // The whole frame starts invalid, so the first paint covers everything.
    pending = CRect(0, 0, size.getWidth(), size.getHeight());
    KitLock hold;
    if (parent)
        window = X11Window::create(this, reinterpret_cast<unsigned long>(parent),
                                   pixels(size.getWidth()), pixels(size.getHeight()));
    // Records that a window was asked for, so isOpen can tell a failed window apart from an
    // offscreen frame.
    wantedWindow = parent != nullptr;
}

CFrame::~CFrame()
{
    KitLock hold;
    // Views are removed first, while the window and surface still exist, because removal can call
    // looseFocus and onMouseCancel on them.
    removeAll(true);
    window.reset();
    cairo_surface_destroy(backing);
    frame = nullptr;
}

bool CFrame::isOpen() const
{
    // True for an offscreen frame or when the window exists; false only when a parent was given
    // but no window was created.
    return !wantedWindow || window;
}

unsigned long CFrame::getWindowId() const
{
    return window ? window->id() : 0;
}

bool CFrame::addView(CView* view)
{
    // Rejects null, duplicates and views already attached, so a view appears in the list at most
    // once.
    if (!view || isChild(view) || view->isAttached())
        return false;
    views.push_back(view);
    view->attached(this);
    invalidRect(view->getViewSize());
    return true;
}

bool CFrame::removeView(CView* view, bool withForget)
{
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return false;
    // Focus and gesture are cleared before the erase, so neither member is left pointing at a
    // removed view.
    if (focusView == view)
        setFocusView(nullptr);
    if (mouseDownView == view)
    {
        // Its gesture is cut off: the view ends what the press began (an edit).
        mouseDownView = nullptr;
        view->onMouseCancel();
        // Drops the extra reference that onMouseDown took when the gesture began.
        view->forget();
    }
    // Invalidated before the erase, so the area the view covered gets repainted without it.
    invalidRect(view->getViewSize());
    views.erase(it);
    view->removed(this);
    // Passing withForget as false keeps the caller's reference alive, so the view can be added
    // again later.
    if (withForget)
        view->forget();
    return true;
}

bool CFrame::removeAll(bool withForget)
{
    // Iterates over a copy because removeView erases from `views`, and the handlers it calls could
    // also change the list.
    const std::vector<CView*> current = views;
    for (CView* view : current)
        removeView(view, withForget);
    return true;
}

bool CFrame::isChild(const CView* view) const
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

CView* CFrame::getView(int32_t index) const
{
    // Out-of-range indices, including negative ones, return null.
    if (index < 0 || index >= getNbViews())
        return nullptr;
    return views[static_cast<size_t>(index)];
}

CView* CFrame::getViewAt(const CPoint& where, const GetViewOptions& options) const
{
    // Views are not nested in this kit, so a deep search looks at the same views.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
    {
        CView* view = *it;
        // Invisible views are skipped unless kIncludeInvisible is set; views that do not take the
        // mouse are skipped only when kMouseEnabled is asked for.
        if (!view->isVisible() && !options.has(GetViewOptions::kIncludeInvisible))
            continue;
        if (options.has(GetViewOptions::kMouseEnabled) && !view->getMouseEnabled())
            continue;
        if (view->getViewSize().pointInside(where))
            return view;
    }
    return nullptr;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (mouseDownView)
    {
        // Another button during a gesture belongs to the same gesture.
        ViewGuard guard(mouseDownView);
        CView* view = mouseDownView;
        const CMouseEventResult result = view->onMouseDown(where, buttons);
        // A view that wants no further events ends the gesture here, unless its own handler has
        // already replaced or cleared mouseDownView.
        if (result == kMouseDownEventHandledButDontNeedMovedOrUpEvents && mouseDownView == view)
        {
            mouseDownView = nullptr;
            view->forget();
        }
        return result;
    }
    // Iterates over a copy because handlers may change the list; the isChild check below skips
    // views that were removed in the meantime.
    const std::vector<CView*> current = views;
    for (auto it = current.rbegin(); it != current.rend(); ++it)
    {
        CView* view = *it;
        if (!isChild(view) || !view->isVisible() || !view->getMouseEnabled() ||
            !view->hitTest(where, buttons))
            continue;
        ViewGuard guard(view);
        // Focus moves before the press is handled, even if the view then declines the press.
        if (view->wantsFocus())
            setFocusView(view);
        const CMouseEventResult result = view->onMouseDown(where, buttons);
        // A declined press falls through to the next view underneath.
        if (result == kMouseEventNotHandled || result == kMouseEventNotImplemented)
            continue;
        // Only a plain kMouseEventHandled starts a gesture, and only if the view is still a child
        // after its handler ran. The extra reference keeps the view alive until onMouseUp or
        // onMouseCancel releases it. A view that returns
        // kMouseDownEventHandledButDontNeedMovedOrUpEvents gets no moves and no release.
        if (result == kMouseEventHandled && isChild(view))
        {
            view->remember();
            mouseDownView = view;
        }
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    ViewGuard guard(mouseDownView);
    return mouseDownView->onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CView* view = mouseDownView;
    // Cleared before the handler runs, so a removeView called from inside onMouseUp does not
    // cancel or forget the view a second time.
    mouseDownView = nullptr;
    const CMouseEventResult result = view->onMouseUp(where, buttons);
    // Releases the gesture reference taken in onMouseDown.
    view->forget();
    return result;
}

CMouseEventResult CFrame::onMouseCancel()
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CView* view = mouseDownView;
    mouseDownView = nullptr;
    const CMouseEventResult result = view->onMouseCancel();
    view->forget();
    return result;
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    // Walks from the topmost view down; the first view whose onWheel returns true takes the wheel.
    // getMouseEnabled is not checked here, so each view decides for itself.
    const std::vector<CView*> current = views;
    for (auto it = current.rbegin(); it != current.rend(); ++it)
    {
        CView* view = *it;
        if (!isChild(view) || !view->isVisible() || !view->hitTest(where, buttons))
            continue;
        ViewGuard guard(view);
        if (view->onWheel(where, distance, buttons))
            return true;
    }
    return false;
}

int32_t CFrame::onKeyDown(VstKeyCode& keyCode)
{
    KitLock hold;
    return keyToFocus(keyCode, true);
}

int32_t CFrame::onKeyUp(VstKeyCode& keyCode)
{
    KitLock hold;
    return keyToFocus(keyCode, false);
}

int32_t CFrame::keyToFocus(VstKeyCode& keyCode, bool down)
{
    // Returns -1, meaning not taken, when no view has the focus.
    if (!focusView)
        return -1;
    ViewGuard guard(focusView);
    return down ? focusView->onKeyDown(keyCode) : focusView->onKeyUp(keyCode);
}

void CFrame::setFocusView(CView* view)
{
    // Does nothing when the view is unchanged or is not a child; passing null clears the focus.
    if (view == focusView || (view && !isChild(view)))
        return;
    CView* old = focusView;
    // focusView is updated before the callbacks, so looseFocus and takeFocus already see the new
    // state.
    focusView = view;
    if (old)
        old->looseFocus();
    if (focusView)
        focusView->takeFocus();
}

void CFrame::beginEdit(int32_t index)
{
    // Without an editor, edit calls are dropped.
    if (editor)
        editor->beginEdit(index);
}

void CFrame::endEdit(int32_t index)
{
    if (editor)
        editor->endEdit(index);
}

void CFrame::invalidRect(const CRect& rect)
{
    CRect r(rect);
    // Clipped to the frame's bounds so that pending never reaches beyond the surface. Example: in
    // a 200x100 frame, (150,80,260,130) becomes (150,80,200,100).
    r.bound(CRect(0, 0, size.getWidth(), size.getHeight()));
    // unite keeps a single bounding rectangle, so two small, separate invalid areas also
    // invalidate everything between them.
    pending.unite(r);
}

void CFrame::invalid()
{
    invalidRect(CRect(0, 0, size.getWidth(), size.getHeight()));
}

void CFrame::idle()
{
    KitLock hold;
    // The run loop turns before painting, so changes made by timer and event handlers appear in
    // this paint.
    RunLoop::get().pump(editor);
    // This is the frame's own dirty flag; a dirty frame repaints in full.
    if (CView::isDirty())
    {
        CView::setDirty(false);
        invalid();
    }
    for (CView* view : views)
        if (view->isVisible() && view->isDirty())
            invalidRect(view->getViewSize());
    paintPending();
}

void CFrame::paintPending()
{
    KitLock hold;
    if (pending.isEmpty())
        return;
    // Copied and cleared before drawing, so invalidations raised during drawing collect for the
    // next paint instead of being wiped.
    const CRect region = pending;
    pending = CRect();
    drawRegion(region);
}

void CFrame::draw(CDrawContext* context)
{
    const CRect all(0, 0, size.getWidth(), size.getHeight());
    context->setFillColor(backgroundColor);
    // The background colour fills the frame before the bitmap is drawn, so any area the bitmap
    // leaves uncovered shows that colour.
    context->drawRect(all, kDrawFilled);
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, all);
}

void CFrame::drawRegion(const CRect& region)
{
    // Each paint creates and destroys its own cairo context on the persistent surface; the clip
    // leaves pixels outside the region untouched.
    cairo_t* cr = cairo_create(backing);
    cairo_rectangle(cr, region.left, region.top, region.getWidth(), region.getHeight());
    cairo_clip(cr);
    {
        // The scope closes before the views draw, so this context's destructor restores the cairo
        // state first.
        CDrawContext context(cr);
        draw(&context);
    }
    const std::vector<CView*> current = views;
    for (CView* view : current)
    {
        // Views draw in list order, so later views paint over earlier ones; views that do not
        // overlap the region are skipped.
        if (!isChild(view) || !view->isVisible() || !view->getViewSize().rectOverlap(region))
            continue;
        const CRect& vs = view->getViewSize();
        // The save and restore pair drops each view's clip, so the next view is clipped only to
        // the region and to its own rectangle.
        cairo_save(cr);
        cairo_rectangle(cr, vs.left, vs.top, vs.getWidth(), vs.getHeight());
        cairo_clip(cr);
        {
            CDrawContext context(cr);
            view->draw(&context);
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // Flushing brings the surface's pixels up to date before they are presented or read through
    // getOffscreenSurface.
    cairo_surface_flush(backing);
    // An offscreen frame stops here; its picture stays in the surface.
    if (window)
        window->present(backing, region);
}

} // namespace VSTGUI
