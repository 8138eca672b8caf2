#include "x11window.h"

#include "cdrawcontext.h"
#include "cframe.h"
#include "runloop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace VSTGUI {

namespace {

// X errors. Xlib sends every error of every connection in the process to one
// handler, and its default handler ends the process, so a host without a handler of
// its own would die of the errors that our windows meet when the host destroys its
// window under us. While any connection of ours is open our handler is installed:
// errors on our connections are counted and go no further, every other connection's
// errors go to the handler that was installed before ours (the host's, or Xlib's
// default). Handlers that chain to the one they replaced can form a ring (a host's
// handler that chains to ours, remembered by us when an editor opens again): a
// handler of ours reached again from inside the chain it started ends the chain there.
// Each editor's window has a connection of its own; they open and close with the kit
// held, while the handler may run on any thread, so it reads the list lock-free.
constexpr int kMaxDisplays = 256;
std::atomic<Display*> gOwnDisplays[kMaxDisplays] = {};
int gOpenDisplays = 0; // with the kit held
std::atomic<unsigned long> gOwnErrors{0};
std::atomic<XErrorHandler> gPreviousHandler{nullptr};
thread_local bool tChaining = false;

bool isOwnDisplay(Display* display)
{
    for (const auto& own : gOwnDisplays)
        if (own.load() == display)
            return true;
    return false;
}

int handleError(Display* display, XErrorEvent* error)
{
    if (isOwnDisplay(display))
    {
        gOwnErrors.fetch_add(1);
        return 0;
    }
    const XErrorHandler previous = gPreviousHandler.load();
    if (!previous || tChaining)
        return 0;
    tChaining = true;
    const int result = previous(display, error);
    tChaining = false;
    return result;
}

// False when every place is taken: the window is refused rather than left to the
// host's handler.
bool installErrorHandler(Display* display)
{
    for (auto& own : gOwnDisplays)
    {
        Display* empty = nullptr;
        if (own.compare_exchange_strong(empty, display))
        {
            if (gOpenDisplays++ == 0)
            {
                const XErrorHandler previous = XSetErrorHandler(handleError);
                gPreviousHandler.store(previous == handleError ? nullptr : previous);
            }
            return true;
        }
    }
    return false;
}

void uninstallErrorHandler(Display* display)
{
    for (auto& own : gOwnDisplays)
    {
        Display* mine = display;
        if (own.compare_exchange_strong(mine, nullptr))
        {
            if (--gOpenDisplays > 0)
                return;
            // A handler that was installed after ours stays; ours goes either way,
            // since the library may be unloaded next.
            const XErrorHandler current = XSetErrorHandler(gPreviousHandler.load());
            if (current != handleError)
                XSetErrorHandler(current);
            gPreviousHandler.store(nullptr);
            return;
        }
    }
}

// Tells whether the requests made during its life on our connection failed.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : display(display)
    {
        XSync(display, False);
        before = gOwnErrors.load();
    }
    bool failed()
    {
        XSync(display, False);
        const unsigned long after = gOwnErrors.load();
        const bool any = after != before;
        before = after;
        return any;
    }

private:
    Display* display;
    unsigned long before = 0;
};

// No keys and no focus changes: the window never takes the X input focus, which stays
// with the host's window, so the host's own shortcuts keep working after a click on the
// editor. Keys reach the frame only through the host's forwarding (CFrame::onKeyDown).
// Leaving the window matters only when a pointer grab moves away from it (see
// translate).
constexpr long kWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | StructureNotifyMask | LeaveWindowMask;

constexpr unsigned long kDoubleClickTime = 400; // ms
constexpr double kDoubleClickDistance = 4;      // pixels

int32_t modifierBits(unsigned int state)
{
    int32_t bits = 0;
    if (state & ShiftMask)
        bits |= kShift;
    if (state & ControlMask)
        bits |= kControl;
    if (state & Mod1Mask)
        bits |= kAlt;
    return bits;
}

int32_t heldButtons(unsigned int state)
{
    int32_t bits = 0;
    if (state & Button1Mask)
        bits |= kLButton;
    if (state & Button2Mask)
        bits |= kMButton;
    if (state & Button3Mask)
        bits |= kRButton;
    return bits;
}

int32_t buttonBit(unsigned int button)
{
    switch (button)
    {
    case Button1: return kLButton;
    case Button2: return kMButton;
    case Button3: return kRButton;
    case 8: return kButton4;
    case 9: return kButton5;
    default: return 0;
    }
}

} // namespace

// Each window's own X connection, read only in a turn of the loop for the editor the
// window belongs to: when its descriptor is readable, and on a short timer, since Xlib
// may already hold events that the descriptor no longer shows. Another editor's turn
// never reads it, so the events of one editor are handled only on a thread that
// drives that editor.
struct X11Window::Connection : IEventCallback, ITimerCallback
{
    static Connection* open(const void* owner)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return nullptr;
        if (!installErrorHandler(display))
        {
            XCloseDisplay(display);
            return nullptr;
        }
        Connection* connection = new Connection(display);
        // Registered only now, complete and in use: a turn of the loop may call them
        // as soon as they are registered.
        RunLoop::get().addEventHandler(connection, ConnectionNumber(display), owner);
        RunLoop::get().addTimer(connection, 10, owner);
        return connection;
    }

    // The window goes; the connection closes now, or when the dispatch that the
    // window went in ends.
    void release()
    {
        window = nullptr;
        released = true;
        if (dispatching)
            return;
        close();
    }

    void close()
    {
        // The removals may call the handlers once more (a host loop that calls them
        // from inside an unregistration): they find the connection closing.
        closing = true;
        RunLoop::get().removeEventHandler(this);
        RunLoop::get().removeTimer(this);
        // Lets cairo drop what it keeps for this display before the display goes.
        if (device)
        {
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
        XCloseDisplay(display);
        uninstallErrorHandler(display);
        delete this;
    }

    void onEvent() override { dispatch(); }
    void onTimer() override { dispatch(); }

    void dispatch()
    {
        if (dispatching || closing)
            return;
        dispatching = true;
        handlePending();
        // A gesture whose release can no longer reach us ends once the button is up:
        // the host hid a window above ours (no unmapping of ours or of the host's
        // window is reported), the pointer grab ended with it, and the release went
        // elsewhere. A release that the server sent before it answered the query is
        // queued by now, and is handled as the release it is.
        if (window && window->hasGestureToWatch() && !buttonHeld())
        {
            handlePending();
            if (window)
                window->endGestureWithoutRelease();
        }
        if (window)
            window->frame->paintPending();
        dispatching = false;
        if (released)
            close();
    }

    void handlePending()
    {
        while (window && XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (window->receives(event.xany.window))
                window->handleEvent(&event);
        }
    }

    // The server's view of the buttons: one round trip, made only during a gesture.
    bool buttonHeld()
    {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    }

    explicit Connection(Display* display) : display(display) {}

    Display* display;
    cairo_device_t* device = nullptr;
    X11Window* window = nullptr; // set once the window is made, null once it went
    bool released = false;
    bool dispatching = false;
    bool closing = false;
};

std::unique_ptr<X11Window> X11Window::create(CFrame* frame, unsigned long parent, int width,
                                             int height)
{
    Connection* connection = Connection::open(frame->getEditor());
    if (!connection)
        return nullptr;
    Display* display = connection->display;
    Window window = 0;
    XWindowAttributes attributes{};
    {
        ErrorTrap trap(display);
        XSetWindowAttributes set{};
        set.event_mask = kWindowEvents;
        set.background_pixel = BlackPixel(display, DefaultScreen(display));
        // What the window showed stays where it is when it grows with the host's window.
        set.bit_gravity = NorthWestGravity;
        window = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWEventMask | CWBackPixel | CWBitGravity, &set);
        if (trap.failed() || !XGetWindowAttributes(display, window, &attributes) || trap.failed())
        {
            if (window)
                XDestroyWindow(display, window);
            trap.failed();
            connection->release();
            return nullptr;
        }
    }
    std::unique_ptr<X11Window> result(
        new X11Window(connection, frame, window, parent, width, height));
    // The frame draws into a 32-bit image in memory; on the usual true-colour visuals
    // its pixels go to the window as they are, otherwise cairo converts them.
    const Visual* v = attributes.visual;
    const bool direct = (attributes.depth == 24 || attributes.depth == 32) &&
                        v->red_mask == 0xff0000 && v->green_mask == 0xff00 &&
                        v->blue_mask == 0xff && ImageByteOrder(display) == LSBFirst;
    if (direct)
    {
        result->gc = XCreateGC(display, window, 0, nullptr);
        result->visual = attributes.visual;
        result->depth = attributes.depth;
    }
    else
    {
        result->surface =
            cairo_xlib_surface_create(display, window, attributes.visual, width, height);
        if (!connection->device)
            connection->device = cairo_device_reference(cairo_surface_get_device(result->surface));
    }
    // Our own connection's interest in the host's window: its size changes. Selected
    // before its size is read, so no change falls in between.
    XWindowAttributes host{};
    {
        ErrorTrap trap(display);
        XSelectInput(display, parent, StructureNotifyMask);
        if (!XGetWindowAttributes(display, parent, &host) || trap.failed())
            host.width = host.height = 0;
    }
    result->followParent(host.width, host.height);
    XMapWindow(display, window);
    XFlush(display);
    connection->window = result.get();
    return result;
}

X11Window::X11Window(Connection* connection, CFrame* frame, unsigned long window,
                     unsigned long parent, int width, int height)
    : connection(connection), frame(frame), window(window), parent(parent), frameWidth(width),
      frameHeight(height), shownWidth(width), shownHeight(height)
{
}

X11Window::~X11Window()
{
    Display* display = connection->display;
    {
        // The host's window may be gone already.
        ErrorTrap trap(display);
        // Nothing of ours stays with the host's window.
        XSelectInput(display, parent, NoEventMask);
        trap.failed();
    }
    if (surface)
        cairo_surface_destroy(surface);
    if (gc)
        XFreeGC(connection->display, static_cast<GC>(gc));
    XDestroyWindow(connection->display, window);
    XFlush(connection->display);
    connection->release();
}

void X11Window::present(cairo_surface_t* picture, const CRect& region)
{
    copyToWindow(picture, CPoint(0, 0), region);
    paintSurplus(region);
}

void X11Window::copyToWindow(cairo_surface_t* picture, const CPoint& origin, const CRect& region)
{
    const int ox = static_cast<int>(origin.x);
    const int oy = static_cast<int>(origin.y);
    if (gc)
    {
        const int width = cairo_image_surface_get_width(picture);
        const int height = cairo_image_surface_get_height(picture);
        const int x = std::max(ox, static_cast<int>(std::floor(region.left)));
        const int y = std::max(oy, static_cast<int>(std::floor(region.top)));
        const int w = std::min(ox + width, static_cast<int>(std::ceil(region.right))) - x;
        const int h = std::min(oy + height, static_cast<int>(std::ceil(region.bottom))) - y;
        if (w <= 0 || h <= 0)
            return;
        XImage* image = XCreateImage(connection->display, static_cast<Visual*>(visual),
                                     static_cast<unsigned>(depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(cairo_image_surface_get_data(picture)),
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                                     cairo_image_surface_get_stride(picture));
        if (!image)
            return;
        XPutImage(connection->display, window, static_cast<GC>(gc), image, x - ox, y - oy, x, y,
                  static_cast<unsigned>(w), static_cast<unsigned>(h));
        image->data = nullptr; // the picture's memory stays the frame's
        XDestroyImage(image);
        XFlush(connection->display);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, region.left, region.top, region.getWidth(), region.getHeight());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, origin.x, origin.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    XFlush(connection->display);
}

void X11Window::paintSurplus(const CRect& region)
{
    const bool right = shownWidth > frameWidth && region.right >= frameWidth;
    const bool below = shownHeight > frameHeight && region.bottom >= frameHeight;
    if (!right && !below)
        return;
    // The frame's edge next to the region, carried out to the window's edge.
    const int x0 = std::max(0, static_cast<int>(std::floor(region.left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(region.top)));
    const int x1 =
        right ? shownWidth : std::min(frameWidth, static_cast<int>(std::ceil(region.right)));
    const int y1 =
        below ? shownHeight : std::min(frameHeight, static_cast<int>(std::ceil(region.bottom)));
    if (x1 <= x0 || y1 <= y0)
        return;

    // Only the frame's own background, without its views: a control at the edge is
    // not smeared into the room beyond.
    cairo_surface_t* background =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameWidth, frameHeight);
    {
        cairo_t* cr = cairo_create(background);
        CDrawContext context(cr);
        frame->draw(&context);
        cairo_destroy(cr);
    }
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
    {
        cairo_t* cr = cairo_create(strip);
        cairo_translate(cr, -x0, -y0);
        cairo_set_source_surface(cr, background, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(strip);
    const CPoint origin(x0, y0);
    if (right)
        copyToWindow(strip, origin, CRect(frameWidth, y0, x1, y1));
    if (below)
        copyToWindow(strip, origin, CRect(x0, frameHeight, std::min(x1, frameWidth), y1));
    cairo_surface_destroy(strip);
    cairo_surface_destroy(background);
}

void X11Window::followParent(int parentWidth, int parentHeight)
{
    const int width = std::max(frameWidth, parentWidth);
    const int height = std::max(frameHeight, parentHeight);
    if (width == shownWidth && height == shownHeight)
        return;
    shownWidth = width;
    shownHeight = height;
    XResizeWindow(connection->display, window, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    if (surface)
        cairo_xlib_surface_set_size(surface, width, height);
}

void X11Window::handleEvent(void* data)
{
    XEvent& event = *static_cast<XEvent*>(data);
    // A handler may release the frame (and with it this window): keep it until the end.
    CFrame* const target = frame;
    target->remember();
    translate(&event);
    target->forget();
}

bool X11Window::hasGestureToWatch() const
{
    return frame->getMouseDownView() && gestureButton != 0;
}

void X11Window::endGestureWithoutRelease()
{
    if (!frame->getMouseDownView())
        return;
    CFrame* const target = frame;
    target->remember();
    target->onMouseCancel();
    target->forget();
}

void X11Window::translate(void* data)
{
    XEvent& event = *static_cast<XEvent*>(data);
    switch (event.type)
    {
    case Expose:
    {
        // Room beyond the frame is painted with the frame's edge next to it
        // (paintSurplus), so an exposure there redraws that edge.
        const XExposeEvent& x = event.xexpose;
        frame->invalidRect(CRect(std::min(x.x, frameWidth - 1), std::min(x.y, frameHeight - 1),
                                 x.x + x.width, x.y + x.height));
        break;
    }
    case ConfigureNotify:
        if (event.xconfigure.window == parent)
            followParent(event.xconfigure.width, event.xconfigure.height);
        break;
    // A gesture whose release can no longer reach us ends here: the window or the
    // host's window was hidden, or the pointer grab went away from our window (the
    // window became unviewable, or another client grabbed the pointer).
    case UnmapNotify:
        frame->onMouseCancel();
        break;
    case LeaveNotify:
        if (event.xcrossing.mode == NotifyGrab || event.xcrossing.mode == NotifyUngrab)
            frame->onMouseCancel();
        break;
    case ButtonPress:
    {
        const XButtonEvent& b = event.xbutton;
        CPoint where(b.x, b.y);
        const CButtonState modifiers(modifierBits(b.state));
        // No button was held before this press: a gesture still open lost its release
        // somewhere we could not see, and the press starts a gesture of its own.
        if (heldButtons(b.state) == 0 && frame->getMouseDownView())
            frame->onMouseCancel();
        if (b.button == Button4 || b.button == Button5)
        {
            const float distance = b.button == Button4 ? 1.f : -1.f;
            frame->onWheel(where, distance, modifiers);
            break;
        }
        const int32_t bit = buttonBit(b.button);
        if (bit == 0)
            break;
        int32_t state = bit | heldButtons(b.state) | modifierBits(b.state);
        if (b.button == lastPressButton && b.time - lastPressTime <= kDoubleClickTime &&
            std::abs(where.x - lastPressPoint.x) <= kDoubleClickDistance &&
            std::abs(where.y - lastPressPoint.y) <= kDoubleClickDistance)
        {
            state |= kDoubleClick;
            lastPressButton = 0;
        }
        else
        {
            lastPressButton = b.button;
            lastPressTime = b.time;
            lastPressPoint = where;
        }
        const bool during = frame->getMouseDownView() != nullptr;
        frame->onMouseDown(where, CButtonState(state));
        // Only these buttons show in the server's button state (see
        // hasGestureToWatch); another button joins the gesture under way.
        if (b.button <= Button3)
            gestureButton = b.button;
        else if (!during)
            gestureButton = 0;
        break;
    }
    case ButtonRelease:
    {
        const XButtonEvent& b = event.xbutton;
        const int32_t bit = buttonBit(b.button);
        if (bit == 0)
            break;
        CPoint where(b.x, b.y);
        frame->onMouseUp(where, CButtonState(bit | modifierBits(b.state)));
        break;
    }
    case MotionNotify:
    {
        XMotionEvent m = event.xmotion;
        // Only the latest position of a burst of moves matters; a press, a release
        // or a change of buttons or modifiers in between ends the burst, so no move
        // is handled out of order with them.
        while (XPending(connection->display) > 0)
        {
            XEvent next;
            XPeekEvent(connection->display, &next);
            if (next.type != MotionNotify || next.xmotion.window != window ||
                next.xmotion.state != m.state)
                break;
            XNextEvent(connection->display, &next);
            m = next.xmotion;
        }
        CPoint where(m.x, m.y);
        frame->onMouseMoved(where, CButtonState(heldButtons(m.state) | modifierBits(m.state)));
        break;
    }
    default:
        break;
    }
}

} // namespace VSTGUI
