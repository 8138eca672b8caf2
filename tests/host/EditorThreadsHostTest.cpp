// What the editor tells the host (VST 3: beginEdit, performEdit, endEdit; VST 2.4:
// audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit) in hosts that drive
// editors from more than one thread, through the built library under xvfb-run with
// real pointer events (XTest):
// - an instance's edits come on the thread that drives that instance's editor, in the
//   order of the gesture, whatever other instances' threads do meanwhile;
// - nothing returns into, or is sent for, a plug-in that the host has let go;
// - a gesture that the host cuts off (closing the editor, unmapping its window) ends,
//   and the next gesture belongs to the control under the pointer.
// A watchdog ends the program with a message instead of letting a deadlock hang the run.
#define INIT_CLASS_IID // this program defines the interface IDs it uses
#include "BundleLoader.h"
#include "HostThreads.h"
#include "PlugFrame.h"
#include "X11Parent.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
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

// The main knob's centre and the resonance knob's centre, in editor coordinates; the
// editor sits at its parent's origin.
constexpr int kMainX = 171, kMainY = 127; // knob at 80..262 x 36..218
constexpr int kResoX = 282, kResoY = 246; // knob at 252..312 x 216..276
constexpr int kWebX = 289, kWebY = 33;     // web-page button at 238..340 x 0..66

// Ends the program when the running test, its set-up and tear-down included, has not
// ended within `limit`: the first member of each fixture, so it goes last.
class TestWatchdog : public Watchdog
{
public:
    explicit TestWatchdog(std::chrono::seconds limit = 60s) : Watchdog(runningTest(), limit) {}

private:
    static std::string runningTest()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        return info ? std::string("the test ") + info->test_suite_name() + "." + info->name()
                    : std::string("a test");
    }
};

//------------------------------------------------------------------------------------------------
// Edits as a host hears them

struct Edit
{
    char kind; // 'b' begin, 'p' perform, 'e' end
    uint32 id;
    double value;
    std::thread::id thread;
};

std::string describe(const std::vector<Edit>& edits, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to && i < edits.size(); ++i)
        text += (text.empty() ? "" : " ") + std::string(1, edits[i].kind) +
                std::to_string(edits[i].id);
    return text;
}

// Empty when the edits of every parameter are well formed: performEdit only between a
// beginEdit and its endEdit, no endEdit without a beginEdit, no beginEdit inside an
// edit of the same parameter, and every edit ended. Otherwise the first fault and the
// calls around it.
std::string malformed(const std::vector<Edit>& edits)
{
    std::map<uint32, size_t> open; // parameter: where its edit began
    for (size_t i = 0; i < edits.size(); ++i)
    {
        const Edit& e = edits[i];
        const bool isOpen = open.count(e.id) != 0;
        const char* fault = nullptr;
        if (e.kind == 'b' && isOpen)
            fault = "beginEdit inside an edit of the same parameter";
        else if (e.kind == 'p' && !isOpen)
            fault = "performEdit outside an edit";
        else if (e.kind == 'e' && !isOpen)
            fault = "endEdit without a beginEdit";
        if (fault)
            return "call " + std::to_string(i) + " of " + std::to_string(edits.size()) +
                   ", parameter " + std::to_string(e.id) + ": " + fault + " (calls from " +
                   std::to_string(i >= 8 ? i - 8 : 0) + ": " +
                   describe(edits, i >= 8 ? i - 8 : 0, i + 4) + ")";
        if (e.kind == 'b')
            open[e.id] = i;
        else if (e.kind == 'e')
            open.erase(e.id);
    }
    if (!open.empty())
        return "the edit of parameter " + std::to_string(open.begin()->first) +
               " begun at call " + std::to_string(open.begin()->second) + " never ended";
    return {};
}

// The edits one instance made, from whichever threads it called. `beforeEach` runs on
// the calling thread before an edit is taken down: the host's own work. From the
// moment `closing` is set, every edit is counted as one made while the host let the
// plug-in go.
class EditLog
{
public:
    void add(char kind, uint32 id, double value)
    {
        if (closing.load())
            ++whileClosing;
        if (beforeEach)
            beforeEach();
        std::lock_guard<std::mutex> lock(mutex);
        edits.push_back({kind, id, value, std::this_thread::get_id()});
    }
    std::vector<Edit> all() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return edits;
    }
    size_t size() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return edits.size();
    }
    size_t count(char kind, uint32 id, size_t from = 0) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (size_t i = from; i < edits.size(); ++i)
            n += edits[i].kind == kind && edits[i].id == id;
        return n;
    }

    std::function<void()> beforeEach; // set before the plug-in may call
    std::atomic<bool> closing{false};
    std::atomic<int> whileClosing{0};

private:
    mutable std::mutex mutex;
    std::vector<Edit> edits;
};

class LogHandler : public ComponentHandler
{
public:
    explicit LogHandler(EditLog& log) : log(log) {}
    tresult PLUGIN_API beginEdit(ParamID id) override
    {
        log.add('b', id, 0.0);
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        log.add('p', id, value);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override
    {
        log.add('e', id, 0.0);
        return kResultOk;
    }

private:
    EditLog& log;
};

//------------------------------------------------------------------------------------------------
// The user's pointer, through XTest on the host's own connection

void moveTo(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
}

void button(Display* display, unsigned int which, bool down)
{
    XTestFakeButtonEvent(display, which, down ? True : False, CurrentTime);
    XSync(display, False);
}

void wheelStep(Display* display, bool up)
{
    XTestFakeButtonEvent(display, up ? 4 : 5, True, CurrentTime);
    XTestFakeButtonEvent(display, up ? 4 : 5, False, CurrentTime);
    XSync(display, False);
}

// Waits until the editor's window in `parent` is on the screen, so that the pointer
// events sent next reach it.
bool editorShown(Display* display, Window parent)
{
    return waitFor(
        [&] {
            XSync(display, False);
            Window root = 0, up = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            bool shown = false;
            if (XQueryTree(display, parent, &root, &up, &children, &count))
            {
                for (unsigned int i = 0; i < count && !shown; ++i)
                {
                    XWindowAttributes a{};
                    shown = XGetWindowAttributes(display, children[i], &a) &&
                            a.map_state == IsViewable;
                }
            }
            if (children)
                XFree(children);
            return shown;
        },
        3000);
}

bool editorShown(X11Parent& parent)
{
    return editorShown(parent.display, parent.window);
}

//================================================================================================
// VST 2.4: two effects' editors open; one host thread idles one of them.

// Takes down each edit with the effect it names and the thread it came on. It never
// reads through the AEffect pointer, which may name an effect that is gone.
struct TwoEffectsCallback
{
    struct Call
    {
        AEffect* effect;
        VstInt32 opcode;
        VstInt32 index;
        std::thread::id thread;
    };

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr,
                              void*, float)
    {
        if (opcode == audioMasterVersion)
            return 2400;
        if (opcode != audioMasterAutomate && opcode != audioMasterBeginEdit &&
            opcode != audioMasterEndEdit)
            return 0;
        if (effect && effect == closed.load())
            ++callsAfterClose;
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({effect, opcode, index, std::this_thread::get_id()});
        return 0;
    }
    static std::vector<Call> of(AEffect* effect)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Call> result;
        for (const Call& c : calls)
            if (c.effect == effect)
                result.push_back(c);
        return result;
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
        closed = nullptr;
        callsAfterClose = 0;
    }

    static inline std::mutex mutex;
    static inline std::vector<Call> calls;
    static inline std::atomic<AEffect*> closed{nullptr}; // its effClose has returned
    static inline std::atomic<int> callsAfterClose{0};
};

using Calls = TwoEffectsCallback;

class Vst2TwoEditors : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* missing = px.open(0, 0, 360, 320, X11Parent::kNeedXTest))
            GTEST_SKIP() << missing;
        ASSERT_EQ(py.open(400, 0, 360, 320), nullptr);
        ASSERT_TRUE(bundle.open());
        Calls::clear();
        for (auto [effect, parent] : {std::pair{&x, &px}, std::pair{&y, &py}})
        {
            ASSERT_TRUE(effect->create(bundle, Calls::callback));
            effect->dispatch(effOpen);
            ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, parent->handle()), 1);
            EXPECT_TRUE(editorShown(*parent));
        }
        yEffect = y.effect;
        idling = true;
        idler = std::thread([this] {
            while (idling.load())
            {
                x.dispatch(effEditIdle);
                ++idles;
                std::this_thread::sleep_for(10ms);
            }
        });
        idlerThread = idler.get_id();
    }
    void TearDown() override
    {
        stopIdling();
        for (Vst2Effect* effect : {&x, &y})
            if (effect->effect)
            {
                effect->dispatch(effEditClose);
                effect->close();
            }
        Calls::clear();
    }

    void stopIdling()
    {
        idling = false;
        if (idler.joinable())
            idler.join();
    }

    // A wheel step on Y's main knob; returns once X has been idled a few times since.
    testing::AssertionResult wheelOnY()
    {
        moveTo(py.display, 400 + kMainX, kMainY);
        wheelStep(py.display, true);
        const int since = idles.load();
        if (!waitFor([&] { return idles.load() >= since + 5; }, 3000))
            return testing::AssertionFailure() << "the host's thread stopped idling X";
        return testing::AssertionSuccess();
    }

    // Y's calls that came on the thread that idles X.
    size_t yCallsOnTheIdler()
    {
        size_t n = 0;
        for (const Calls::Call& c : Calls::of(yEffect))
            n += c.thread == idlerThread;
        return n;
    }

    TestWatchdog watchdog;
    X11Parent px, py; // X's and Y's parents; their displays close after the library
    BundleLoader bundle;
    Vst2Effect x, y;
    AEffect* yEffect = nullptr;
    std::atomic<bool> idling{false};
    std::atomic<int> idles{0};
    std::thread idler;
    std::thread::id idlerThread;
};

// Nobody idles Y while a host thread idles X: Y's edits wait for Y's own idle, and
// come on the thread that makes it, in the order of the gesture.
TEST_F(Vst2TwoEditors, AnEffectsEditsComeWithItsOwnIdle)
{
    withWatchdog("a wheel step on one editor while another is idled", [&] {
        ASSERT_TRUE(wheelOnY());
        EXPECT_EQ(yCallsOnTheIdler(), 0u)
            << "Y's edits came on the thread that idles X, from inside X's idle";

        const auto yEnded = [&] {
            for (const Calls::Call& c : Calls::of(yEffect))
                if (c.opcode == audioMasterEndEdit)
                    return true;
            return false;
        };
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (!yEnded() && std::chrono::steady_clock::now() < end)
        {
            y.dispatch(effEditIdle);
            std::this_thread::sleep_for(5ms);
        }
        std::vector<VstInt32> opcodes;
        for (const Calls::Call& c : Calls::of(yEffect))
        {
            opcodes.push_back(c.opcode);
            EXPECT_EQ(c.index, 0);
            EXPECT_EQ(c.thread, std::this_thread::get_id())
                << "opcode " << c.opcode << " did not come on the thread that idles Y";
        }
        EXPECT_EQ(opcodes, (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate,
                                                  audioMasterEndEdit}));
    });
}

// The host closes Y after a wheel step on it, without idling it, while its thread
// keeps idling X: nothing of Y's reaches the host after effClose returned.
TEST_F(Vst2TwoEditors, AnEffectClosedWithEditsWaitingIsNotHeardOfAgain)
{
    withWatchdog("closing an effect while another's editor is idled", [&] {
        ASSERT_TRUE(wheelOnY());
        y.dispatch(effEditClose);
        y.dispatch(effMainsChanged, 0, 0);
        y.close();
        Calls::closed = yEffect;
        const int since = idles.load();
        EXPECT_TRUE(waitFor([&] { return idles.load() >= since + 5; }, 3000));
        stopIdling();
        EXPECT_EQ(Calls::callsAfterClose.load(), 0)
            << "the host was called with Y's record after Y's effClose";
        EXPECT_EQ(yCallsOnTheIdler(), 0u)
            << "Y's edits came on the thread that idles X, from inside X's idle";
    });
}

//================================================================================================
// VST 3: two instances, each view with its host's loop turned by a thread of its own.

struct Vst3Instance
{
    testing::AssertionResult open(BundleLoader& bundle, FUnknown* context, X11Parent& parent)
    {
        component = bundle.createComponent(context);
        if (!component)
            return testing::AssertionFailure() << "the factory made no component";
        controller = query<IEditController>(component);
        if (!controller)
            return testing::AssertionFailure() << "no controller";
        controller->release(); // a face of the component, which keeps it
        if (controller->setComponentHandler(&handler) != kResultTrue)
            return testing::AssertionFailure() << "the handler was refused";
        view = controller->createView(ViewType::kEditor);
        if (!view || view->setFrame(&loop) != kResultTrue ||
            view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID) != kResultOk)
            return testing::AssertionFailure() << "the view did not attach";
        attached = true;
        loop.start();
        thread = loop.thread();
        if (!editorShown(parent))
            return testing::AssertionFailure() << "the editor's window was not shown";
        return testing::AssertionSuccess();
    }
    void close()
    {
        if (view)
        {
            if (attached)
            {
                EXPECT_EQ(view->removed(), kResultOk);
            }
            view->setFrame(nullptr);
            view->release();
            view = nullptr;
        }
        loop.stop();
        if (component)
        {
            EXPECT_EQ(component->terminate(), kResultOk);
            EXPECT_EQ(component->release(), 0u);
            component = nullptr;
        }
    }
    ~Vst3Instance() { close(); }

    EditLog log;
    LogHandler handler{log};
    ThreadedRunLoop loop{false};
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    IPlugView* view = nullptr;
    bool attached = false;
    std::thread::id thread; // the loop's
};

class Vst3TwoLoopThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* missing = pa.open(0, 0, 360, 320, X11Parent::kNeedXTest))
            GTEST_SKIP() << missing;
        ASSERT_EQ(pb.open(400, 0, 360, 320), nullptr);
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(bundle.enterModule());
        // A's host works a little on every edit: 0.1 to 1 ms.
        a.log.beforeEach = [] {
            static std::atomic<unsigned> n{0};
            std::this_thread::sleep_for(std::chrono::microseconds(100 + (n++ * 397u) % 901u));
        };
        ASSERT_TRUE(a.open(bundle, &hostApp, pa));
        ASSERT_TRUE(b.open(bundle, &hostApp, pb));
    }
    void TearDown() override
    {
        a.close();
        b.close();
    }

    TestWatchdog watchdog;
    X11Parent pa, pb; // their displays close after the library
    BundleLoader bundle;
    HostApplication hostApp{u"Ferrovane Host With A Loop Thread Per Editor"};
    Vst3Instance a, b;
};

TEST_F(Vst3TwoLoopThreads, EditsComeOnTheirOwnLoopsThreadInGestureOrder)
{
    withWatchdog("drags and wheel steps on one of two editors", [&] {
        Display* d = pa.display;
        auto pause = [] { std::this_thread::sleep_for(3ms); };
        for (int gesture = 0; gesture < 12; ++gesture)
        {
            const int direction = gesture % 2 ? 1 : -1; // up first
            moveTo(d, kMainX, kMainY);
            button(d, 1, true);
            pause();
            for (int step = 1; step <= 10; ++step)
            {
                moveTo(d, kMainX, kMainY + direction * 6 * step);
                pause();
            }
            button(d, 1, false);
            pause();
            wheelStep(d, gesture % 2 == 0);
            pause();
            wheelStep(d, gesture % 2 != 0);
            pause();
        }
        // Until A's host has heard everything.
        size_t heard = a.log.size();
        do
        {
            heard = a.log.size();
            std::this_thread::sleep_for(150ms);
        } while (a.log.size() != heard);
    }, 30s);

    const std::vector<Edit> edits = a.log.all();
    ASSERT_FALSE(edits.empty()) << "the gestures made no edit";
    size_t onB = 0, elsewhere = 0;
    for (const Edit& e : edits)
    {
        onB += e.thread == b.thread;
        elsewhere += e.thread != b.thread && e.thread != a.thread;
    }
    EXPECT_EQ(onB + elsewhere, 0u) << "of A's " << edits.size() << " edits, " << onB
                                   << " came on B's loop thread and " << elsewhere
                                   << " on other threads, not on A's";
    EXPECT_EQ(malformed(edits), "");
    EXPECT_EQ(b.log.size(), 0u) << "B made edits nobody asked for";
}

//================================================================================================
// Gestures that the host cuts off, in both formats. The host drives the editor on its
// main thread: it turns its loop (VST 3) or idles the editor (VST 2.4).

class HostedEditor
{
public:
    virtual ~HostedEditor() = default;
    virtual testing::AssertionResult open(BundleLoader& bundle, void* parent) = 0;
    // One turn of the host's loop, or one effEditIdle.
    virtual void drive() = 0;
    // IPlugView::removed, or effEditClose.
    virtual void closeEditor() = 0;
    // The plug-in goes without its editor closed first.
    virtual void destroy() = 0;
    virtual double value(uint32 id) = 0;

    EditLog log;
};

class Vst3Editor : public HostedEditor
{
public:
    ~Vst3Editor() override
    {
        if (view)
        {
            if (attached)
                view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        if (component)
        {
            component->terminate();
            component->release();
        }
    }
    testing::AssertionResult open(BundleLoader& bundle, void* parent) override
    {
        if (!bundle.createPlugin(&hostApp, component, processor, controller))
            return testing::AssertionFailure() << "no plug-in";
        processor->release(); // faces of the component, which keeps them
        controller->release();
        controller->setComponentHandler(&handler);
        view = controller->createView(ViewType::kEditor);
        if (!view || view->setFrame(&frame) != kResultTrue ||
            view->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
            return testing::AssertionFailure() << "the view did not attach";
        attached = true;
        return testing::AssertionSuccess();
    }
    void drive() override
    {
        frame.fireEvents();
        frame.fireTimers();
    }
    void closeEditor() override
    {
        view->removed();
        attached = false;
    }
    void destroy() override
    {
        component->terminate();
        view->release();
        view = nullptr;
        component->release();
        component = nullptr;
    }
    double value(uint32 id) override { return controller->getParamNormalized(id); }

private:
    HostApplication hostApp{u"Ferrovane Gesture Host"};
    LogHandler handler{log};
    FakePlugFrame frame;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IPlugView* view = nullptr;
    bool attached = false;
};

class Vst2Editor : public HostedEditor
{
public:
    Vst2Editor() { current = &log; }
    ~Vst2Editor() override
    {
        if (effect.effect && editorOpen)
            effect.dispatch(effEditClose);
        effect.close();
        current = nullptr;
    }
    testing::AssertionResult open(BundleLoader& bundle, void* parent) override
    {
        if (!effect.create(bundle, callback))
            return testing::AssertionFailure() << "no effect";
        effect.dispatch(effOpen);
        if (effect.dispatch(effEditOpen, 0, 0, parent) != 1)
            return testing::AssertionFailure() << "the editor did not open";
        editorOpen = true;
        return testing::AssertionSuccess();
    }
    void drive() override { effect.dispatch(effEditIdle); }
    void closeEditor() override
    {
        effect.dispatch(effEditClose);
        editorOpen = false;
    }
    void destroy() override { effect.close(); }
    double value(uint32 id) override
    {
        return effect->getParameter(effect.effect, static_cast<VstInt32>(id));
    }

private:
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                              float opt)
    {
        if (opcode == audioMasterVersion)
            return 2400;
        EditLog* log = current.load();
        if (!log || index < 0)
            return 0;
        if (opcode == audioMasterBeginEdit)
            log->add('b', static_cast<uint32>(index), 0.0);
        else if (opcode == audioMasterAutomate)
            log->add('p', static_cast<uint32>(index), opt);
        else if (opcode == audioMasterEndEdit)
            log->add('e', static_cast<uint32>(index), 0.0);
        return 0;
    }
    static inline std::atomic<EditLog*> current{nullptr};

    Vst2Effect effect;
    bool editorOpen = false;
};

class GestureCutOff : public X11ParentTest
{
protected:
    GestureCutOff() : X11ParentTest(0, 0, 800, 600, X11Parent::kNeedXTest) {}
    void SetUp() override
    {
        X11ParentTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(bundle.enterModule());
        standInForXdgOpen();
    }
    void TearDown() override
    {
        letGo();
        if (!folder.empty())
        {
            ::setenv("PATH", savedPath.c_str(), 1);
            std::remove(opened.c_str());
            std::remove((folder + "/xdg-open").c_str());
            ::rmdir(folder.c_str());
        }
    }

    // The web page opens through xdg-open: a stand-in first on the PATH adds a line to
    // `opened` for each page it is asked to open.
    void standInForXdgOpen()
    {
        char name[] = "/tmp/ferrovane-pages-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
        opened = folder + "/opened";
        const std::string script = folder + "/xdg-open";
        {
            std::ofstream out(script);
            out << "#!/bin/sh\necho \"$1\" >> '" << opened << "'\n";
        }
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        ::setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
    }
    size_t pagesOpened() const
    {
        std::ifstream in(opened);
        size_t lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    }

    // The host drives the editor until `done`, for at most about `ms`.
    bool driveUntil(const std::function<bool()>& done, int ms = 500)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;)
        {
            host->drive();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(2ms);
        }
    }
    void press()
    {
        button(display, 1, true);
        held = true;
    }
    void letGo()
    {
        if (held)
            button(display, 1, false);
        held = false;
    }
    // A press on the knob at (x, y) and `steps` moves upwards, each read before the next.
    void dragUp(int x, int y, uint32 tag, int steps)
    {
        moveTo(display, x, y);
        const size_t begins = host->log.count('b', tag);
        press();
        ASSERT_TRUE(driveUntil([&] { return host->log.count('b', tag) > begins; }))
            << "the press on knob " << tag << " began no edit";
        for (int step = 1; step <= steps; ++step)
        {
            const size_t performs = host->log.count('p', tag);
            moveTo(display, x, y - 10 * step);
            ASSERT_TRUE(driveUntil([&] { return host->log.count('p', tag) > performs; }))
                << "move " << step << " on knob " << tag << " made no performEdit";
        }
    }
    // The main knob's edit ended after its last performEdit, among `edits`.
    static bool mainKnobEnded(const std::vector<Edit>& edits)
    {
        bool performed = false, ended = false;
        for (const Edit& e : edits)
        {
            if (e.id == 0 && e.kind == 'p')
            {
                performed = true;
                ended = false;
            }
            else if (e.id == 0 && e.kind == 'e' && performed)
            {
                ended = true;
            }
        }
        return ended;
    }

    enum class Format
    {
        Vst3,
        Vst2
    };
    enum class Cut
    {
        CloseEditor, // removed() or effEditClose
        UnmapParent,   // the host's window unmapped, then the button released
        HideOuterWindow, // the window above the host's window hidden, then released
        HideOnWebButton, // the same during a press on the web-page button
        Destroy          // the plug-in goes without its editor closed
    };
    struct Arrangement
    {
        const char* name;
        Format format;
        Cut cut;
    };

    void run(const Arrangement& a)
    {
        host = a.format == Format::Vst3 ? std::unique_ptr<HostedEditor>(new Vst3Editor)
                                        : std::unique_ptr<HostedEditor>(new Vst2Editor);
        const bool nested = a.cut == Cut::HideOuterWindow || a.cut == Cut::HideOnWebButton;
        const Window in = nested ? x11.makeChild(600, 400) : parent;
        ASSERT_TRUE(host->open(bundle, reinterpret_cast<void*>(in)));
        ASSERT_TRUE(editorShown(display, in));
        if (a.cut == Cut::HideOnWebButton)
        {
            webButtonCutOff();
            letGo();
            host.reset();
            return;
        }
        dragUp(kMainX, kMainY, 0, 4);
        if (HasFatalFailure())
            return;

        switch (a.cut)
        {
        case Cut::CloseEditor:
        {
            host->closeEditor();
            EXPECT_TRUE(mainKnobEnded(host->log.all()))
                << "the editor closed without ending the main knob's edit; heard: "
                << describe(host->log.all(), 0, 100);
            letGo();
            EXPECT_EQ(malformed(host->log.all()), "");
            break;
        }
        case Cut::UnmapParent:
        case Cut::HideOuterWindow:
        {
            // Released while hidden; the host goes on driving the editor meanwhile.
            XUnmapWindow(display, parent);
            XSync(display, False);
            driveUntil([] { return false; }, 30);
            letGo();
            EXPECT_TRUE(driveUntil([&] { return mainKnobEnded(host->log.all()); }))
                << "the main knob's edit did not end; heard: " << describe(host->log.all(), 0, 100);
            XMapWindow(display, parent);
            XSync(display, False);

            // The next drag belongs to the resonance knob, and the main knob stays.
            const double mainKnob = host->value(0);
            const size_t mark = host->log.size();
            moveTo(display, kResoX, kResoY);
            press();
            driveUntil([&] { return host->log.count('b', 2, mark) > 0; }, 300);
            for (int step = 1; step <= 3; ++step)
            {
                const size_t heard = host->log.size();
                moveTo(display, kResoX, kResoY - 10 * step);
                driveUntil([&] { return host->log.size() > heard; }, 200);
            }
            letGo();
            driveUntil([&] { return host->log.count('e', 2, mark) > 0; }, 300);

            const std::vector<Edit> all = host->log.all();
            const std::string heard = describe(all, mark, all.size());
            EXPECT_TRUE(host->log.count('b', 2, mark) > 0 && host->log.count('p', 2, mark) > 0 &&
                        host->log.count('e', 2, mark) > 0)
                << "the drag on the resonance knob made no edit of it; heard: " << heard;
            EXPECT_EQ(host->log.count('p', 0, mark), 0u)
                << "the drag on the resonance knob moved the main knob; heard: " << heard;
            EXPECT_EQ(host->value(0), mainKnob);
            EXPECT_EQ(malformed(all), "");
            break;
        }
        case Cut::HideOnWebButton:
            break;
        case Cut::Destroy:
        {
            host->log.closing = true;
            host->destroy();
            letGo();
            EXPECT_EQ(host->log.whileClosing.load(), 0)
                << "the plug-in called the host while or after it was destroyed";
            break;
        }
        }
        letGo();
        host.reset();
    }

    // A press on the web-page button cut off by hiding the host's window: its edit
    // ends and no page opens. An ordinary click then opens the page.
    void webButtonCutOff()
    {
        std::remove(opened.c_str());
        moveTo(display, kWebX, kWebY);
        press();
        ASSERT_TRUE(driveUntil([&] { return host->log.count('b', 7) == 1; }))
            << "the press on the web-page button began no edit";
        XUnmapWindow(display, parent);
        XSync(display, False);
        driveUntil([] { return false; }, 30);
        letGo();
        EXPECT_TRUE(driveUntil([&] { return host->log.count('e', 7) == 1; }))
            << "the web-page button's edit did not end; heard: "
            << describe(host->log.all(), 0, 100);
        XMapWindow(display, parent);
        XSync(display, False);
        driveUntil([] { return false; }, 300);
        EXPECT_EQ(pagesOpened(), 0u) << "the cut-off press opened the page";

        press();
        ASSERT_TRUE(driveUntil([&] { return host->log.count('b', 7) == 2; }))
            << "the click on the web-page button began no edit";
        letGo();
        EXPECT_TRUE(driveUntil([&] { return host->log.count('e', 7) == 2; }));
        EXPECT_TRUE(waitFor([&] { return pagesOpened() == 1; }, 3000))
            << "the ordinary click opened no page";
        EXPECT_EQ(malformed(host->log.all()), "");
    }

    TestWatchdog watchdog;
    BundleLoader bundle; // the base's display closes after it
    std::unique_ptr<HostedEditor> host;
    bool held = false;
    std::string folder, opened, savedPath;
};

TEST_F(GestureCutOff, TheHostEndsTheGestureOrDropsItWithThePlugIn)
{
    const Arrangement arrangements[] = {
        {"VST 3: the view removed during a drag", Format::Vst3, Cut::CloseEditor},
        {"VST 2.4: the editor closed during a drag", Format::Vst2, Cut::CloseEditor},
        {"VST 3: the host's window unmapped during a drag", Format::Vst3, Cut::UnmapParent},
        {"VST 2.4: the host's window unmapped during a drag", Format::Vst2, Cut::UnmapParent},
        {"VST 3: the window above the host's hidden during a drag", Format::Vst3,
         Cut::HideOuterWindow},
        {"VST 2.4: the window above the host's hidden during a drag", Format::Vst2,
         Cut::HideOuterWindow},
        {"VST 3: the window above the host's hidden during a press on the web-page button",
         Format::Vst3, Cut::HideOnWebButton},
        {"VST 2.4: the window above the host's hidden during a press on the web-page button",
         Format::Vst2, Cut::HideOnWebButton},
        {"VST 3: terminated and released during a drag, the view never removed", Format::Vst3,
         Cut::Destroy},
        {"VST 2.4: effClose during a drag, the editor never closed", Format::Vst2, Cut::Destroy},
    };
    for (const Arrangement& a : arrangements)
    {
        SCOPED_TRACE(a.name);
        withWatchdog(a.name, [&] { run(a); });
        letGo();
        host.reset();
    }
}

//================================================================================================
// VST 3: the host lets the plug-in go while an edit waits for the host's main thread.

// Hands each edit to the host's main thread and waits until it was served there, as a
// host that keeps its model on its main thread does. Notes at entry whether the
// plug-in had been terminated.
class HandingHandler : public ComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(ParamID) override { return hand('b'); }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return hand('p'); }
    tresult PLUGIN_API endEdit(ParamID) override { return hand('e'); }

    // Main thread: the kind of the oldest edit waiting, once one waits; 0 when none
    // came within `ms`.
    char oldestWaiting(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !queue.empty(); }))
            return 0;
        return queue.front()->kind;
    }
    // Main thread: the oldest edit waiting returns into the plug-in.
    void serveOldest()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty())
            return;
        queue.front()->served = true;
        queue.pop_front();
        changed.notify_all();
    }
    void serveAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (Handed* h : queue)
            h->served = true;
        queue.clear();
        changed.notify_all();
    }

    std::atomic<bool> terminated{false};
    std::atomic<int> begunAfterTerminate{0};
    std::atomic<int> underWay{0};

private:
    struct Handed
    {
        char kind;
        bool served = false;
    };

    tresult hand(char kind)
    {
        if (terminated.load())
            ++begunAfterTerminate;
        ++underWay;
        {
            std::unique_lock<std::mutex> lock(mutex);
            Handed handed{kind};
            queue.push_back(&handed);
            changed.notify_all();
            changed.wait(lock, [&] { return handed.served; });
        }
        --underWay;
        return kResultOk;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Handed*> queue;
};

// One VST 3 instance processing, its editor driven by the host's runner thread.
class Vst3OnARunner : public X11ParentTest
{
protected:
    Vst3OnARunner() : X11ParentTest(0, 0, 800, 600, X11Parent::kNeedXTest) {}
    void SetUp() override
    {
        X11ParentTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(bundle.open());
        ASSERT_TRUE(bundle.enterModule());
    }

    // The instance, its edits going to `handler`, its view attached with `loop` as its
    // plug frame and the loop started; then a wheel step on the main knob, read on the
    // runner. The caller holds the component and the view.
    void openAndTurnTheWheel(ComponentHandler& handler, ThreadedRunLoop& loop,
                             IComponent*& component, IPlugView*& view)
    {
        IAudioProcessor* processor = nullptr;
        IEditController* controller = nullptr;
        ASSERT_TRUE(bundle.createPlugin(&hostApp, component, processor, controller));
        processor->release(); // faces of the component, which keeps them
        controller->release();
        ASSERT_EQ(controller->setComponentHandler(&handler), kResultTrue);
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(true), kResultOk);
        ASSERT_EQ(processor->setProcessing(true), kResultOk);
        view = controller->createView(ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&loop), kResultTrue);
        ASSERT_EQ(view->attached(x11.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        loop.start();
        EXPECT_TRUE(editorShown(x11));
        moveTo(display, kMainX, kMainY);
        wheelStep(display, true);
    }

    // The host closes the plug-in on its main thread, all but its last reference.
    void closeAllButTheLastReference(IComponent* component, IPlugView* view)
    {
        EXPECT_EQ(view->removed(), kResultOk);
        view->setFrame(nullptr);
        view->release();
        auto* processor = query<IAudioProcessor>(component);
        ASSERT_NE(processor, nullptr);
        processor->setProcessing(false);
        processor->release();
        component->setActive(false);
        EXPECT_EQ(component->terminate(), kResultOk);
    }

    TestWatchdog watchdog;
    BundleLoader bundle; // the base's display closes after it
    HostApplication hostApp{u"Ferrovane Host With A Runner Thread"};
};

class Vst3ClosedDuringAnEdit : public Vst3OnARunner
{
protected:
    // The host closes the plug-in while the wheel step's edit of `kind` waits for its
    // main thread.
    void closeWhileWaiting(char kind)
    {
        HandingHandler handler;
        ThreadedRunLoop loop(false);
        IComponent* component = nullptr;
        IPlugView* view = nullptr;
        openAndTurnTheWheel(handler, loop, component, view);
        if (HasFatalFailure())
            return;
        char waiting = 0;
        while ((waiting = handler.oldestWaiting(3000)) != 0 && waiting != kind)
            handler.serveOldest();
        EXPECT_EQ(waiting, kind) << "the wheel step made no such edit";

        // The host closes the plug-in and lets its last reference go ...
        closeAllButTheLastReference(component, view);
        handler.terminated = true;
        component->release();
        // ... and only then serves its queue: the edit returns into the plug-in. The
        // runner ends the turn it was in and turns once more with nothing registered.
        const int turns = loop.turns.load();
        EXPECT_TRUE(waitFor([&] {
            handler.serveAll();
            return handler.underWay.load() == 0 && loop.turns.load() >= turns + 2;
        })) << "the host's runner did not come back";
        loop.stop();
        EXPECT_EQ(handler.begunAfterTerminate.load(), 0)
            << "edits began after terminate had returned";
    }
};

TEST_F(Vst3ClosedDuringAnEdit, TheEditUnderWayReturnsSafelyAndNoOtherFollows)
{
    // The edit that waits when the host closes the plug-in: each kind, twice, each with
    // a new instance.
    const char rounds[] = {'b', 'p', 'e', 'b', 'p', 'e'};
    withWatchdog("closing the plug-in while an edit waited for the host's main thread", [&] {
        for (char kind : rounds)
        {
            SCOPED_TRACE(std::string("closed while this edit waited: ") + kind);
            closeWhileWaiting(kind);
            if (HasFatalFailure())
                return;
        }
    }, 30s);
}

//================================================================================================
// VST 3: the host's last references and the runner's go at the same time. The adapter
// keeps a reference on itself while its edit is delivered on the runner; the host
// closes the plug-in and releases it on its main thread meanwhile, so the two threads
// release the adapter together. The handler waits on a plain flag rather than a lock,
// as a host that polls its main thread does: nothing orders the two releases but the
// count itself, and ThreadSanitizer (label `threaded`) sees any read of it that the
// count's own step does not cover.

// Holds the first edit on the runner until the main thread lets it return.
class HoldingHandler : public ComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(ParamID) override { return hold(); }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return hold(); }
    tresult PLUGIN_API endEdit(ParamID) override { return hold(); }

    std::atomic<bool> entered{false};
    std::atomic<bool> mayReturn{false};
    std::atomic<bool> returned{false};

private:
    tresult hold()
    {
        if (entered.exchange(true))
            return kResultOk;
        // Relaxed on purpose: the flag orders nothing between the two threads.
        while (!mayReturn.load(std::memory_order_relaxed))
            std::this_thread::sleep_for(1ms);
        returned.store(true, std::memory_order_relaxed);
        return kResultOk;
    }
};

class Vst3ReleasedOnTwoThreads : public Vst3OnARunner
{
protected:
    // `hostFirst`: the host's last release comes while the edit is still under way on
    // the runner; otherwise the edit returns first and the host's release follows.
    void releaseDuringAnEdit(bool hostFirst)
    {
        HoldingHandler handler;
        ThreadedRunLoop loop(false);
        IComponent* component = nullptr;
        IPlugView* view = nullptr;
        openAndTurnTheWheel(handler, loop, component, view);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] { return handler.entered.load(std::memory_order_relaxed); }))
            << "the wheel step made no edit";

        // Everything but the last reference goes while the edit waits.
        closeAllButTheLastReference(component, view);
        if (hostFirst)
        {
            component->release();
            handler.mayReturn.store(true, std::memory_order_relaxed);
        }
        else
        {
            handler.mayReturn.store(true, std::memory_order_relaxed);
            while (!handler.returned.load(std::memory_order_relaxed))
                std::this_thread::sleep_for(1ms);
            // The runner lets its reference go right after the edit returns.
            std::this_thread::sleep_for(20ms);
            component->release();
        }
        const int turns = loop.turns.load();
        EXPECT_TRUE(waitFor([&] { return loop.turns.load() >= turns + 2; }))
            << "the host's runner did not come back";
        loop.stop();
    }
};

TEST_F(Vst3ReleasedOnTwoThreads, TheAdapterGoesOnceWhicheverReleaseIsLast)
{
    withWatchdog("releasing the plug-in on two threads at once", [&] {
        for (bool hostFirst : {true, false, true, false})
        {
            SCOPED_TRACE(hostFirst ? "the host released first" : "the runner released first");
            releaseDuringAnEdit(hostFirst);
            if (HasFatalFailure())
                return;
        }
    }, 30s);
}

} // namespace
