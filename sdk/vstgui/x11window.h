// The frame's X11 child window: turns X events into the frame's mouse, wheel and key
// events and shows what the frame has drawn. Internal to the kit; only with the kit held
// (see RunLoop).
//
// Keys: the window never takes the X input focus and reads no keys. Embedded in a
// host's window, the focus belongs to the host, whose shortcuts must keep working after
// a click on the editor; keys reach the frame through the host's forwarding instead.
//
// Size: the window covers the host's window when the host makes that larger than the
// frame; the frame stays at the top left at its own size and the room beyond it shows
// the frame's background stretched from its edge.
#pragma once

#include "cgeometry.h"

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CFrame;

class X11Window
{
public:
    // Null when no display can be opened or `parent` is no window.
    static std::unique_ptr<X11Window> create(CFrame* frame, unsigned long parent, int width,
                                             int height);
    ~X11Window();

    unsigned long id() const { return window; }
    CFrame* getFrame() const { return frame; }
    // Copies the region of the frame's picture to the window.
    void present(cairo_surface_t* picture, const CRect& region);

    struct Connection;
    // True for events of this window and of the host's window that it follows.
    bool receives(unsigned long xwindow) const { return xwindow == window || xwindow == parent; }
    void handleEvent(void* event);
    // A gesture is open whose end the server's button state can tell: made with
    // the left, middle or right button.
    bool hasGestureToWatch() const;
    // The open gesture ends without a release (onMouseCancel), which can no longer come.
    void endGestureWithoutRelease();

private:
    void translate(void* event);
    X11Window(Connection* connection, CFrame* frame, unsigned long window, unsigned long parent,
              int width, int height);
    void followParent(int parentWidth, int parentHeight);
    // Copies `region` (window coordinates) of `picture`, whose top left lies at
    // `origin` in the window.
    void copyToWindow(cairo_surface_t* picture, const CPoint& origin, const CRect& region);
    // Paints the room beyond the frame next to a presented region of the frame.
    void paintSurplus(const CRect& region);

    Connection* connection;
    CFrame* frame;
    unsigned long window;
    unsigned long parent;
    int frameWidth;
    int frameHeight;
    int shownWidth;
    int shownHeight;
    cairo_surface_t* surface = nullptr; // only for visuals that need converting
    void* gc = nullptr;
    void* visual = nullptr;
    int depth = 0;
    unsigned long lastPressTime = 0;
    unsigned int lastPressButton = 0;
    unsigned int gestureButton = 0; // the open gesture's button, 0 when it is not 1 to 3
    CPoint lastPressPoint;
};

} // namespace VSTGUI
