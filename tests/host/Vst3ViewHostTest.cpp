// The plug-in's editor view as a VST 3 host on Linux drives it, through the built
// bundle and the public interfaces only (run under xvfb-run): createView, a plug
// frame with a run loop, attached to an X11 parent window, idled by the host's
// loop, removed, released.
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "BundleLoader.h"
#include "PlugFrame.h"
#include "X11Parent.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

class Vst3ViewHost : public X11ParentTest
{
protected:
    Vst3ViewHost() : X11ParentTest(0, 0, 800, 600, X11Parent::kNeedXTest) {}
    void SetUp() override
    {
        X11ParentTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(bundle.enterModule());
        component = bundle.createComponent(&hostApp);
        ASSERT_NE(component, nullptr);
        controller = query<IEditController>(component);
        ASSERT_NE(controller, nullptr);
        controller->release(); // a face of the component, which keeps it
    }
    void TearDown() override
    {
        if (component)
        {
            EXPECT_EQ(component->terminate(), kResultOk);
            EXPECT_EQ(component->release(), 0u) << "the plug-in outlived its last release";
        }
    }

    // The view's frame and its size, which the background bitmap gives.
    void openView()
    {
        view = controller->createView(ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&plugFrame), kResultTrue);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
        ASSERT_EQ(view->getSize(&size), kResultTrue);
        EXPECT_EQ(size.left, 0);
        EXPECT_EQ(size.top, 0);
        EXPECT_EQ(size.getWidth(), 340) << "the editor's size comes from its background bitmap";
        EXPECT_EQ(size.getHeight(), 300);
    }

    // One window in the parent; the X connection is read on
    // the host's loop, whose one timer also runs the view's idle timer.
    void attachToParent()
    {
        ASSERT_EQ(view->attached(x11.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        const std::vector<Window> embedded = x11.children();
        ASSERT_EQ(embedded.size(), 1u) << "the editor opened no window in the parent";
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(display, embedded[0], &attributes));
        // The host's window is larger than the editor: the editor's window covers it.
        EXPECT_EQ(attributes.width, 800);
        EXPECT_EQ(attributes.height, 600);
        EXPECT_EQ(plugFrame.events.size(), 1u) << "the X connection is read on the host's loop";
        EXPECT_EQ(plugFrame.timers.size(), 1u) << "the host's loop turns the editor";
    }

    // The editor's controls, later ones above earlier ones: the web-page button
    // (238, 0, 340, 66), the zone light (114, 162, 128, 176), the main knob
    // (80, 36, 262, 218), the resonance knob (252, 216, 312, 276), the drive knob
    // (26, 216, 86, 276); the read-out (138, 12, 206, 36).
    void findControlsUnderPoints()
    {
        auto* finder = query<IParameterFinder>(view);
        ASSERT_NE(finder, nullptr);
        struct Case
        {
            const char* what;
            int32 x, y;
            tresult answer;
            ParamID tag;
        };
        const Case cases[] = {
            {"main knob", 171, 127, kResultOk, 0},
            {"main knob over the web-page button", 250, 50, kResultOk, 0},
            {"main knob over the zone light", 120, 170, kResultOk, 0},
            {"drive knob over the main knob", 83, 217, kResultOk, 1},
            {"drive knob", 50, 250, kResultOk, 1},
            {"resonance knob over the main knob", 255, 217, kResultOk, 2},
            {"resonance knob", 280, 250, kResultOk, 2},
            {"web-page button", 335, 5, kResultFalse, kNoParamId},
            {"cutoff read-out", 170, 20, kResultFalse, kNoParamId},
            {"background", 10, 100, kResultFalse, kNoParamId},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParamID tag = 12345;
            EXPECT_EQ(finder->findParameter(c.x, c.y, tag), c.answer);
            EXPECT_EQ(tag, c.tag);
        }
        finder->release();
    }

    // A drag on the main knob, read from the connection on the host's loop, reaches
    // the host as one edit gesture of parameter 0. The parent lies at the root's
    // origin, so the view's points are the screen's.
    void dragTheMainKnob()
    {
        ASSERT_EQ(controller->setComponentHandler(&handler), kResultTrue);
        // Each step is read before the next is sent, as a user's hand gives the loop time.
        auto step = [&](const std::function<void()>& send) {
            send();
            XSync(display, False);
            const size_t before = handler.calls.size();
            plugFrame.runUntil([&] { return handler.calls.size() != before; }, false, 200);
        };
        const int screen = DefaultScreen(display);
        step([&] { XTestFakeMotionEvent(display, screen, 171, 127, CurrentTime); });
        step([&] { XTestFakeButtonEvent(display, 1, True, CurrentTime); });
        for (int y = 117; y >= 87; y -= 10)
            step([&] { XTestFakeMotionEvent(display, screen, 171, y, CurrentTime); });
        step([&] { XTestFakeButtonEvent(display, 1, False, CurrentTime); });
        ASSERT_GE(handler.calls.size(), 3u);
        EXPECT_EQ(handler.calls.front(), (ComponentHandler::Call{'b', 0, 0.0}));
        EXPECT_EQ(handler.calls.back(), (ComponentHandler::Call{'e', 0, 0.0}));
        for (size_t i = 1; i + 1 < handler.calls.size(); ++i)
        {
            EXPECT_EQ(handler.calls[i].kind, 'p');
            EXPECT_EQ(handler.calls[i].id, 0u);
        }
        EXPECT_NE(controller->getParamNormalized(0), 0.5) << "the drag moved the knob";
    }

    // The click gave the main knob the focus. Keys the host hands over: the arrows are
    // the knob's, the space bar stays with the host.
    void handKeysOver()
    {
        constexpr int16 kKeySpace = 7, kKeyUp = 12; // VST 3 virtual key codes
        handler.calls.clear();
        EXPECT_EQ(view->onKeyDown(' ', kKeySpace, 0), kResultFalse);
        EXPECT_EQ(view->onKeyUp(' ', kKeySpace, 0), kResultFalse);
        EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
        EXPECT_TRUE(handler.calls.empty());
        EXPECT_EQ(view->onKeyDown(0, kKeyUp, 0), kResultTrue);
        ASSERT_EQ(handler.calls.size(), 3u);
        EXPECT_EQ(handler.calls[1].kind, 'p');
        EXPECT_EQ(handler.calls[1].id, 0u);
    }

    // Removed, the view leaves nothing in the parent or on the host's loop.
    void removeAndRelease()
    {
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_TRUE(x11.children().empty()) << "the editor's window stayed in the parent";
        EXPECT_TRUE(plugFrame.events.empty());
        EXPECT_TRUE(plugFrame.timers.empty()) << "nothing stays registered with the host's loop";
        EXPECT_EQ(view->setFrame(nullptr), kResultTrue);
        EXPECT_EQ(view->release(), 0u);
        view = nullptr;
        EXPECT_EQ(plugFrame.refs, 1);
    }

    BundleLoader bundle; // the base's display closes after it
    HostApplication hostApp{u"Ferrovane Test Host"};
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    ComponentHandler handler;
    FakePlugFrame plugFrame;
    IPlugView* view = nullptr;
    ViewRect size;
};

TEST_F(Vst3ViewHost, OpenIdleAndCloseTheEditor)
{
    ASSERT_NO_FATAL_FAILURE(openView());
    ASSERT_NO_FATAL_FAILURE(attachToParent());
    plugFrame.runFor(50); // timers idle the editor, the connection is read
    ASSERT_NO_FATAL_FAILURE(findControlsUnderPoints());
    EXPECT_EQ(view->onWheel(1.f), kResultTrue);
    ASSERT_NO_FATAL_FAILURE(dragTheMainKnob());
    ASSERT_NO_FATAL_FAILURE(handKeysOver());
    removeAndRelease();
}

// A parent that is no window: the view refuses, nothing stays with the host's loop,
// and a good parent afterwards works.
TEST_F(Vst3ViewHost, AttachedToNoWindowAnswersFalse)
{
    ASSERT_NO_FATAL_FAILURE(openView());
    void* noWindow = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(x11.handle()) + 0x100000);
    EXPECT_EQ(view->attached(noWindow, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_TRUE(plugFrame.events.empty());
    EXPECT_TRUE(plugFrame.timers.empty());
    ASSERT_NO_FATAL_FAILURE(attachToParent());
    removeAndRelease();
}

} // namespace
