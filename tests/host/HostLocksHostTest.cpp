// Hosts with locks of their own, through the built library under xvfb-run. A host holds
// its locks while it calls the plug-in, and calls it from more than one thread: while
// one of its threads is called back from a wheel step on the editor and waits in its
// edit handler for a host lock, the thread that holds that lock calls the plug-in, and
// that call must not wait for the first. A watchdog ends the program with a message
// instead of letting a deadlock hang the run.
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "BundleLoader.h"
#include "HostThreads.h"
#include "PlugFrame.h"
#include "X11Parent.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

using namespace std::chrono_literals;

// Rounds of a loop: up to `rounds`, for about `seconds` at most, so that a slower build
// (the sanitizers) runs fewer of them in the same time.
class Rounds
{
public:
    Rounds(int rounds, int seconds)
        : left(rounds), end(std::chrono::steady_clock::now() + std::chrono::seconds(seconds))
    {
    }
    bool next() { return left-- > 0 && std::chrono::steady_clock::now() < end; }

private:
    int left;
    std::chrono::steady_clock::time_point end;
};

// A component handler that takes the host's model lock for every edit, or hands each
// edit to the host's main thread and waits until it was served there.
class LockingHandler : public ComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(ParamID id) override { return edit({'b', id, 0.0}); }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        return edit({'p', id, value});
    }
    tresult PLUGIN_API endEdit(ParamID id) override { return edit({'e', id, 0.0}); }

    // The main thread serves the edits handed to it.
    void serve()
    {
        std::unique_lock<std::mutex> lock(queueMutex);
        while (!queue.empty())
        {
            queue.front()->served = true;
            queue.pop_front();
            queueChanged.notify_all();
        }
    }

    std::mutex hostLock;
    std::atomic<bool> handToMain{false};
    std::atomic<int> waiting{0}; // edits waiting for the host's lock or its main thread
    std::atomic<int> ends{0};

private:
    struct Handed
    {
        bool served = false;
    };

    tresult edit(const Call& call)
    {
        ++waiting;
        if (handToMain.load())
        {
            Handed handed;
            std::unique_lock<std::mutex> lock(queueMutex);
            queue.push_back(&handed);
            queueChanged.wait(lock, [&] { return handed.served; });
        }
        else
        {
            std::lock_guard<std::mutex> lock(hostLock);
        }
        --waiting;
        if (call.kind == 'e')
            ++ends;
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.push_back(call);
        return kResultOk;
    }

    std::mutex callsMutex;
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<Handed*> queue;
};

class Vst3HostLocks : public X11ParentTest
{
protected:
    Vst3HostLocks() : X11ParentTest(0, 0, 800, 600, X11Parent::kNeedXTest) {}
    void SetUp() override
    {
        X11ParentTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(bundle.enterModule());
        ASSERT_TRUE(bundle.createPlugin(&hostApp, component, processor, controller));
        processor->release(); // faces of the component, which keeps them
        controller->release();
        ASSERT_EQ(controller->setComponentHandler(&handler), kResultTrue);
    }
    void TearDown() override
    {
        loop.stop();
        if (view)
        {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        if (!component)
            return;
        EXPECT_EQ(component->terminate(), kResultOk);
        EXPECT_EQ(component->release(), 0u);
    }

    void attach()
    {
        view = controller->createView(ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&loop), kResultTrue);
        ASSERT_EQ(view->attached(x11.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        loop.start();
    }

    // A wheel step on the main knob (80, 36, 262, 218); the parent lies at the root's
    // origin. The host's runner reads it and the edit handler begins to wait.
    testing::AssertionResult wheelAndWaitForTheEdit()
    {
        const int screen = DefaultScreen(display);
        XTestFakeMotionEvent(display, screen, 171, 127, CurrentTime);
        XTestFakeButtonEvent(display, 4, True, CurrentTime);
        XTestFakeButtonEvent(display, 4, False, CurrentTime);
        XSync(display, False);
        if (!waitFor([&] { return handler.waiting.load() > 0; }))
            return testing::AssertionFailure() << "the wheel step made no edit";
        return testing::AssertionSuccess();
    }

    // Holds the host's lock while the runner waits for it in the edit handler, and makes
    // `call` meanwhile; then lets the edit through.
    void callWhileTheRunnerWaits(const std::string& what, const std::function<void()>& call)
    {
        SCOPED_TRACE(what);
        const int ends = handler.ends.load();
        {
            std::unique_lock<std::mutex> held(handler.hostLock);
            ASSERT_TRUE(wheelAndWaitForTheEdit());
            withWatchdog(what + " while the host's runner waited for the host's lock", call);
        }
        EXPECT_TRUE(waitFor([&] { return handler.ends.load() > ends; }))
            << "the edit gesture did not end";
    }

    IComponent* newInstance()
    {
        IComponent* other = bundle.createComponent(&hostApp);
        EXPECT_NE(other, nullptr);
        return other;
    }
    static void drop(IComponent* other)
    {
        if (!other)
            return;
        EXPECT_EQ(other->terminate(), kResultOk);
        EXPECT_EQ(other->release(), 0u);
    }

    BundleLoader bundle; // the base's display closes after it
    HostApplication hostApp{u"Ferrovane Host With Locks"};
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    LockingHandler handler;
    ThreadedRunLoop loop{false};
    IPlugView* view = nullptr;
};

// The calls a host makes on its main thread, holding its lock, while its runner waits
// for that lock in the edit handler.
TEST_F(Vst3HostLocks, CreatingAnInstance)
{
    attach();
    callWhileTheRunnerWaits("creating an instance", [&] { drop(newInstance()); });
}

TEST_F(Vst3HostLocks, ReleasingAnInstanceWhoseEditorNeverOpened)
{
    attach();
    IComponent* neverShown = newInstance();
    callWhileTheRunnerWaits("releasing an instance whose editor never opened",
                            [&] { drop(neverShown); });
}

TEST_F(Vst3HostLocks, AttachingASecondInstancesView)
{
    attach();
    IComponent* second = newInstance();
    auto* secondController = query<IEditController>(second);
    ASSERT_NE(secondController, nullptr);
    IPlugView* secondView = secondController->createView(ViewType::kEditor);
    ASSERT_NE(secondView, nullptr);
    FakePlugFrame secondFrame;
    secondFrame.offerRunLoop = false;
    secondView->setFrame(&secondFrame);
    callWhileTheRunnerWaits("attaching a second instance's view", [&] {
        EXPECT_EQ(secondView->attached(x11.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    });
    EXPECT_EQ(secondView->removed(), kResultOk);
    secondView->setFrame(nullptr);
    secondView->release();
    secondController->release();
    drop(second);
}

TEST_F(Vst3HostLocks, FindingTheParameterUnderAPoint)
{
    attach();
    callWhileTheRunnerWaits("asking for the parameter under a point", [&] {
        auto* finder = query<IParameterFinder>(view);
        ASSERT_NE(finder, nullptr);
        ParamID id = kNoParamId;
        EXPECT_EQ(finder->findParameter(171, 127, id), kResultOk);
        EXPECT_EQ(id, 0u);
        finder->release();
    });
}

TEST_F(Vst3HostLocks, RemovingTheView)
{
    attach();
    callWhileTheRunnerWaits("removing the view", [&] { EXPECT_EQ(view->removed(), kResultOk); });
    EXPECT_TRUE(x11.children().empty());
    EXPECT_EQ(loop.registered(), 0u) << "something stayed with the host's loop";
}

// The edit handler hands each edit to the host's main thread and waits for it there,
// while the main thread serves its queue and asks for the parameter under the pointer
// every 2 ms, as a host does to show what a mouse hovers over.
TEST_F(Vst3HostLocks, EditsHandedToTheMainThreadWhileItFindsParameters)
{
    handler.handToMain = true;
    attach();
    auto* finder = query<IParameterFinder>(view);
    ASSERT_NE(finder, nullptr);
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(display, screen, 171, 127, CurrentTime);
    withWatchdog("serving edits and finding parameters", [&] {
        for (int step = 0; step < 10; ++step)
        {
            XTestFakeButtonEvent(display, step % 2 ? 5 : 4, True, CurrentTime);
            XTestFakeButtonEvent(display, step % 2 ? 5 : 4, False, CurrentTime);
            XSync(display, False);
            const int ends = handler.ends.load();
            const auto end = std::chrono::steady_clock::now() + 2s;
            while (handler.ends.load() == ends && std::chrono::steady_clock::now() < end)
            {
                ParamID id = kNoParamId;
                finder->findParameter(171, 127, id);
                handler.serve();
                std::this_thread::sleep_for(2ms);
            }
            EXPECT_GT(handler.ends.load(), ends) << "step " << step << " made no edit";
        }
    });
    finder->release();
}

// A run loop with one mutex over its handler list, held while it calls them: the view is
// attached and removed on the main thread while the runner calls the handlers.
TEST_F(Vst3HostLocks, ARunLoopThatHoldsItsListWhileCallingTheHandlers)
{
    ThreadedRunLoop plain(true);
    plain.start();
    withWatchdog("attaching and removing under a run loop that holds its list", [&] {
        Rounds rounds(300, 8);
        for (int round = 0; rounds.next(); ++round)
        {
            IPlugView* v = controller->createView(ViewType::kEditor);
            ASSERT_NE(v, nullptr);
            v->setFrame(&plain);
            ASSERT_EQ(v->attached(x11.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
            // Now and then the runner turns while the view is attached.
            if (round % 16 == 0)
            {
                const int turns = plain.turns.load();
                EXPECT_TRUE(waitFor([&] { return plain.turns.load() > turns; }, 1000));
            }
            EXPECT_EQ(v->removed(), kResultOk);
            v->setFrame(nullptr);
            EXPECT_EQ(v->release(), 0u);
        }
    }, 60s);
    plain.stop();
    EXPECT_EQ(plain.registered(), 0u);
}

// A runner that has the handlers in hand, without references, and calls them while the
// main thread removes the view and lets it go: what it calls is still there.
TEST_F(Vst3HostLocks, ARunnerCallsTheHandlersWhileTheViewIsRemoved)
{
    ThreadedRunLoop careless(false, true);
    careless.start();
    withWatchdog("removing views under a runner that calls", [&] {
        Rounds rounds(200, 8);
        for (int round = 0; rounds.next(); ++round)
        {
            IPlugView* v = controller->createView(ViewType::kEditor);
            ASSERT_NE(v, nullptr);
            v->setFrame(&careless);
            ASSERT_EQ(v->attached(x11.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
            std::this_thread::sleep_for(std::chrono::microseconds(200 + (round * 37) % 2000));
            EXPECT_EQ(v->removed(), kResultOk);
            v->setFrame(nullptr);
            EXPECT_EQ(v->release(), 0u);
        }
    }, 60s);
    careless.stop();
}

//------------------------------------------------------------------------------------------------
// VST 2.4: a host that idles the editor on one thread and holds its lock on another.

struct Vst2Host
{
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        switch (opcode)
        {
        case audioMasterVersion: return 2400;
        case audioMasterAutomate:
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
        {
            ++waiting;
            {
                std::lock_guard<std::mutex> lock(hostLock);
            }
            --waiting;
            if (opcode == audioMasterEndEdit)
                ++ends;
            return 0;
        }
        default: return 0;
        }
    }
    static inline std::mutex hostLock;
    static inline std::atomic<int> waiting{0};
    static inline std::atomic<int> ends{0};
};

class Vst2HostLocks : public X11ParentTest
{
protected:
    Vst2HostLocks() : X11ParentTest(0, 0, 800, 600, X11Parent::kNeedXTest) {}
    void SetUp() override
    {
        X11ParentTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(effect.create(bundle, Vst2Host::callback));
        effect.dispatch(effOpen);
    }
    void TearDown() override
    {
        stopIdling();
        if (effect.effect)
            effect.dispatch(effEditClose);
        effect.close();
    }

    // The host's idle thread: effEditIdle every 2 ms.
    void startIdling()
    {
        idling = true;
        idler = std::thread([this] {
            while (idling.load())
            {
                effect.dispatch(effEditIdle);
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    void stopIdling()
    {
        idling = false;
        if (idler.joinable())
            idler.join();
    }

    void callWhileTheIdlerWaits(const std::string& what, const std::function<void()>& call)
    {
        SCOPED_TRACE(what);
        const int ends = Vst2Host::ends.load();
        {
            std::unique_lock<std::mutex> held(Vst2Host::hostLock);
            const int screen = DefaultScreen(display);
            XTestFakeMotionEvent(display, screen, 171, 127, CurrentTime);
            XTestFakeButtonEvent(display, 4, True, CurrentTime);
            XTestFakeButtonEvent(display, 4, False, CurrentTime);
            XSync(display, False);
            ASSERT_TRUE(waitFor([] { return Vst2Host::waiting.load() > 0; }))
                << "the wheel step made no edit";
            withWatchdog(what + " while the host's idle thread waited for the host's lock",
                         call);
        }
        EXPECT_TRUE(waitFor([&] { return Vst2Host::ends.load() > ends; }))
            << "the edit gesture did not end";
    }

    BundleLoader bundle; // the base's display closes after it
    Vst2Effect effect;
    std::atomic<bool> idling{false};
    std::thread idler;
};

TEST_F(Vst2HostLocks, ClosingAnInstanceThatNeverOpenedItsEditor)
{
    ASSERT_EQ(effect.dispatch(effEditOpen, 0, 0, x11.handle()), 1);
    startIdling();
    callWhileTheIdlerWaits("closing an instance that never opened its editor", [&] {
        Vst2Effect other;
        ASSERT_TRUE(other.create(bundle, Vst2Host::callback));
        other.dispatch(effOpen);
        other.close();
    });
}

TEST_F(Vst2HostLocks, ClosingTheEditor)
{
    ASSERT_EQ(effect.dispatch(effEditOpen, 0, 0, x11.handle()), 1);
    startIdling();
    callWhileTheIdlerWaits("closing the editor", [&] { effect.dispatch(effEditClose); });
    stopIdling();
    EXPECT_TRUE(x11.children().empty());
}

} // namespace
