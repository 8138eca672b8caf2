#include "x11window.h"

#include "cdrawcontext.h"
#include "cframe.h"
#include "runloop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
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
// its own would die of the errors that our window meets when the host destroys its
// window under us. While our connection is open our handler is installed: errors on
// our connection are counted and go no further, every other connection's errors go
// to the handler that was installed before ours (the host's, or Xlib's default).
std::atomic<Display*> gOwnDisplay{nullptr};
std::atomic<unsigned long> gOwnErrors{0};
std::atomic<XErrorHandler> gPreviousHandler{nullptr};

int handleError(Display* display, XErrorEvent* error)
{
    if (display == gOwnDisplay.load())
    {
        gOwnErrors.fetch_add(1);
        return 0;
    }
    const XErrorHandler previous = gPreviousHandler.load();
    return previous ? previous(display, error) : 0;
}

void installErrorHandler(Display* display)
{
    gPreviousHandler.store(XSetErrorHandler(handleError));
    gOwnDisplay.store(display);
}

void uninstallErrorHandler()
{
    // A handler that was installed after ours stays; ours goes either way, since the
    // library may be unloaded next.
    const XErrorHandler current = XSetErrorHandler(gPreviousHandler.load());
    if (current != handleError)
        XSetErrorHandler(current);
    gPreviousHandler.store(nullptr);
    gOwnDisplay.store(nullptr);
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

// Keys are added while the window holds the X focus (selectKeys).
constexpr long kWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | StructureNotifyMask | FocusChangeMask;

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

VstKeyCode translateKey(XKeyEvent& event)
{
    VstKeyCode code{0, 0, 0};
    char text[8] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event, text, sizeof(text) - 1, &keysym, nullptr);
    struct Entry
    {
        KeySym sym;
        unsigned char virt;
    };
    static const Entry table[] = {
        {XK_BackSpace, VKEY_BACK},  {XK_Tab, VKEY_TAB},         {XK_Return, VKEY_RETURN},
        {XK_Pause, VKEY_PAUSE},     {XK_Escape, VKEY_ESCAPE},   {XK_space, VKEY_SPACE},
        {XK_End, VKEY_END},         {XK_Home, VKEY_HOME},       {XK_Left, VKEY_LEFT},
        {XK_Up, VKEY_UP},           {XK_Right, VKEY_RIGHT},     {XK_Down, VKEY_DOWN},
        {XK_Page_Up, VKEY_PAGEUP},  {XK_Page_Down, VKEY_PAGEDOWN}, {XK_KP_Enter, VKEY_ENTER},
        {XK_Insert, VKEY_INSERT},   {XK_Delete, VKEY_DELETE},   {XK_Help, VKEY_HELP},
        {XK_KP_Left, VKEY_LEFT},    {XK_KP_Up, VKEY_UP},        {XK_KP_Right, VKEY_RIGHT},
        {XK_KP_Down, VKEY_DOWN},    {XK_F1, VKEY_F1},           {XK_F2, VKEY_F2},
        {XK_F3, VKEY_F3},           {XK_F4, VKEY_F4},           {XK_F5, VKEY_F5},
        {XK_F6, VKEY_F6},           {XK_F7, VKEY_F7},           {XK_F8, VKEY_F8},
        {XK_F9, VKEY_F9},           {XK_F10, VKEY_F10},         {XK_F11, VKEY_F11},
        {XK_F12, VKEY_F12},         {XK_Shift_L, VKEY_SHIFT},   {XK_Shift_R, VKEY_SHIFT},
        {XK_Control_L, VKEY_CONTROL}, {XK_Control_R, VKEY_CONTROL}, {XK_Alt_L, VKEY_ALT},
        {XK_Alt_R, VKEY_ALT},
    };
    for (const auto& entry : table)
        if (entry.sym == keysym)
            code.virt = entry.virt;
    if (code.virt == 0 && length == 1)
        code.character = static_cast<unsigned char>(text[0]);
    if (event.state & ShiftMask)
        code.modifier |= MODIFIER_SHIFT;
    if (event.state & Mod1Mask)
        code.modifier |= MODIFIER_ALTERNATE;
    if (event.state & ControlMask)
        code.modifier |= MODIFIER_COMMAND;
    return code;
}

} // namespace

// One X connection for all frames of the process, read on the kit's run loop:
// when its descriptor is readable, and on a short timer, since Xlib may already hold
// events that the descriptor no longer shows.
struct X11Window::Connection : IEventCallback, ITimerCallback
{
    static Connection* instance;

    static Connection* acquire()
    {
        if (instance)
        {
            ++instance->users;
            return instance;
        }
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return nullptr;
        installErrorHandler(display);
        Connection* connection = new Connection(display);
        instance = connection;
        connection->users = 1;
        // Registered only now, complete and in use: a host loop may call the handlers
        // before the registration returns.
        RunLoop::get().addEventHandler(connection, ConnectionNumber(display));
        RunLoop::get().addTimer(connection, 10);
        return connection;
    }

    void release()
    {
        if (--users > 0)
            return;
        if (dispatching)
            return; // closed when the dispatch ends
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
        uninstallErrorHandler();
        instance = nullptr;
        delete this;
    }

    void onEvent() override { dispatch(); }
    void onTimer() override { dispatch(); }

    void dispatch()
    {
        if (dispatching || closing)
            return;
        dispatching = true;
        while (users > 0 && XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            auto it = std::find_if(windows.begin(), windows.end(), [&event](X11Window* w) {
                return w->receives(event.xany.window);
            });
            if (it != windows.end())
                (*it)->handleEvent(&event);
        }
        const std::vector<X11Window*> current = windows;
        for (X11Window* w : current)
            if (std::find(windows.begin(), windows.end(), w) != windows.end())
                w->frame->paintPending();
        dispatching = false;
        if (users == 0)
            close();
    }

    explicit Connection(Display* display) : display(display) {}

    Display* display;
    cairo_device_t* device = nullptr;
    std::vector<X11Window*> windows;
    int users = 0;
    bool dispatching = false;
    bool closing = false;
};

X11Window::Connection* X11Window::Connection::instance = nullptr;

std::unique_ptr<X11Window> X11Window::create(CFrame* frame, unsigned long parent, int width,
                                             int height)
{
    Connection* connection = Connection::acquire();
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
    connection->windows.push_back(result.get());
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
    auto& list = connection->windows;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Display* display = connection->display;
    if (keyboard)
        releaseKeyboard();
    {
        // The host's window may be gone already.
        ErrorTrap trap(display);
        // Nothing of ours stays with the host's window, unless another of our frames
        // lives in it too.
        if (std::none_of(list.begin(), list.end(),
                         [this](X11Window* w) { return w->parent == parent; }))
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
    case FocusIn:
    case FocusOut:
        // Only a real focus on this window brings keys; the focus that merely follows
        // the pointer leaves them to the host's window.
        if (event.xfocus.window == window && event.xfocus.detail != NotifyPointer &&
            event.xfocus.detail != NotifyPointerRoot && event.xfocus.detail != NotifyDetailNone)
            selectKeys(event.type == FocusIn);
        break;
    case ButtonPress:
    {
        const XButtonEvent& b = event.xbutton;
        eventTime = b.time;
        CPoint where(b.x, b.y);
        const CButtonState modifiers(modifierBits(b.state));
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
        frame->onMouseDown(where, CButtonState(state)); // may call takeKeyboard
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
    case KeyPress:
    case KeyRelease:
        key(&event);
        break;
    default:
        break;
    }
}

void X11Window::selectKeys(bool on)
{
    if (on == keyboard)
        return;
    keyboard = on;
    XSelectInput(connection->display, window,
                 on ? kWindowEvents | KeyPressMask | KeyReleaseMask : kWindowEvents);
    if (!on)
        keysTaken.reset();
}

void X11Window::takeKeyboard()
{
    Display* display = connection->display;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus != window)
        focusBefore = focus;
    // Keys are read from the moment the focus arrives; none falls in between.
    selectKeys(true);
    {
        ErrorTrap trap(display); // refused while the window is not viewable
        XSetInputFocus(display, window, RevertToParent, eventTime ? eventTime : CurrentTime);
        trap.failed();
    }
    // An older time stamp than the focus's last change is ignored without an error.
    XGetInputFocus(display, &focus, &revert);
    if (focus != window)
        selectKeys(false);
}

void X11Window::releaseKeyboard()
{
    Display* display = connection->display;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == window)
    {
        ErrorTrap trap(display);
        XSetInputFocus(display, focusBefore, RevertToParent, CurrentTime);
        if (trap.failed()) // that window is gone: the host's window then
        {
            XSetInputFocus(display, parent, RevertToParent, CurrentTime);
            trap.failed();
        }
    }
    selectKeys(false);
    XFlush(display);
}

void X11Window::key(void* data)
{
    XKeyEvent& event = static_cast<XEvent*>(data)->xkey;
    eventTime = event.time;
    VstKeyCode code = translateKey(event);
    const size_t keycode = event.keycode & 0xff;
    bool taken = false;
    if (event.type == KeyPress)
    {
        taken = frame->keyFromWindow(code, true) > 0;
        keysTaken[keycode] = taken;
    }
    else
    {
        // The release of a key whose press the frame took stays here too.
        taken = frame->keyFromWindow(code, false) > 0 || keysTaken[keycode];
        keysTaken[keycode] = false;
    }
    if (!taken)
        forwardToParent(&event);
}

// A key that the editor does not use goes to the host's window as if the editor's
// window were not there; when the host's window reads no keys, on to the nearest
// ancestor that does.
void X11Window::forwardToParent(void* data)
{
    XEvent event;
    event.xkey = *static_cast<XKeyEvent*>(data);
    event.xkey.window = parent;
    event.xkey.subwindow = window;
    // The window lies at the host window's origin: the coordinates stay as they are.
    ErrorTrap trap(connection->display); // the host's window may be gone
    XSendEvent(connection->display, parent, True,
               event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    trap.failed();
}

} // namespace VSTGUI
