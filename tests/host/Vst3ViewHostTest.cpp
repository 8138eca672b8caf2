// The plug-in's editor view as a VST 3 host on Linux drives it, through the built
// bundle and the public interfaces only (run under xvfb-run): createView, a plug
// frame with a run loop, attached to an X11 parent window, idled by the host's
// loop, removed, released.
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "HostObjects.h"
#include "PlugFrame.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstplugview.h"

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <dlfcn.h>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

using ModuleEntryFn = bool (*)(void*);
using ModuleExitFn = bool (*)();
using GetFactoryFn = IPluginFactory* (*)();

const unsigned char kClassId[16] = {'V', 'S', 'T', 'O', 's', 'F', 'v', 'f',
                                    'e', 'r', 'r', 'o', 'v', 'a', 'n', 'e'};

class Vst3ViewHost : public testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            GTEST_SKIP() << "no X display; this test runs under xvfb-run";
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0,
                                     BlackPixel(display, DefaultScreen(display)));
        XMapWindow(display, parent);
        XSync(display, False);

        library = dlopen(FERROVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<ModuleEntryFn>(dlsym(library, "ModuleEntry"));
        moduleExit = reinterpret_cast<ModuleExitFn>(dlsym(library, "ModuleExit"));
        auto getFactory = reinterpret_cast<GetFactoryFn>(dlsym(library, "GetPluginFactory"));
        ASSERT_TRUE(entry && moduleExit && getFactory);
        ASSERT_TRUE(entry(library));
        factory = getFactory();
        ASSERT_NE(factory, nullptr);
        void* obj = nullptr;
        ASSERT_EQ(factory->createInstance(reinterpret_cast<FIDString>(kClassId), IComponent::iid,
                                          &obj),
                  kResultOk);
        component = static_cast<IComponent*>(obj);
        ASSERT_EQ(component->initialize(&hostApp), kResultOk);
        ASSERT_EQ(component->queryInterface(IEditController::iid, &obj), kResultOk);
        controller = static_cast<IEditController*>(obj);
        controller->release(); // a face of the component, which keeps it
    }
    void TearDown() override
    {
        if (component)
        {
            EXPECT_EQ(component->terminate(), kResultOk);
            EXPECT_EQ(component->release(), 0u) << "the plug-in outlived its last release";
        }
        if (factory)
            factory->release();
        if (moduleExit)
            moduleExit();
        if (library)
            dlclose(library);
        if (display)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    std::vector<Window> children()
    {
        XSync(display, False);
        Window root = 0, up = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;
        if (XQueryTree(display, parent, &root, &up, &list, &count))
        {
            result.assign(list, list + count);
            if (list)
                XFree(list);
        }
        return result;
    }

    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    ModuleExitFn moduleExit = nullptr;
    IPluginFactory* factory = nullptr;
    HostApplication hostApp{u"Ferrovane Test Host"};
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    FakePlugFrame plugFrame;
};

TEST_F(Vst3ViewHost, OpenIdleAndCloseTheEditor)
{
    IPlugView* view = controller->createView(ViewType::kEditor);
    if (!view)
        GTEST_SKIP() << "the plug-in's effect has no editor";

    ASSERT_EQ(view->setFrame(&plugFrame), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_GT(size.getWidth(), 0) << "the editor's size comes from its background bitmap";
    EXPECT_GT(size.getHeight(), 0);

    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID),
              kResultOk);
    const std::vector<Window> embedded = children();
    ASSERT_EQ(embedded.size(), 1u) << "the editor opened no window in the parent";
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, embedded[0], &attributes));
    EXPECT_EQ(attributes.width, size.getWidth());
    EXPECT_EQ(attributes.height, size.getHeight());
    EXPECT_EQ(plugFrame.events.size(), 1u) << "the X connection is read on the host's loop";
    EXPECT_GE(plugFrame.timersWithInterval(10), 1u) << "the view's idle timer";

    // The host's loop runs for a while: timers idle the editor, the connection is read.
    for (int i = 0; i < 20; ++i)
    {
        plugFrame.fireEvents();
        plugFrame.fireTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // The main knob's centre and the invisible web-page button in the top right corner.
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(IParameterFinder::iid, &obj), kResultOk);
    auto* finder = static_cast<IParameterFinder*>(obj);
    ParamID tag = 12345;
    EXPECT_EQ(finder->findParameter(171, 127, tag), kResultOk);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(finder->findParameter(size.getWidth() - 5, 5, tag), kResultFalse);
    EXPECT_EQ(tag, kNoParamId);
    finder->release();
    EXPECT_EQ(view->onWheel(1.f), kResultTrue);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(children().empty()) << "the editor's window stayed in the parent";
    EXPECT_TRUE(plugFrame.events.empty());
    EXPECT_TRUE(plugFrame.timers.empty()) << "nothing stays registered with the host's loop";
    EXPECT_EQ(view->setFrame(nullptr), kResultTrue);
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(plugFrame.refs, 1);
}

} // namespace
