// A host's parent window on a real X display, for editor tests run under
// xvfb-run: the display connection, a mapped top-level window that an editor
// embeds its window in, the parent's children, and pixels read back.
//
// A fixture derives from X11ParentTest, which opens the parent in SetUp and skips
// the test where there is no display; or it holds an X11Parent and calls open, or
// connect and then makeWindow for parents of a size that each test chooses.
// The window is destroyed and the display closed when the object goes (after
// the fixture's TearDown), unless the test has destroyed the window itself.
#pragma once

// Xlib's macros (None, Bool, Status) clash with gtest's names: include gtest first.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class X11Parent
{
public:
    static constexpr bool kNeedXTest = true;

    X11Parent() = default;
    X11Parent(const X11Parent&) = delete;
    X11Parent& operator=(const X11Parent&) = delete;
    ~X11Parent()
    {
        if (!display)
            return;
        destroyWindow();
        XCloseDisplay(display);
    }

    // Opens the display and maps a parent window at (x, y) of the root window.
    // Returns null, or why the test cannot run here.
    const char* open(int x, int y, unsigned width, unsigned height, bool needXTest = false)
    {
        if (const char* missing = connect(needXTest))
            return missing;
        makeWindow(x, y, width, height);
        return nullptr;
    }

    // Opens the display only. Returns null, or why the test cannot run here.
    const char* connect(bool needXTest = false)
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return "no X display; this test runs under xvfb-run";
        int event = 0, error = 0, major = 0, minor = 0;
        if (needXTest && !XTestQueryExtension(display, &event, &error, &major, &minor))
            return "the X server has no XTest extension";
        return nullptr;
    }

    // A new parent at a place and of a size of its own, after the last one was destroyed.
    void makeWindow(int x, int y, unsigned width, unsigned height)
    {
        geometry = {x, y, width, height};
        makeWindow();
    }

    // A new parent of the same place and size, after the last one was destroyed.
    void makeWindow()
    {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), geometry.x, geometry.y,
                                     geometry.width, geometry.height, 0, 0,
                                     BlackPixel(display, DefaultScreen(display)));
        XSelectInput(display, window, StructureNotifyMask);
        XMapWindow(display, window);
        XEvent e;
        do
            XNextEvent(display, &e);
        while (e.type != MapNotify || e.xmap.window != window);
    }

    // A mapped window inside the parent, at its top left: the host's plug-in area inside
    // its plug-in window or tab. Hiding the parent hides it and whatever it holds
    // without unmapping either. It goes with the parent.
    Window makeChild(unsigned width, unsigned height)
    {
        const Window child = XCreateSimpleWindow(display, window, 0, 0, width, height, 0, 0,
                                                 BlackPixel(display, DefaultScreen(display)));
        XMapWindow(display, child);
        XSync(display, False);
        return child;
    }

    // From here on the parent reads keys of its own, as a host's window does: it
    // selects key events only (whatever else reaches the window is the editor's
    // interest) and has the keyboard focus.
    void readKeys()
    {
        received.clear();
        XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }

    // The key events that reached the parent since readKeys: "press space", ...
    // Clear `received` to start a new list.
    const std::vector<std::string>& keys()
    {
        XEvent e;
        while (XCheckWindowEvent(display, window, KeyPressMask | KeyReleaseMask, &e))
        {
            const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
            received.push_back(std::string(e.type == KeyPress ? "press " : "release ") +
                               (name ? name : "?"));
        }
        return received;
    }

    // The window that has the keyboard focus.
    Window focus()
    {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(display, &w, &revert);
        return w;
    }

    // The window as a host hands it to a plug-in (effEditOpen, IPlugView::attached).
    void* handle() const { return reinterpret_cast<void*>(window); }

    // The parent goes away, children and all, as when a host closes its window first.
    void destroyWindow()
    {
        if (!window)
            return;
        XDestroyWindow(display, window);
        XSync(display, False);
        window = 0;
    }

    // The parent's child windows, once the server has done all that was asked of it.
    std::vector<Window> children()
    {
        std::vector<Window> result;
        if (!window)
            return result;
        XSync(display, False);
        Window root = 0, up = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &up, &list, &count))
            result.assign(list, list + count);
        if (list)
            XFree(list);
        return result;
    }

    // The 24-bit colour (0xRRGGBB) of a pixel of `w`; nothing when it cannot be read.
    std::optional<unsigned long> pixel(Window w, int x, int y)
    {
        XSync(display, False);
        XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return value;
    }

    // A width × height area of `w` from its origin, 0xRRGGBB row by row; empty when it
    // cannot be read. On visuals of fewer bits per colour, the bits that the visual
    // keeps, at the top of each byte.
    std::vector<unsigned long> pixels(Window w, unsigned width, unsigned height)
    {
        std::vector<unsigned long> result;
        XSync(display, False);
        XImage* image = XGetImage(display, w, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return result;
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1))
            {
                mask >>= 1;
                ++shift;
            }
            int bits = 0;
            while (mask >> bits)
                ++bits;
            const unsigned long value = (pixel >> shift) & mask;
            return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
        };
        result.reserve(size_t(width) * height);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
            {
                const unsigned long p = XGetPixel(image, int(x), int(y));
                result.push_back(channel(p, image->red_mask) << 16 |
                                 channel(p, image->green_mask) << 8 |
                                 channel(p, image->blue_mask));
            }
        XDestroyImage(image);
        return result;
    }

    // Where (x, y) of `w` lies on the root window, for pointer events made with XTest.
    std::pair<int, int> onRoot(Window w, int x, int y)
    {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
        return {rx, ry};
    }

    Display* display = nullptr;
    Window window = 0;
    std::vector<std::string> received;

private:
    struct
    {
        int x, y;
        unsigned width, height;
    } geometry{};
};

// A fixture with a parent window of the given place and size, opened before each
// test. A derived SetUp calls this one first and returns if IsSkipped().
class X11ParentTest : public testing::Test
{
protected:
    X11ParentTest(int x, int y, unsigned width, unsigned height, bool needXTest)
        : x(x), y(y), width(width), height(height), needXTest(needXTest)
    {
    }
    void SetUp() override
    {
        if (const char* missing = x11.open(x, y, width, height, needXTest))
            GTEST_SKIP() << missing;
        display = x11.display;
        parent = x11.window;
    }

    X11Parent x11;
    Display* display = nullptr;
    Window parent = 0;

private:
    int x, y;
    unsigned width, height;
    bool needXTest;
};
