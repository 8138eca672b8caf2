// The plug-in's editor view in a host that attaches and removes the view on its main
// thread but turns its run loop (the timers and the X connection's descriptor that
// the view registered with IRunLoop) on a second thread of its own, one thread at a
// time; the audio runs on a third. Through the built bundle, under xvfb-run.
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "BundleLoader.h"
#include "PlugFrame.h"
#include "X11Parent.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

// The host's second thread: runs one task at a time while the caller waits, so the
// host's threads take turns as such a host's do.
class Runner
{
public:
    Runner() : thread([this] { loop(); }) {}
    ~Runner()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }
    void run(const std::function<void()>& f)
    {
        std::unique_lock<std::mutex> lock(mutex);
        task = &f;
        changed.notify_all();
        changed.wait(lock, [this] { return task == nullptr; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            changed.wait(lock, [this] { return quit || task; });
            if (!task)
                return;
            lock.unlock();
            (*task)();
            lock.lock();
            task = nullptr;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    const std::function<void()>* task = nullptr;
    bool quit = false;
    std::thread thread; // last: starts once the rest is there
};

class RunnerThreadHost : public X11ParentTest
{
protected:
    RunnerThreadHost() : X11ParentTest(0, 0, 800, 600, X11Parent::kNeedXTest) {}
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
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(true), kResultOk);
        ASSERT_EQ(processor->setProcessing(true), kResultOk);
    }
    void TearDown() override
    {
        if (!component)
            return;
        processor->setProcessing(false);
        component->setActive(false);
        EXPECT_EQ(component->terminate(), kResultOk);
        EXPECT_EQ(component->release(), 0u);
    }

    // Turns the host's loop on the runner until `done`, at most about `ms`.
    bool turnUntil(const std::function<bool()>& done, int ms = 2000)
    {
        bool reached = false;
        runner.run([&] { reached = plugFrame.runUntil(done, true, ms); });
        return reached;
    }

    // The main knob's square (80, 36, 262, 218) as the editor's window shows it.
    std::vector<unsigned long> knob(Window editor)
    {
        const std::vector<unsigned long> all = x11.pixels(editor, 340, 300);
        std::vector<unsigned long> square;
        if (all.empty())
            return square;
        for (int y = 36; y < 218; ++y)
            for (int x = 80; x < 262; ++x)
                square.push_back(all[static_cast<size_t>(y) * 340 + static_cast<size_t>(x)]);
        return square;
    }

    // One block on the audio thread that sets parameter 0, as the host's automation does.
    void automate(ParamValue value)
    {
        std::thread audio([&] {
            StereoBuffers buffers(64);
            ParamChanges changes;
            changes.add(0, {{0, value}});
            ProcessData data{};
            buffers.attach(data, 64);
            data.inputParameterChanges = &changes;
            EXPECT_EQ(processor->process(data), kResultOk);
        });
        audio.join();
    }

    BundleLoader bundle; // the base's display closes after it
    HostApplication hostApp{u"Ferrovane Runner Host"};
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    ComponentHandler handler;
    FakePlugFrame plugFrame;
    Runner runner;
};

// The editor draws, follows a drag and shows the host's automation while its loop turns
// on the runner only.
TEST_F(RunnerThreadHost, TheEditorDrawsAndFollowsValuesOnTheHostsLoopThread)
{
    IPlugView* view = controller->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&plugFrame), kResultTrue);
    ASSERT_EQ(view->attached(x11.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    const std::vector<Window> embedded = x11.children();
    ASSERT_EQ(embedded.size(), 1u);
    const Window editor = embedded[0];
    EXPECT_EQ(plugFrame.events.size(), 1u) << "the X connection is read on the host's loop";

    turnUntil([] { return false; }, 100);
    const std::vector<unsigned long> atHalf = knob(editor);
    ASSERT_FALSE(atHalf.empty());

    // A drag upwards on the main knob, each step read on the runner before the next.
    auto step = [&](const std::function<void()>& send) {
        send();
        XSync(display, False);
        const size_t before = handler.calls.size();
        turnUntil([&] { return handler.calls.size() != before; }, 200);
    };
    const int screen = DefaultScreen(display);
    step([&] { XTestFakeMotionEvent(display, screen, 171, 127, CurrentTime); });
    step([&] { XTestFakeButtonEvent(display, 1, True, CurrentTime); });
    for (int y = 117; y >= 57; y -= 10)
        step([&] { XTestFakeMotionEvent(display, screen, 171, y, CurrentTime); });
    step([&] { XTestFakeButtonEvent(display, 1, False, CurrentTime); });
    ASSERT_GE(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls.front(), (ComponentHandler::Call{'b', 0, 0.0}));
    EXPECT_EQ(handler.calls.back(), (ComponentHandler::Call{'e', 0, 0.0}));
    EXPECT_GT(controller->getParamNormalized(0), 0.5) << "the drag moved the knob";
    EXPECT_TRUE(turnUntil([&] { return knob(editor) != atHalf; }))
        << "the drag was not drawn";

    // The host's automation sets 0.5 again on the audio thread: the knob shows it.
    automate(0.5);
    EXPECT_TRUE(turnUntil([&] { return knob(editor) == atHalf; }))
        << "the host's value was not shown";

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(x11.children().empty());
    EXPECT_TRUE(plugFrame.events.empty());
    EXPECT_TRUE(plugFrame.timers.empty());
    EXPECT_EQ(view->setFrame(nullptr), kResultTrue);
    EXPECT_EQ(view->release(), 0u);
}

} // namespace
