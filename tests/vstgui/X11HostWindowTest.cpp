// The frame's window inside a host-like parent window (run under xvfb-run): the parent
// reads keys of its own, as a host's window does, and may be resized by its host.
// Keys typed on the display reach the parent, whatever was clicked in the editor: the
// editor never takes the X focus; room beyond the editor shows the background's edge.
#include "GuiTestSupport.h"
#include "X11Parent.h"
#include "vstgui.h"

#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace VSTGUI;

namespace {

struct Listener : IControlListener
{
    void valueChanged(CControl* control) override { values.push_back(control->getValue()); }
    std::vector<float> values;
};

// Records presses; wants no focus and takes no keys.
struct PressProbe : CView
{
    explicit PressProbe(const CRect& r) : CView(r) {}
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++presses;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const CButtonState&) override
    {
        return kMouseEventHandled;
    }
    int presses = 0;
};

class X11HostWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* missing = host.connect(X11Parent::kNeedXTest))
            GTEST_SKIP() << missing;
        display = host.display;
    }
    void TearDown() override
    {
        if (frame)
            frame->forget();
    }

    // A host's window: a top-level window at (100, 200) that has the keyboard and
    // reads the keys that reach it, and a frame of the same size in it, with one view.
    // The kit runs on the same (main) thread, pumped by `pumpUntil`.
    void open(int width, int height, CView* view)
    {
        host.makeWindow(100, 200, static_cast<unsigned>(width), static_cast<unsigned>(height));
        host.readKeys();
        frame = new CFrame(CRect(0, 0, width, height), host.handle(), &editor);
        ASSERT_NE(frame->getWindowId(), 0u);
        if (view)
            frame->addView(view);
        pumpFor(100);
    }

    // Turns the main thread's loop as a host would, until `done` or the time is up.
    bool pumpUntil(const std::function<bool()>& done, int ms = 2000)
    {
        XFlush(display);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            frame->idle();
            XSync(display, False);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void pumpFor(int ms)
    {
        pumpUntil([] { return false; }, ms);
    }

    // Moves the pointer to a point of the host's window (which may lie outside it).
    void pointAt(int x, int y)
    {
        XTestFakeMotionEvent(display, -1, 100 + x, 200 + y, 0);
        pumpFor(20);
    }
    void click()
    {
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
    }
    void type(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
    }
    bool hostGot(const std::vector<std::string>& keys)
    {
        return pumpUntil([&] { return host.keys() == keys; });
    }

    // A knob at 0.5 over most of a 220 × 220 editor, clicked once in its middle.
    CKnob* openAndClickAKnob()
    {
        auto* knob = new CKnob(CRect(20, 20, 200, 200), &listener, 0, nullptr, nullptr);
        knob->setValue(0.5f);
        open(220, 220, knob);
        pointAt(110, 110);
        click();
        return knob;
    }

    X11Parent host;
    GuiTestSupport::RecordingEditorInterface editor;
    Listener listener;
    Display* display = nullptr;
    CFrame* frame = nullptr;
};

// Hosts such as Ardour hand no keys to a plug-in's window of their own accord and
// ignore every key, even one sent to their own window, while another window holds the
// X input focus: a click or a drag on the editor must leave the focus where it was.
TEST_F(X11HostWindow, AClickOrADragOnAKnobLeavesTheKeyboardWithTheHost)
{
    for (const bool drag : {false, true})
    {
        SCOPED_TRACE(drag ? "drag" : "click");
        listener.values.clear();
        auto* knob = new CKnob(CRect(20, 20, 200, 200), &listener, 0, nullptr, nullptr);
        knob->setValue(0.5f);
        open(220, 220, knob);
        pointAt(110, 110);
        if (drag)
        {
            XTestFakeButtonEvent(display, 1, True, 0);
            pointAt(110, 60);
            XTestFakeButtonEvent(display, 1, False, 0);
        }
        else
            click();
        ASSERT_TRUE(pumpUntil([&] { return frame->getFocusView() == knob; }))
            << "keys the host hands on go to the knob";
        pumpFor(100);
        EXPECT_EQ(host.focus(), host.window);
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(display, frame->getWindowId(), &attributes));
        EXPECT_EQ(attributes.all_event_masks & (KeyPressMask | KeyReleaseMask | FocusChangeMask),
                  0) << "the editor's window reads no keys and no focus changes";

        struct Place
        {
            const char* what;
            int x, y;
        };
        const Place places[] = {{"over the editor", 110, 110},
                                {"outside the host's window", 400, 30}};
        const size_t reportsBefore = listener.values.size();
        for (const Place& p : places)
        {
            SCOPED_TRACE(p.what);
            host.received.clear();
            pointAt(p.x, p.y);
            type(XK_space);
            EXPECT_TRUE(hostGot({"press space", "release space"}))
                << testing::PrintToString(host.keys());
            host.received.clear();
            type(XK_Up);
            EXPECT_TRUE(hostGot({"press Up", "release Up"}))
                << "the host decides what its keys do: " << testing::PrintToString(host.keys());
        }
        EXPECT_EQ(listener.values.size(), reportsBefore) << "no key reached the knob";
        frame->forget();
        frame = nullptr;
        host.destroyWindow();
    }
}

TEST_F(X11HostWindow, AClickOnAViewThatTakesNoKeysLeavesTheKeyboardToTheHost)
{
    auto* probe = new PressProbe(CRect(0, 0, 120, 80));
    open(120, 80, probe);
    ASSERT_EQ(host.focus(), host.window);

    pointAt(60, 40);
    click();
    ASSERT_TRUE(pumpUntil([&] { return probe->presses == 1; }));
    pumpFor(50);
    EXPECT_EQ(host.focus(), host.window);
    type(XK_space);
    EXPECT_TRUE(hostGot({"press space", "release space"})) << testing::PrintToString(host.keys());
}

// Which keys that the host hands on the clicked control keeps; the others go back to
// the host (-1), and no key typed on the display is the editor's.
TEST_F(X11HostWindow, TheClickedControlKeepsTheHandedOnKeysItUses)
{
    struct Case
    {
        const char* what;
        bool button; // a kick button, else a knob
        VstKeyCode key;
        bool kept;
    };
    const Case cases[] = {
        {"knob, Up", false, {0, VKEY_UP, 0}, true},
        {"knob, Left", false, {0, VKEY_LEFT, 0}, true},
        {"knob, Return", false, {0, VKEY_RETURN, 0}, false},
        {"knob, a letter", false, {'a', 0, 0}, false},
        {"button, Return", true, {0, VKEY_RETURN, 0}, true},
        {"button, Up", true, {0, VKEY_UP, 0}, false},
        {"button, Escape", true, {0, VKEY_ESCAPE, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        listener.values.clear();
        CControl* control = nullptr;
        if (c.button)
            control = new CKickButton(CRect(10, 10, 90, 50), &listener, 7, 0, nullptr);
        else
            control = new CKnob(CRect(10, 10, 90, 50), &listener, 0, nullptr, nullptr);
        control->setValue(c.button ? 0.f : 0.5f);
        open(100, 60, control);
        pointAt(50, 30);
        click();
        // The button reports 1 and 0 for the click itself.
        const size_t reportsOfClick = c.button ? 2 : 0;
        ASSERT_TRUE(pumpUntil([&] { return listener.values.size() == reportsOfClick; }));
        EXPECT_EQ(host.focus(), host.window);

        type(XK_Up);
        type(XK_Return);
        EXPECT_TRUE(hostGot({"press Up", "release Up", "press Return", "release Return"}))
            << testing::PrintToString(host.keys());
        EXPECT_EQ(listener.values.size(), reportsOfClick);

        VstKeyCode key = c.key;
        const int32_t down = frame->onKeyDown(key);
        key = c.key;
        const int32_t up = frame->onKeyUp(key);
        if (c.kept)
        {
            EXPECT_EQ(down, 1);
            // The knob reports one step; the button 1 on the press and 0 on the release.
            EXPECT_EQ(listener.values.size(), reportsOfClick + (c.button ? 2 : 1));
        }
        else
        {
            EXPECT_EQ(down, -1);
            EXPECT_EQ(up, -1);
            EXPECT_EQ(listener.values.size(), reportsOfClick);
        }
        frame->forget();
        frame = nullptr;
        host.destroyWindow();
    }
}

TEST_F(X11HostWindow, ClosingLeavesNothingWithTheHost)
{
    openAndClickAKnob();
    pumpFor(100);
    frame->forget();
    frame = nullptr;
    XSync(display, False);
    EXPECT_EQ(host.focus(), host.window);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, host.window, &attributes));
    EXPECT_EQ(attributes.all_event_masks, KeyPressMask | KeyReleaseMask)
        << "an interest of the editor's connection outlived it";
    EXPECT_EQ(host.children().size(), 0u);
}

// A colour as a visual of `bits` per channel keeps it.
unsigned long kept(unsigned long rgb, const int bits[3])
{
    unsigned long result = 0;
    for (int c = 0; c < 3; ++c)
    {
        const unsigned long mask = (0xffUL >> (8 - bits[c])) << (8 - bits[c]);
        result |= ((rgb >> (16 - 8 * c)) & mask) << (16 - 8 * c);
    }
    return result;
}

// Paints itself white: a view at the frame's edge.
struct WhiteView : CView
{
    explicit WhiteView(const CRect& r) : CView(r) {}
    void draw(CDrawContext* context) override
    {
        context->setFillColor(kWhiteCColor);
        context->drawRect(getViewSize(), kDrawFilled);
    }
};

TEST_F(X11HostWindow, RoomBeyondTheEditorShowsTheBackgroundsEdge)
{
    // A 100 × 80 background: grey, its right column red above and blue below, its
    // bottom row green on the left and yellow on the right, the corner magenta.
    GuiTestSupport::ResourceFolder resources;
    auto background = [](int x, int y) -> unsigned long {
        if (x == 99 && y == 79)
            return 0xff00ff;
        if (x == 99)
            return y < 40 ? 0xff0000 : 0x0000ff;
        if (y == 79)
            return x < 50 ? 0x00ff00 : 0xffff00;
        return 0x404040;
    };
    {
        cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 80);
        cairo_surface_flush(png);
        unsigned char* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                    static_cast<uint32_t>(background(x, y));
        cairo_surface_mark_dirty(png);
        ASSERT_EQ(cairo_surface_write_to_png(png, resources.file(128, ".png").c_str()),
                  CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(png);
    }
    open(100, 80, new WhiteView(CRect(80, 0, 100, 20)));
    auto* bitmap = new CBitmap(CResourceDescription(128));
    frame->setBackground(bitmap);
    bitmap->forget();
    frame->invalid();

    // The editor keeps its place and size; beyond it, each row and column carries
    // on the background's edge pixel next to it (not the white view's).
    auto expected = [&](int x, int y) -> unsigned long {
        if (x < 100 && y < 80)
            return (x >= 80 && y < 20) ? 0xffffff : background(x, y);
        return background(std::min(x, 99), std::min(y, 79));
    };
    struct Size
    {
        int width, height;
    };
    int bits[3] = {8, 8, 8};
    {
        const Visual* visual = DefaultVisual(display, DefaultScreen(display));
        const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
        for (int c = 0; c < 3; ++c)
        {
            bits[c] = 0;
            for (unsigned long m = masks[c]; m; m >>= 1)
                bits[c] += static_cast<int>(m & 1);
        }
    }
    const Size sizes[] = {{160, 120}, {100, 130}, {150, 60}, {60, 50}, {130, 100}};
    for (const Size& s : sizes)
    {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        XResizeWindow(display, host.window, static_cast<unsigned>(s.width),
                      static_cast<unsigned>(s.height));
        const int width = std::max(100, s.width), height = std::max(80, s.height);
        ASSERT_TRUE(pumpUntil([&] {
            XWindowAttributes a{};
            XGetWindowAttributes(display, frame->getWindowId(), &a);
            return a.width == width && a.height == height;
        })) << "the editor's window covers the host's window, and at least the editor";
        // What shows: the part inside the host's window.
        std::vector<unsigned long> want;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                want.push_back(kept(expected(x, y), bits));
        std::vector<unsigned long> got;
        const bool same = pumpUntil([&] {
            got = host.pixels(frame->getWindowId(), static_cast<unsigned>(s.width),
                              static_cast<unsigned>(s.height));
            return got == want;
        });
        EXPECT_TRUE(same);
        if (!same && got.size() == want.size())
            for (size_t i = 0; i < got.size(); ++i)
                if (got[i] != want[i])
                {
                    ADD_FAILURE() << "first wrong pixel at " << i % size_t(s.width) << ", "
                                  << i / size_t(s.width) << ": " << std::hex << got[i]
                                  << " instead of " << want[i];
                    break;
                }
        EXPECT_EQ(frame->getViewSize(), CRect(0, 0, 100, 80));
    }
}

} // namespace
