// The adapter's editor view without a display: the editor draws offscreen, the
// host's run loop is a fake that records registrations and fires them on demand.
#include "HostRunLoop.h"
#include "ViewSupport.h"

#include "runloop.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace TestHost;

namespace {

// The kit's clock in these tests: a host's turn fires the kit's timers that are due.
uint64_t gNow = 1000;
uint64_t testClock()
{
    return gNow;
}

// Calls what the host's loop holds, as it does once every kit timer is due.
void turnLater(FakePlugFrame& plugFrame)
{
    gNow += 1000;
    plugFrame.fireTimers();
}

class View : public testing::Test
{
protected:
    void SetUp() override
    {
        VSTGUI::RunLoop::get().setClock(testClock);
        wrap = makeWrapWithEditor(&editor, &effect);
    }
    void TearDown() override
    {
        EXPECT_FALSE(VSTGUI::RunLoop::get().hostDrives()) << "a host loop stayed installed";
        VSTGUI::RunLoop::get().setClock(nullptr);
    }

    // A new view; its IPlugView face and the view object.
    VST3WrapEditorView* create(ViewPtr& out, FIDString name = "editor")
    {
        out.reset(wrap->createView(name));
        return static_cast<VST3WrapEditorView*>(out.get());
    }

    WrapPtr wrap;
    TestEditor* editor = nullptr;
    TestEffect* effect = nullptr;
};

TEST_F(View, PlatformTypes)
{
    ViewPtr view;
    create(view);
    struct Case
    {
        FIDString type;
        tresult answer;
    };
    const Case cases[] = {
        {"NSView", kResultTrue},       {"HIView", kResultTrue},
        {"X11EmbedWindowID", kResultTrue}, {"nsview", kNotImplemented},
        {"hiview", kNotImplemented},   {"NSView ", kNotImplemented},
        {"NSVie", kNotImplemented},    {"HWND", kNotImplemented},
        {"", kNotImplemented},         {nullptr, kNotImplemented},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type ? c.type : "(null)");
        EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.answer);
    }
}

TEST_F(View, FacesShareOneCount)
{
    ViewPtr view;
    VST3WrapEditorView* object = create(view);
    EXPECT_EQ(object->getRefCount(), 1);

    struct Case
    {
        const char* what;
        const FUID& iid;
        FUnknown* face;
    };
    const Case cases[] = {
        {"IParameterFinder", IParameterFinder::iid, static_cast<IParameterFinder*>(object)},
        {"IPlugView", IPlugView::iid, static_cast<IPlugView*>(object)},
        {"FUnknown", FUnknown::iid, static_cast<FObject*>(object)},
        {"IDependent", IDependent::iid, static_cast<FObject*>(object)},
        {"FObject", FObject::iid, static_cast<FObject*>(object)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        void* face = nullptr;
        ASSERT_EQ(view->queryInterface(c.iid, &face), kResultOk);
        EXPECT_EQ(static_cast<FUnknown*>(face), c.face);
        EXPECT_EQ(object->getRefCount(), 2);
        static_cast<FUnknown*>(face)->release();
    }

    void* face = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(view->queryInterface(IEditController::iid, &face), kNoInterface);

    // In through one face, out through another; the finder face answers the same.
    auto* finder = static_cast<IParameterFinder*>(object);
    EXPECT_EQ(finder->addRef(), 2u);
    ASSERT_EQ(finder->queryInterface(IPlugView::iid, &face), kResultOk);
    EXPECT_EQ(face, static_cast<void*>(view.get()));
    EXPECT_EQ(view->release(), 2u);
    EXPECT_EQ(view->release(), 1u);
    EXPECT_EQ(object->getRefCount(), 1);
}

TEST_F(View, EveryCreateMakesANewViewAndTheNewestIsTheAdapters)
{
    const int32 wrapRefs = wrap->getRefCount();
    ViewPtr first, second;
    create(first, "editor");
    EXPECT_EQ(wrap->editorView, static_cast<VST3WrapEditorView*>(first.get()));
    create(second, "not a view type");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(wrap->editorView, static_cast<VST3WrapEditorView*>(second.get()));
    EXPECT_EQ(wrap->getRefCount(), wrapRefs + 2) << "each view holds the adapter";

    first.reset();
    EXPECT_EQ(wrap->editorView, static_cast<VST3WrapEditorView*>(second.get()))
        << "an older view leaves the back-pointer alone";
    second.reset();
    EXPECT_EQ(wrap->editorView, nullptr);
    EXPECT_EQ(wrap->getRefCount(), wrapRefs);

    ViewPtr unnamed(wrap->createView(nullptr));
    EXPECT_NE(unnamed, nullptr);
}

TEST_F(View, ViewKeepsTheAdapterAlive)
{
    ViewPtr view;
    create(view);
    // The host lets go of the adapter first: the view's reference keeps it, its
    // effect and the editor until the view goes.
    WrapProbe* adapter = wrap.release();
    EXPECT_EQ(adapter->release(), 1u);
    FakePlugFrame plugFrame;
    view->setFrame(&plugFrame);
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    turnLater(plugFrame);
    EXPECT_GT(editor->idles, 0);
    EXPECT_EQ(view->removed(), kResultOk);
    view.reset(); // destroys the view, then the adapter with its effect and editor
    EXPECT_EQ(plugFrame.refs, 1);
}

TEST(ViewWithoutEditor, NoViewAndNoBackPointer)
{
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeTestWrap(TestEffectConfig{}, &effect);
    EXPECT_EQ(wrap->createView("editor"), nullptr);
    EXPECT_EQ(wrap->editorView, nullptr);

    // An editor that is not bound through AEffGUIEditor cannot be shown either.
    effect->setEditor(new AEffEditor(effect)); // the effect owns it
    EXPECT_EQ(wrap->createView("editor"), nullptr);
    EXPECT_EQ(wrap->editorView, nullptr);
}

TEST(ViewSize, FromTheEditorsRecordBeforeAttaching)
{
    struct Case
    {
        ERect record; // top, left, bottom, right
        ViewRect expected;
    };
    const Case cases[] = {
        {{0, 0, 200, 300}, ViewRect(0, 0, 300, 200)},
        {{-5, -3, 32767, -32768}, ViewRect(-3, -5, -32768, 32767)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record.right);
        WrapPtr wrap = makeWrapWithEditor(nullptr, nullptr, c.record);
        ViewPtr view(wrap->createView("editor"));
        ViewRect size(1, 2, 3, 4);
        EXPECT_EQ(view->getSize(&size), kResultTrue);
        EXPECT_EQ(size.left, c.expected.left);
        EXPECT_EQ(size.top, c.expected.top);
        EXPECT_EQ(size.right, c.expected.right);
        EXPECT_EQ(size.bottom, c.expected.bottom);
        EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);

        // onSize stores the host's rectangle; the editor keeps its own size.
        ViewRect granted(0, 0, 640, 480);
        EXPECT_EQ(view->onSize(&granted), kResultTrue);
        EXPECT_EQ(view->getSize(&size), kResultTrue);
        EXPECT_EQ(size.right, 640);
        EXPECT_EQ(size.bottom, 480);
    }
}

TEST_F(View, DetachedViewAnswers)
{
    ViewPtr view;
    VST3WrapEditorView* object = create(view);
    char16 key = 'a';
    EXPECT_EQ(view->onKeyDown(key, VKEY_UP, 0), kResultFalse);
    ParamID tag = 0;
    EXPECT_EQ(object->findParameter(20, 20, tag), kResultFalse);
    EXPECT_EQ(tag, 0xFFFFFFFFu);
    EXPECT_EQ(view->onWheel(3.f), kResultTrue);
    EXPECT_EQ(view->onKeyUp(key, VKEY_UP, 0), kResultFalse);
    EXPECT_EQ(view->onFocus(true), kResultFalse);
    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect constraint(1, 2, 3, 4);
    EXPECT_EQ(view->checkSizeConstraint(&constraint), kResultFalse);
    EXPECT_EQ(constraint.left, 1);
    EXPECT_EQ(constraint.bottom, 4);
    EXPECT_TRUE(editor->log.empty()) << "nothing opened the editor";
    EXPECT_EQ(object->getTimer()->isRunning(), false);
}

TEST_F(View, AttachRemoveAndAttachAgain)
{
    ViewPtr view;
    VST3WrapEditorView* object = create(view);
    FakePlugFrame plugFrame;
    EXPECT_EQ(view->setFrame(&plugFrame), kResultTrue);
    void* parent = nullptr; // the test editor draws offscreen without a parent

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(view->attached(parent, "X11EmbedWindowID"), kResultOk);
        EXPECT_TRUE(object->getTimer()->isRunning());
        EXPECT_TRUE(VSTGUI::RunLoop::get().hostDrives());
        EXPECT_EQ(plugFrame.timersWithInterval(HostRunLoop::kTickMs), 1u)
            << "the host's loop turns the kit";
        const int before = editor->idles;
        turnLater(plugFrame);
        turnLater(plugFrame);
        EXPECT_EQ(editor->idles, before + 2);

        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_FALSE(object->getTimer()->isRunning());
        EXPECT_TRUE(plugFrame.timers.empty()) << "nothing stays with the host's loop";
        EXPECT_TRUE(plugFrame.events.empty());
        EXPECT_FALSE(VSTGUI::RunLoop::get().hostDrives());
        EXPECT_EQ(editor->getFrame(), nullptr);
        turnLater(plugFrame);
        EXPECT_EQ(editor->idles, before + 2);
    }
    EXPECT_EQ(editor->log, (std::vector<std::string>{"open", "close", "open", "close"}));
    view.reset();
    EXPECT_EQ(plugFrame.refs, 1) << "the view balanced its references on the plug frame";
}

TEST_F(View, WithoutAHostLoopTheTimerStaysWithTheKit)
{
    ViewPtr view;
    VST3WrapEditorView* object = create(view);
    FakePlugFrame plugFrame;
    plugFrame.offerRunLoop = false;
    view->setFrame(&plugFrame);
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    EXPECT_FALSE(VSTGUI::RunLoop::get().hostDrives());
    EXPECT_TRUE(object->getTimer()->isRunning());
    EXPECT_EQ(plugFrame.timerRegistrations, 0);
    EXPECT_EQ(view->removed(), kResultOk);

    // No plug frame at all: the same.
    view->setFrame(nullptr);
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(editor->getFrame() != nullptr, true);
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(View, NotifyIdlesOnlyForTheTimerMessage)
{
    ViewPtr view;
    VST3WrapEditorView* object = create(view);
    static const char sameText[] = "timer fired";
    EXPECT_EQ(object->notify(nullptr, sameText), VSTGUI::kMessageUnknown);
    EXPECT_EQ(object->notify(nullptr, nullptr), VSTGUI::kMessageUnknown);
    EXPECT_EQ(editor->idles, 0);
    EXPECT_EQ(object->notify(object->getTimer(), VSTGUI::CVSTGUITimer::kMsgTimer),
              VSTGUI::kMessageNotified);
    EXPECT_EQ(editor->idles, 1);
}

TEST_F(View, KeysGoToTheEditorsFrame)
{
    ViewPtr view;
    create(view);
    view->attached(nullptr, "X11EmbedWindowID");
    ASSERT_NE(editor->knob, nullptr);

    // Without a focused view the frame takes no key.
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
    editor->getFrame()->setFocusView(editor->knob);

    struct Case
    {
        char16 key;
        int16 keyCode, modifiers;
        int32_t controlAnswer;
        tresult answer;
        VstKeyCode expected;
    };
    const Case cases[] = {
        {'a', 0, 0, 1, kResultTrue, {'a', 0, 0}},
        {0, VKEY_UP, MODIFIER_SHIFT, 1, kResultTrue, {0, VKEY_UP, MODIFIER_SHIFT}},
        {static_cast<char16>(0xFFFF), 0x1234, 0x0102, 1, kResultTrue, {0xFFFF, 0x34, 0x02}},
        {static_cast<char16>(0x00E9), -1, -1, 5, kResultTrue, {0xE9, 0xFF, 0xFF}},
        {'b', 0, 0, 0, kResultFalse, {'b', 0, 0}},
        {'c', 0, 0, -1, kResultFalse, {'c', 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        editor->knob->keys.clear();
        editor->knob->keyAnswer = c.controlAnswer;
        EXPECT_EQ(view->onKeyDown(c.key, c.keyCode, c.modifiers), c.answer);
        ASSERT_EQ(editor->knob->keys.size(), 1u);
        EXPECT_EQ(editor->knob->keys[0].character, c.expected.character);
        EXPECT_EQ(editor->knob->keys[0].virt, c.expected.virt);
        EXPECT_EQ(editor->knob->keys[0].modifier, c.expected.modifier);
    }
    view->removed();
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
}

// A control that took a press (Return on a button) needs its release to end the edit.
TEST_F(View, KeyReleasesGoToTheEditorsFrame)
{
    ViewPtr view;
    create(view);
    view->attached(nullptr, "X11EmbedWindowID");
    ASSERT_NE(editor->knob, nullptr);
    EXPECT_EQ(view->onKeyUp(0, VKEY_RETURN, 0), kResultFalse) << "nothing has the focus";
    editor->getFrame()->setFocusView(editor->knob);
    struct Case
    {
        int32_t controlAnswer;
        tresult answer;
    };
    for (const Case& c : {Case{1, kResultTrue}, Case{0, kResultFalse}, Case{-1, kResultFalse}})
    {
        SCOPED_TRACE(c.controlAnswer);
        editor->knob->releases.clear();
        editor->knob->keyAnswer = c.controlAnswer;
        EXPECT_EQ(view->onKeyUp('x', VKEY_RETURN, MODIFIER_SHIFT), c.answer);
        ASSERT_EQ(editor->knob->releases.size(), 1u);
        EXPECT_EQ(editor->knob->releases[0].character, 'x');
        EXPECT_EQ(editor->knob->releases[0].virt, VKEY_RETURN);
        EXPECT_EQ(editor->knob->releases[0].modifier, MODIFIER_SHIFT);
    }
    EXPECT_TRUE(editor->knob->keys.empty()) << "a release is no press";
    view->removed();
    EXPECT_EQ(view->onKeyUp(0, VKEY_RETURN, 0), kResultFalse);
}

TEST_F(View, FindParameterUnderAPoint)
{
    ViewPtr view;
    VST3WrapEditorView* object = create(view);
    view->attached(nullptr, "X11EmbedWindowID");
    struct Case
    {
        const char* what;
        int32 x, y;
        tresult answer;
        ParamID tag;
    };
    const Case cases[] = {
        {"parameter 0", 20, 20, kResultOk, 0},
        {"parameter 1", 149, 59, kResultOk, 1},
        {"parameter 2, added last, over tag 7 and tag 5", 110, 110, kResultOk, 2},
        {"tag 7 over parameter 0", 50, 50, kResultFalse, kNoParamId},
        {"tag 5 takes no mouse but is found", 140, 140, kResultFalse, kNoParamId},
        {"tag -1", 20, 120, kResultFalse, kNoParamId},
        {"tag 3 is past the parameter count", 170, 120, kResultFalse, kNoParamId},
        {"a view that is no control", 210, 20, kResultFalse, kNoParamId},
        {"background", 280, 180, kResultFalse, kNoParamId},
        {"outside the editor", -5, 20, kResultFalse, kNoParamId},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParamID tag = 12345;
        EXPECT_EQ(object->findParameter(c.x, c.y, tag), c.answer);
        EXPECT_EQ(tag, c.tag);
    }
    view->removed();
}

TEST_F(View, SizeRequestsOfTheEffectReachThePlugFrame)
{
    ViewPtr view;
    VST3WrapEditorView* object = create(view);
    EXPECT_EQ(object->setSize(300, 200), kResultFalse) << "no plug frame: nobody is asked";

    FakePlugFrame plugFrame;
    view->setFrame(&plugFrame);
    plugFrame.resizeAnswer = kResultFalse;
    EXPECT_EQ(object->setSize(300, 200), kResultFalse);
    plugFrame.resizeAnswer = kResultTrue;
    EXPECT_EQ(object->setSize(300, 200), kResultTrue);
    ASSERT_EQ(plugFrame.resizes.size(), 2u);
    EXPECT_EQ(plugFrame.resizes[1].view, view.get());
    const ViewRect& r = plugFrame.resizes[1].rect;
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);

    // Through the host callback, to the attached view: the height is narrowed to 32
    // bits; products past the 32-bit range saturate.
    ASSERT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    plugFrame.resizes.clear();
    const VstIntPtr height = static_cast<VstIntPtr>((int64_t{1} << 32) + 480);
    EXPECT_EQ(effect->host(audioMasterSizeWindow, 640, height), 0);
    EXPECT_EQ(effect->host(audioMasterSizeWindow, 2147483647, -2147483647 - 1), 0);
    ASSERT_EQ(plugFrame.resizes.size(), 2u);
    EXPECT_EQ(plugFrame.resizes[0].rect.right, 640);
    EXPECT_EQ(plugFrame.resizes[0].rect.bottom, 480);
    EXPECT_EQ(plugFrame.resizes[1].rect.right, 2147483647);
    EXPECT_EQ(plugFrame.resizes[1].rect.bottom, -2147483647 - 1);
    EXPECT_EQ(view->removed(), kResultOk);
}

// A plug frame that notes whether the plug-in held the GUI kit's lock when it asked
// for a resize: the plug-in never calls its host while holding a lock.
class KitCheckingPlugFrame : public FakePlugFrame
{
public:
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (VSTGUI::RunLoop::get().isMainThread())
            ++callsUnderKitLock;
        return FakePlugFrame::resizeView(view, newSize);
    }
    int callsUnderKitLock = 0;
};

// One view of the adapter is attached at a time: the effect's size requests reach
// that one, not a newer view whose attaching was refused, and nobody while none is
// attached.
TEST_F(View, SizeRequestsReachTheAttachedViewOnly)
{
    ViewPtr first, second;
    VST3WrapEditorView* a = create(first);
    create(second);
    KitCheckingPlugFrame frameA, frameB;
    first->setFrame(&frameA);
    second->setFrame(&frameB);

    EXPECT_EQ(effect->host(audioMasterSizeWindow, 300, 200), 0);
    EXPECT_TRUE(frameA.resizes.empty() && frameB.resizes.empty()) << "nothing is attached";

    ASSERT_EQ(first->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    ASSERT_EQ(second->attached(nullptr, "X11EmbedWindowID"), kResultFalse);
    const int32 refs = a->getRefCount();
    EXPECT_EQ(effect->host(audioMasterSizeWindow, 300, 200), 0);
    ASSERT_EQ(frameA.resizes.size(), 1u);
    EXPECT_EQ(frameA.resizes[0].view, first.get());
    EXPECT_EQ(frameA.resizes[0].rect.right, 300);
    EXPECT_EQ(frameA.resizes[0].rect.bottom, 200);
    EXPECT_TRUE(frameB.resizes.empty()) << "the newest view is not the one shown";
    EXPECT_EQ(a->getRefCount(), refs) << "the reference taken for the request is given back";

    // The refused view goes; the shown one still gets the requests.
    second.reset();
    effect->host(audioMasterSizeWindow, 320, 240);
    ASSERT_EQ(frameA.resizes.size(), 2u);
    EXPECT_EQ(frameA.resizes[1].rect.right, 320);

    // Removed: nobody is asked until a view is attached again.
    EXPECT_EQ(first->removed(), kResultOk);
    effect->host(audioMasterSizeWindow, 10, 20);
    EXPECT_EQ(frameA.resizes.size(), 2u);
    ASSERT_EQ(first->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    effect->host(audioMasterSizeWindow, 10, 20);
    EXPECT_EQ(frameA.resizes.size(), 3u);
    EXPECT_EQ(first->removed(), kResultOk);
    EXPECT_EQ(frameA.callsUnderKitLock, 0);
}

// A host that releases the attached view, and the effect asks for a size while the
// view's destruction is under way (here from the host's loop, as the view gives its
// timer back): a view that the host let go of is not resized.
TEST_F(View, SizeRequestDuringTheViewsDestructionAsksNobody)
{
    class RequestingPlugFrame : public FakePlugFrame
    {
    public:
        tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
        {
            if (effect)
                effect->host(audioMasterSizeWindow, 300, 200);
            return FakePlugFrame::unregisterTimer(handler);
        }
        TestEffect* effect = nullptr;
    };
    ViewPtr view;
    create(view);
    RequestingPlugFrame plugFrame;
    view->setFrame(&plugFrame);
    ASSERT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    plugFrame.effect = effect;
    view.reset(); // released while attached
    EXPECT_TRUE(plugFrame.resizes.empty());
}

TEST_F(View, EditGesturesOfTheEditorInterfaceReachTheHost)
{
    ComponentHandler handler;
    wrap->setComponentHandler(&handler);
    ViewPtr view;
    VST3WrapEditorView* object = create(view);
    object->beginEdit(2);
    object->endEdit(2);
    using Call = ComponentHandler::Call;
    EXPECT_EQ(handler.calls, (std::vector<Call>{{'b', 2, 0.0}, {'e', 2, 0.0}}));
    EXPECT_EQ(object->getFrame(), nullptr) << "no frame takes the view as its editor";
    wrap->terminate();
}

TEST_F(View, EachHostLoopTurnsOnlyItsOwnViewsEditor)
{
    TestEditor* otherEditor = nullptr;
    WrapPtr otherWrap = makeWrapWithEditor(&otherEditor);
    ViewPtr a, b;
    create(a);
    b.reset(otherWrap->createView("editor"));
    FakePlugFrame frameA, frameB;
    a->setFrame(&frameA);
    b->setFrame(&frameB);

    // Each host's loop turns the kit for its own view's editor while that view is
    // attached, never for the other: a host hears of an effect only on a thread that
    // drives it.
    a->attached(nullptr, "X11EmbedWindowID");
    b->attached(nullptr, "X11EmbedWindowID");
    EXPECT_EQ(frameA.timersWithInterval(HostRunLoop::kTickMs), 1u);
    EXPECT_EQ(frameB.timersWithInterval(HostRunLoop::kTickMs), 1u);
    turnLater(frameA);
    EXPECT_EQ(editor->idles, 1);
    EXPECT_EQ(otherEditor->idles, 0);
    turnLater(frameB);
    EXPECT_EQ(editor->idles, 1);
    EXPECT_EQ(otherEditor->idles, 1);

    b->removed();
    EXPECT_TRUE(frameB.timers.empty());
    EXPECT_TRUE(VSTGUI::RunLoop::get().hostDrives()) << "the view still open keeps its loop";
    turnLater(frameA);
    EXPECT_EQ(editor->idles, 2);
    EXPECT_EQ(otherEditor->idles, 1);
    a->removed();
    EXPECT_TRUE(frameA.timers.empty());

    // Removed in the order they were attached: the same.
    a->attached(nullptr, "X11EmbedWindowID");
    b->attached(nullptr, "X11EmbedWindowID");
    a->removed();
    EXPECT_TRUE(frameA.timers.empty());
    EXPECT_EQ(frameB.timersWithInterval(HostRunLoop::kTickMs), 1u);
    b->removed();
    EXPECT_TRUE(frameB.timers.empty());
}

// The effect has one editor: while one view of the adapter shows it, another view
// is refused, and a removal of the refused view leaves the editor where it is.
TEST_F(View, OneViewOfTheAdapterAttachedAtATime)
{
    ViewPtr first, second;
    VST3WrapEditorView* a = create(first);
    VST3WrapEditorView* b = create(second);
    FakePlugFrame frameA, frameB;
    first->setFrame(&frameA);
    second->setFrame(&frameB);
    using Log = std::vector<std::string>;

    ASSERT_EQ(first->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(second->attached(nullptr, "X11EmbedWindowID"), kResultFalse);
    EXPECT_FALSE(b->getTimer()->isRunning());
    EXPECT_TRUE(frameB.timers.empty()) << "the refused view registered nothing";
    EXPECT_EQ(second->removed(), kResultFalse);
    EXPECT_EQ(editor->log, Log{"open"});
    EXPECT_NE(editor->getFrame(), nullptr) << "the first view still shows the editor";
    EXPECT_TRUE(a->getTimer()->isRunning());
    EXPECT_EQ(frameA.timersWithInterval(HostRunLoop::kTickMs), 1u);
    const int idles = editor->idles;
    turnLater(frameA);
    EXPECT_EQ(editor->idles, idles + 1);

    // Once the first is removed, the second may attach, and now refuses the first.
    EXPECT_EQ(first->removed(), kResultOk);
    EXPECT_EQ(second->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(first->attached(nullptr, "X11EmbedWindowID"), kResultFalse);
    EXPECT_TRUE(frameA.timers.empty());
    EXPECT_EQ(frameB.timersWithInterval(HostRunLoop::kTickMs), 1u);
    EXPECT_EQ(second->removed(), kResultOk);
    EXPECT_EQ(editor->log, (Log{"open", "close", "open", "close"}));

    // A view released while attached gives the editor up with its life.
    ASSERT_EQ(second->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    second.reset();
    editor->close();
    EXPECT_EQ(first->attached(nullptr, "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(first->removed(), kResultOk);
}

TEST_F(View, ReleasedWhileAttachedLeavesNothingWithTheHost)
{
    ViewPtr view;
    create(view);
    FakePlugFrame plugFrame;
    plugFrame.keepHandlers = true; // and the host calls a handler once more afterwards
    view->setFrame(&plugFrame);
    view->attached(nullptr, "X11EmbedWindowID");
    ASSERT_EQ(plugFrame.timers.size(), 1u);
    Linux::ITimerHandler* handler = plugFrame.timers[0].handler;
    handler->addRef();
    view.reset();
    EXPECT_TRUE(plugFrame.timers.empty());
    const int idles = editor->idles;
    gNow += 1000;
    handler->onTimer();
    EXPECT_EQ(editor->idles, idles) << "a late call reaches nobody";
    handler->release();
    EXPECT_EQ(editor->log, (std::vector<std::string>{"open"})) << "destruction does not close";
}

// A host loop that calls a handler from inside its registration and its removal: the
// first call turns the kit, the second reaches nobody, and the host keeps nothing.
TEST(HostLoopBridge, AHostThatCallsHandlersWhileRegisteringThem)
{
    FakePlugFrame host;
    host.callOnRegister = true;
    struct Source : VSTGUI::IEventCallback
    {
        void onEvent() override { ++calls; }
        int calls = 0;
    } source;
    VSTGUI::RunLoop::get().addEventHandler(&source, 0);
    {
        HostRunLoop bridge(&host);
        EXPECT_TRUE(bridge.start());
        EXPECT_EQ(source.calls, 2) << "one turn each from the tick's and the descriptor's";
        EXPECT_EQ(host.timers.size(), 1u);
        ASSERT_EQ(host.events.size(), 1u);
        EXPECT_EQ(host.events[0].fd, 0);
        bridge.stop();
        EXPECT_EQ(source.calls, 2) << "the calls from inside the removals reached nobody";
        EXPECT_TRUE(host.timers.empty());
        EXPECT_TRUE(host.events.empty());
        EXPECT_FALSE(VSTGUI::RunLoop::get().hostDrives());
    }
    VSTGUI::RunLoop::get().removeEventHandler(&source);
    EXPECT_EQ(host.refs, 1);
}

// A host that holds the handlers without references, and calls them after they were
// unregistered (its runner had them in hand while its main thread removed the view):
// the handlers are still there, and the calls reach nobody.
TEST(HostLoopBridge, HandlersOutliveTheirRegistrationForHostsWithoutReferences)
{
    struct CarelessLoop : FakePlugFrame
    {
        Steinberg::tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                                    Linux::TimerInterval) override
        {
            inHand.push_back(handler);
            return kResultOk;
        }
        Steinberg::tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override
        {
            return kResultOk;
        }
        Steinberg::tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                                           Linux::FileDescriptor) override
        {
            inHandEvents.push_back(handler);
            return kResultOk;
        }
        Steinberg::tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override
        {
            return kResultOk;
        }
        std::vector<Linux::ITimerHandler*> inHand;
        std::vector<Linux::IEventHandler*> inHandEvents;
    } host;
    struct Source : VSTGUI::IEventCallback
    {
        void onEvent() override { ++calls; }
        int calls = 0;
    } source;
    VSTGUI::RunLoop::get().addEventHandler(&source, 0);
    for (int round = 0; round < 3; ++round)
    {
        HostRunLoop bridge(&host);
        ASSERT_TRUE(bridge.start());
    }
    ASSERT_EQ(host.inHand.size(), 3u);
    ASSERT_EQ(host.inHandEvents.size(), 3u);
    for (Linux::ITimerHandler* handler : host.inHand)
        handler->onTimer();
    for (Linux::IEventHandler* handler : host.inHandEvents)
        handler->onFDIsSet(0);
    EXPECT_EQ(source.calls, 0);
    VSTGUI::RunLoop::get().removeEventHandler(&source);
}

// A host may release the adapter while an edit that its effect's editor made is held
// back or under way (its handler hands the edit to its main thread, which closes the
// plug-in meanwhile): the adapter lives until the call was made, then goes.
TEST(HeldEdits, KeepTheAdapterAliveUntilTheyWereMade)
{
    TestEditor* editor = nullptr;
    TestEffect* effect = nullptr;
    WrapProbe* wrap = makeWrapWithEditor(&editor, &effect).release();
    bool destroyed = false;
    editor->destroyed = &destroyed;
    struct Releasing : ComponentHandler
    {
        tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
        {
            ComponentHandler::performEdit(id, value);
            wrap->terminate();
            wrap->release(); // the host's last reference
            aliveAfterRelease = !*destroyed;
            return kResultOk;
        }
        WrapProbe* wrap = nullptr;
        bool* destroyed = nullptr;
        bool aliveAfterRelease = false;
    } handler;
    handler.wrap = wrap;
    handler.destroyed = &destroyed;
    wrap->setComponentHandler(&handler);
    {
        VSTGUI::KitLock hold;
        effect->setParameterAutomated(1, 0.5f);
        EXPECT_TRUE(handler.calls.empty()) << "held back while the kit is held";
    }
    using Call = ComponentHandler::Call;
    EXPECT_EQ(handler.calls, (std::vector<Call>{{'p', 1, 0.5}}));
    EXPECT_TRUE(handler.aliveAfterRelease) << "the adapter went inside its own call out";
    EXPECT_TRUE(destroyed) << "the adapter stayed once the call was made";
    EXPECT_EQ(handler.refs.load(), 1) << "the adapter kept a reference on the handler";
}

// Once terminate has returned, no call of the component handler begins: edits held
// behind one under way are dropped, and the handler is let go only once that call has
// returned (the host may free it then).
TEST(HeldEdits, NoneReachesTheHostAfterTerminate)
{
    TestEditor* editor = nullptr;
    TestEffect* effect = nullptr;
    WrapPtr wrap = makeWrapWithEditor(&editor, &effect);
    struct Terminating : ComponentHandler
    {
        tresult PLUGIN_API beginEdit(ParamID id) override
        {
            ComponentHandler::beginEdit(id);
            wrap->terminate(); // as if the host's main thread did, while this call waits
            refsAfterTerminate = refs.load();
            return kResultOk;
        }
        WrapProbe* wrap = nullptr;
        int refsAfterTerminate = 0;
    } handler;
    handler.wrap = wrap.get();
    wrap->setComponentHandler(&handler);
    {
        VSTGUI::KitLock hold;
        editor->beginEdit(1);
        effect->setParameterAutomated(1, 0.5f);
        editor->endEdit(1);
    }
    using Call = ComponentHandler::Call;
    EXPECT_EQ(handler.calls, (std::vector<Call>{{'b', 1, 0.0}})) << "a call began after terminate";
    EXPECT_GE(handler.refsAfterTerminate, 2) << "let go while its call was under way";
    EXPECT_EQ(handler.refs.load(), 1);
}

} // namespace
