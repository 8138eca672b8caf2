// The top view of an editor: holds the other views, routes mouse, wheel and keys to
// them, redraws what has changed and lives in an X11 child window of the host's
// window, or offscreen.
#pragma once

#include "ccolor.h"
#include "cview.h"

#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class VSTGUIEditorInterface;
class X11Window;

class GetViewOptions
{
public:
    enum
    {
        kNone = 0,
        kMouseEnabled = 1 << 0,
        kDeep = 1 << 2, // views are not nested in this kit: every search is deep
        kIncludeInvisible = 1 << 3,
    };
    GetViewOptions(int32_t flags = kNone) : flags(flags) {}
    bool has(int32_t flag) const { return (flags & flag) != 0; }

private:
    int32_t flags;
};

class CFrame : public CView
{
public:
    // `parent` is the X11 id of the host's window, or null for a frame that draws
    // offscreen only. The editor is not owned. Made and released with the kit held
    // (see RunLoop); the frame takes it for both.
    CFrame(const CRect& size, void* parent, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    // False when the frame got no window in the parent it was given (no display, no
    // such window): such a frame draws nothing.
    bool isOpen() const;

    // Views added later lie above earlier ones. The frame takes over the caller's reference.
    bool addView(CView* view);
    // A view removed during its gesture is told (onMouseCancel) first.
    bool removeView(CView* view, bool withForget = true);
    bool removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(views.size()); }
    CView* getView(int32_t index) const;
    // The topmost view under the point; with kMouseEnabled only views that take the mouse.
    CView* getViewAt(const CPoint& where, const GetViewOptions& options = GetViewOptions()) const;

    // A press goes to the topmost view under the pointer that takes it; its moves and
    // its release go to the same view. A press on a view that wants the focus gives it
    // the focus; the X input focus stays with the host's window.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    // Keys that the host hands over (effEditKeyDown, IPlugView::onKeyDown), to the
    // focused view; -1 when nothing takes the key. The only way keys reach the frame.
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;

    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    CView* getMouseDownView() const { return mouseDownView; }

    // Redraws every dirty view and whatever was invalidated, with the kit held; it also
    // turns our own run loop for the frame's editor, which is how a VST 2.4 host's
    // effEditIdle drives that editor's timers and window events.
    void idle();
    // Draws the invalidated region now, with the kit held.
    void paintPending();
    void invalidRect(const CRect& rect);
    void invalid() override;
    void draw(CDrawContext* context) override;

    void setBackgroundColor(const CColor& color) { backgroundColor = color; }
    CColor getBackgroundColor() const { return backgroundColor; }

    // Passed on to the editor with the control's tag.
    void beginEdit(int32_t index);
    void endEdit(int32_t index);
    VSTGUIEditorInterface* getEditor() const { return editor; }

    // The picture of the frame as last drawn (ARGB32), for tests and pictures.
    cairo_surface_t* getOffscreenSurface() const { return backing; }
    // The X11 window id, or 0 for an offscreen frame.
    unsigned long getWindowId() const;

private:
    int32_t keyToFocus(VstKeyCode& keyCode, bool down);
    void drawRegion(const CRect& region);

    std::vector<CView*> views;
    VSTGUIEditorInterface* editor;
    CView* focusView = nullptr;
    CView* mouseDownView = nullptr;
    CColor backgroundColor = kBlackCColor;
    CRect pending;
    cairo_surface_t* backing = nullptr;
    std::unique_ptr<X11Window> window;
    bool wantedWindow = false;
};

} // namespace VSTGUI
