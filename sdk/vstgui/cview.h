// A rectangle of the frame that draws itself and may take mouse, wheel and keys.
#pragma once

#include "aeffect.h"
#include "cbuttonstate.h"
#include "cgeometry.h"
#include "vstguibase.h"

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;

class CView : public CBaseObject
{
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Draws the background bitmap over the view's rectangle and clears the dirty state.
    virtual void draw(CDrawContext* context);

    // `where` is in frame coordinates.
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseCancel();
    // True when the view took the event.
    virtual bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons);
    // 1 when the view took the key, -1 when not.
    virtual int32_t onKeyDown(VstKeyCode& keyCode);
    virtual int32_t onKeyUp(VstKeyCode& keyCode);

    virtual void setDirty(bool state = true) { dirty = state; }
    virtual bool isDirty() const { return dirty; }
    // Asks the frame to redraw the view's rectangle.
    virtual void invalid();

    const CRect& getViewSize() const { return size; }
    virtual void setViewSize(const CRect& newSize, bool invalidate = true);
    virtual bool hitTest(const CPoint& where, const CButtonState& buttons = CButtonState());

    virtual void setMouseEnabled(bool state = true) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    virtual void setVisible(bool state);
    bool isVisible() const { return visible; }
    virtual bool wantsFocus() const { return focusWanted; }
    void setWantsFocus(bool state) { focusWanted = state; }
    virtual void takeFocus() {}
    virtual void looseFocus() {}

    // The view holds one reference on each bitmap it is given.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background; }
    virtual void setDisabledBackground(CBitmap* background);
    CBitmap* getDisabledBackground() const { return disabledBackground; }
    // The disabled background while the mouse is disabled and one is set, else the background.
    CBitmap* getDrawBackground() const;

    CFrame* getFrame() const { return frame; }
    bool isAttached() const { return frame != nullptr; }
    // Called by the frame when the view is added to it and when it is taken out.
    virtual bool attached(CFrame* parent);
    virtual bool removed(CFrame* parent);

protected:
    CRect size;
    CFrame* frame = nullptr;
    CBitmap* background = nullptr;
    CBitmap* disabledBackground = nullptr;
    bool dirty = false;
    bool mouseEnabled = true;
    bool visible = true;
    bool focusWanted = false;
};

} // namespace VSTGUI
