// The frame's X11 child window: turns X events into the frame's mouse, wheel and key
// events and shows what the frame has drawn. Internal to the kit; the kit's thread only
// (see RunLoop).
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
    void handleEvent(void* event);

private:
    void translate(void* event);
    X11Window(Connection* connection, CFrame* frame, unsigned long window);

    Connection* connection;
    CFrame* frame;
    unsigned long window;
    cairo_surface_t* surface = nullptr; // only for visuals that need converting
    void* gc = nullptr;
    void* visual = nullptr;
    int depth = 0;
    unsigned long lastPressTime = 0;
    unsigned int lastPressButton = 0;
    CPoint lastPressPoint;
};

} // namespace VSTGUI
