// The effect's editor as VST 2.4 hosts drive it, through VSTPluginMain of the built
// library in an X11 parent window (run under xvfb-run): the threads a host may use
// for creating and for the editor, answers of effEditOpen, and X errors when the host
// destroys its window under an open editor.
#include "BundleLoader.h"
#include "X11Parent.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace TestHost;

namespace {

using namespace std::chrono_literals;

struct HostCall
{
    VstInt32 opcode;
    VstInt32 index;
    float opt;
    std::thread::id thread;
};

// The host callback: keeps the editor's calls with the thread they came on.
struct HostLog
{
    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                              float opt)
    {
        if (opcode == audioMasterVersion)
            return 2400;
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({opcode, index, opt, std::this_thread::get_id()});
        return 0;
    }
    static std::vector<HostCall> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<HostCall> all;
        all.swap(calls);
        return all;
    }
    static bool seen(VstInt32 opcode)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(calls.begin(), calls.end(),
                           [opcode](const HostCall& c) { return c.opcode == opcode; });
    }
    static inline std::mutex mutex;
    static inline std::vector<HostCall> calls;
};

// The host's side of X: its own connection and a mapped top-level parent window.
// Used on one thread at a time, as Xlib wants without XInitThreads.
struct HostWindow : X11Parent
{
    HostWindow() { open(50, 50, 420, 360); noWindow = window + 0x100000; }
    // One BadWindow error on the host's own display, also after its window is gone.
    void causeError()
    {
        XMapWindow(display, noWindow);
        XSync(display, False);
    }
    Window noWindow = 0;
};

class Vst2EditorHost : public testing::Test
{
protected:
    void SetUp() override
    {
        XSetErrorHandler(nullptr); // Xlib's own handler, as in a host that sets none
        {
            X11Parent probe;
            if (const char* missing = probe.connect(X11Parent::kNeedXTest))
                GTEST_SKIP() << missing;
        }
        ASSERT_TRUE(bundle.open());
        ASSERT_NE(bundle.symbol<BundleLoader::PluginMainFunction>("VSTPluginMain"), nullptr);
        HostLog::take();
    }
    void TearDown() override
    {
        effects.clear(); // effClose, before the library closes
        XSetErrorHandler(nullptr);
    }

    AEffect* create()
    {
        auto effect = std::make_unique<Vst2Effect>();
        EXPECT_TRUE(effect->create(bundle, HostLog::callback));
        if (!effect->effect)
            return nullptr;
        effect->dispatch(effOpen);
        effects.push_back(std::move(effect));
        return effects.back()->effect;
    }
public:
    static VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0,
                              VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // Idles the editor as a host's GUI loop does, until `done` or the time is up.
    static bool idleUntil(AEffect* effect, const std::function<bool()>& done,
                          std::chrono::milliseconds limit = 3000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            dispatch(effect, effEditIdle);
            if (done())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    static void idleFor(AEffect* effect, std::chrono::milliseconds time)
    {
        idleUntil(effect, [] { return false; }, time);
    }

protected:
    BundleLoader bundle;
    std::vector<std::unique_ptr<Vst2Effect>> effects;
};

// Open, idle, drag the main knob with the server's pointer and close, all on the
// calling thread; checks go through gtest, which takes them from any thread.
void editorSession(AEffect* effect)
{
    HostWindow host;
    ASSERT_NE(host.display, nullptr);
    ERect* rect = nullptr;
    ASSERT_EQ(Vst2EditorHost::dispatch(effect, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_GT(rect->right, 262) << "the bitmaps were found";
    ASSERT_EQ(Vst2EditorHost::dispatch(effect, effEditOpen, 0, 0, host.handle()), 1);
    ASSERT_EQ(host.children().size(), 1u) << "the editor's window is in the host's";
    Vst2EditorHost::idleFor(effect, 100ms);

    // The main knob's centre, in root coordinates.
    const auto [x, y] = host.onRoot(host.children()[0], 171, 127);
    XTestFakeMotionEvent(host.display, -1, x, y, 0);
    XTestFakeButtonEvent(host.display, 1, True, 0);
    XFlush(host.display);
    EXPECT_TRUE(Vst2EditorHost::idleUntil(effect, [] { return HostLog::seen(audioMasterBeginEdit); }));
    for (int step = 1; step <= 8; ++step)
    {
        XTestFakeMotionEvent(host.display, -1, x, y - 10 * step, 0);
        XFlush(host.display);
        Vst2EditorHost::idleFor(effect, 15ms);
    }
    XTestFakeButtonEvent(host.display, 1, False, 0);
    XFlush(host.display);
    EXPECT_TRUE(Vst2EditorHost::idleUntil(effect, [] { return HostLog::seen(audioMasterEndEdit); }));

    Vst2EditorHost::dispatch(effect, effEditClose);
    EXPECT_EQ(host.children().size(), 0u) << "closing takes the window out";
}

void onThread(const std::function<void()>& f)
{
    std::thread worker(f);
    worker.join();
}

struct Arrangement
{
    const char* name;
    bool createOnWorker;
    bool editorOnWorker;
};

// VST 2.4 lets a host create on one thread and open, idle and close the editor on
// another, or do everything on one thread.
TEST_F(Vst2EditorHost, EditorWorksOnTheThreadThatOpensIt)
{
    const Arrangement arrangements[] = {
        {"all on one thread", false, false},
        {"created here, editor on a worker (a host's own X thread)", false, true},
        {"created on a worker (a scan), editor here", true, false},
        {"created and editor on two workers, one after the other", true, true},
    };
    for (const Arrangement& a : arrangements)
    {
        SCOPED_TRACE(a.name);
        AEffect* effect = nullptr;
        auto make = [&] { effect = create(); };
        a.createOnWorker ? onThread(make) : make();
        ASSERT_NE(effect, nullptr);
        HostLog::take();
        std::thread::id editorThread;
        auto session = [&] {
            editorThread = std::this_thread::get_id();
            editorSession(effect);
        };
        a.editorOnWorker ? onThread(session) : session();

        const std::vector<HostCall> calls = HostLog::take();
        std::vector<VstInt32> gesture;
        float last = 0.f;
        for (const HostCall& c : calls)
        {
            EXPECT_EQ(c.thread, editorThread) << "opcode " << c.opcode;
            EXPECT_EQ(c.index, 0);
            if (gesture.empty() || gesture.back() != c.opcode)
                gesture.push_back(c.opcode);
            if (c.opcode == audioMasterAutomate)
                last = c.opt;
        }
        EXPECT_EQ(gesture, (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate,
                                                  audioMasterEndEdit}));
        EXPECT_GT(last, 0.5f) << "dragged up from the centre";
        EXPECT_EQ(effect->getParameter(effect, 0), last);
    }
}

TEST_F(Vst2EditorHost, OpenWithoutAWindowAnswersZero)
{
    AEffect* effect = create();
    ASSERT_NE(effect, nullptr);
    HostWindow host;
    ASSERT_NE(host.display, nullptr);
    const Window noWindow = host.window + 0x100000;
    EXPECT_EQ(dispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(noWindow)), 0);
    {
        const std::string display = std::getenv("DISPLAY");
        setenv("DISPLAY", ":9999", 1);
        EXPECT_EQ(dispatch(effect, effEditOpen, 0, 0, host.handle()), 0) << "no display";
        setenv("DISPLAY", display.c_str(), 1);
    }
    EXPECT_EQ(host.children().size(), 0u);
    dispatch(effect, effEditIdle);
    dispatch(effect, effEditClose);
    EXPECT_EQ(dispatch(effect, effEditOpen, 0, 0, host.handle()), 1) << "a good parent still works";
    EXPECT_EQ(host.children().size(), 1u);
    dispatch(effect, effEditClose);
}

// Editors of two effects open on two threads at once: each opens, idles and closes on
// its own thread, the kit turned by one of them at a time.
TEST_F(Vst2EditorHost, EditorsOpenOnTwoThreadsAtOnce)
{
    AEffect* first = create();
    AEffect* second = create();
    ASSERT_TRUE(first && second);
    HostWindow host;
    ASSERT_NE(host.display, nullptr);
    ASSERT_EQ(dispatch(first, effEditOpen, 0, 0, host.handle()), 1);
    VstIntPtr whileOpen = -1;
    size_t childrenWhileOpen = 0, childrenAfterClose = 1;
    onThread([&] {
        HostWindow other;
        whileOpen = dispatch(second, effEditOpen, 0, 0, other.handle());
        childrenWhileOpen = other.children().size();
        dispatch(second, effEditIdle);
        dispatch(second, effEditClose);
        childrenAfterClose = other.children().size();
    });
    dispatch(first, effEditIdle);
    EXPECT_EQ(host.children().size(), 1u);
    dispatch(first, effEditClose);
    EXPECT_EQ(whileOpen, 1);
    EXPECT_EQ(childrenWhileOpen, 1u);
    EXPECT_EQ(childrenAfterClose, 0u);
    EXPECT_TRUE(host.children().empty());
}

// A host that destroys its window under an open editor: the editor then draws into
// and destroys windows that are gone. With no error handler of the host's, Xlib's
// default one would end the process.
TEST_F(Vst2EditorHost, DestroyedParentDoesNotEndAHostWithoutAnErrorHandler)
{
    AEffect* effect = create();
    ASSERT_NE(effect, nullptr);
    HostWindow host;
    ASSERT_NE(host.display, nullptr);
    ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0, host.handle()), 1);
    idleFor(effect, 50ms);
    host.destroyWindow();
    for (float value : {0.1f, 0.9f, 0.3f})
    {
        effect->setParameter(effect, 0, value); // something to draw
        idleFor(effect, 40ms);
    }
    dispatch(effect, effEditClose);
    EXPECT_EQ(dispatch(effect, effEditOpen, 0, 0, HostWindow().handle()), 1) << "still working";
    dispatch(effect, effEditClose);
}

struct ErrorLog
{
    static int handler(Display* display, XErrorEvent* error)
    {
        seen.push_back({display, error->error_code});
        return 0;
    }
    static inline std::vector<std::pair<Display*, int>> seen;
};

// A host with a handler of its own: the editor's errors do not reach it, its own
// errors still do, while the editor is open and after it closed.
TEST_F(Vst2EditorHost, HostErrorHandlerHearsOnlyTheHostsErrors)
{
    AEffect* effect = create();
    ASSERT_NE(effect, nullptr);
    HostWindow host;
    ASSERT_NE(host.display, nullptr);
    ErrorLog::seen.clear();
    XSetErrorHandler(ErrorLog::handler);

    ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0, host.handle()), 1);
    idleFor(effect, 50ms);
    host.causeError();
    host.destroyWindow();
    effect->setParameter(effect, 0, 0.1f);
    idleFor(effect, 50ms);
    dispatch(effect, effEditClose);
    host.causeError();

    const std::vector<std::pair<Display*, int>> expected(2, {host.display, BadWindow});
    EXPECT_EQ(ErrorLog::seen, expected);
    EXPECT_EQ(XSetErrorHandler(nullptr), &ErrorLog::handler) << "the host's handler is back";
}

// A host handler that passes every error on to the handler it replaced, as hosts and
// other plug-ins do; its nesting is capped so that a ring of handlers fails the test
// instead of overflowing the stack.
struct ChainingHandler
{
    static int handler(Display* display, XErrorEvent* error)
    {
        ++calls;
        if (++depth > deepest)
            deepest = depth;
        if (depth < 50 && previous)
            previous(display, error);
        --depth;
        return 0;
    }
    static inline XErrorHandler previous = nullptr;
    static inline int calls = 0;
    static inline int depth = 0;
    static inline int deepest = 0;
};

// The host installs its chaining handler while the editor is open, so it chains to
// the editor's; the editor closes and opens again and now sits on top of the host's
// handler. One error of the host then reaches the host once and goes no further.
TEST_F(Vst2EditorHost, ChainingHostHandlerInstalledWhileTheEditorIsOpen)
{
    AEffect* effect = create();
    ASSERT_NE(effect, nullptr);
    HostWindow host;
    ASSERT_NE(host.display, nullptr);

    ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0, host.handle()), 1);
    idleFor(effect, 30ms);
    ChainingHandler::previous = XSetErrorHandler(ChainingHandler::handler);
    ChainingHandler::calls = ChainingHandler::deepest = 0;
    dispatch(effect, effEditClose);
    ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0, host.handle()), 1);
    idleFor(effect, 30ms);

    host.causeError();
    EXPECT_EQ(ChainingHandler::calls, 1) << "the host hears its error once";
    EXPECT_EQ(ChainingHandler::deepest, 1) << "the handlers called each other";

    dispatch(effect, effEditClose);
    EXPECT_EQ(XSetErrorHandler(ChainingHandler::handler), &ChainingHandler::handler)
        << "the host's handler is back";
    host.causeError();
    EXPECT_EQ(ChainingHandler::calls, 2) << "and still hears its errors";
    EXPECT_EQ(ChainingHandler::deepest, 1);
    ChainingHandler::previous = nullptr; // the library's handler goes with the library
}

} // namespace
