// For tests of the adapter's editor view: a small editor bound through
// AEffGUIEditor, a test effect that owns one, and a plug frame with a Linux run
// loop that records what is registered with it and fires timers and descriptor
// events on demand.
#pragma once

#include "HostObjects.h"
#include "TestEffect.h"

#include "VST3WrapEditorView.h"
#include "vstgui.h"

#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <string>
#include <vector>

// A control that records the keys and presses it gets.
class ProbeControl : public VSTGUI::CControl
{
public:
    ProbeControl(const VSTGUI::CRect& size, int32_t tag) : CControl(size, nullptr, tag) {}

    int32_t onKeyDown(VstKeyCode& code) override
    {
        keys.push_back(code);
        return keyAnswer;
    }
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState&) override
    {
        presses.push_back(where);
        return VSTGUI::kMouseEventHandled;
    }

    std::vector<VstKeyCode> keys;
    std::vector<VSTGUI::CPoint> presses;
    int32_t keyAnswer = 1;
};

// Size 300 × 200 unless the test asks for another record. The controls, in the
// order added (later ones above earlier ones):
//   tag 0 (10,10,60,60)   tag 1 (100,10,150,60)   tag -1 (10,100,60,150)
//   tag 5 (100,100,150,150), takes no mouse       tag 7 (40,40,90,90), over tag 0
//   tag 2 (80,80,120,120), over tag 7 and tag 5   tag 3 (160,100,200,150)
//   a plain view (200,10,250,60)
class TestEditor : public AEffGUIEditor
{
public:
    explicit TestEditor(AudioEffect* effect, ERect size = {0, 0, 200, 300})
        : AEffGUIEditor(effect)
    {
        rect = size;
    }
    ~TestEditor() override
    {
        // A view released while attached leaves the editor open.
        if (frame)
            frame->forget();
    }

    bool open(void* parent) override
    {
        AEffGUIEditor::open(parent);
        log.push_back("open");
        parents.push_back(parent);
        auto* f = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, rect.right - rect.left,
                                                   rect.bottom - rect.top),
                                     parent, this);
        f->setBackgroundColor(VSTGUI::CColor(200, 30, 40, 255));
        auto add = [f](VSTGUI::CView* view) {
            f->addView(view);
            return view;
        };
        knob = static_cast<ProbeControl*>(add(new ProbeControl(VSTGUI::CRect(10, 10, 60, 60), 0)));
        add(new ProbeControl(VSTGUI::CRect(100, 10, 150, 60), 1));
        add(new ProbeControl(VSTGUI::CRect(10, 100, 60, 150), -1));
        add(new ProbeControl(VSTGUI::CRect(100, 100, 150, 150), 5))->setMouseEnabled(false);
        add(new ProbeControl(VSTGUI::CRect(40, 40, 90, 90), 7));
        add(new ProbeControl(VSTGUI::CRect(80, 80, 120, 120), 2));
        add(new ProbeControl(VSTGUI::CRect(160, 100, 200, 150), 3));
        add(new VSTGUI::CView(VSTGUI::CRect(200, 10, 250, 60)));
        frame = f;
        return true;
    }
    void close() override
    {
        log.push_back("close");
        if (frame)
            frame->forget();
        frame = nullptr;
        knob = nullptr;
        AEffGUIEditor::close();
    }
    void idle() override
    {
        ++idles;
        AEffGUIEditor::idle();
    }

    std::vector<std::string> log;
    std::vector<void*> parents;
    ProbeControl* knob = nullptr; // tag 0, while open
    int idles = 0;
};

// Test effects with three parameters and a TestEditor; the size record of the
// next editor can be set beforehand.
inline ERect& nextEditorRect()
{
    static ERect size{0, 0, 200, 300};
    return size;
}
inline AudioEffect* createEffectWithEditor(audioMasterCallback audioMaster)
{
    AudioEffect* effect = createTestEffect(audioMaster);
    new TestEditor(effect, nextEditorRect()); // registers with the effect, which owns it
    return effect;
}

inline WrapPtr makeWrapWithEditor(TestEditor** editor = nullptr, TestEffect** effect = nullptr,
                                  ERect size = {0, 0, 200, 300})
{
    TestEffectConfig config;
    config.numParams = 3;
    nextTestEffect() = config;
    nextEditorRect() = size;
    WrapPtr wrap(new TestWrap(createEffectWithEditor));
    if (effect)
        *effect = lastTestEffect();
    if (editor)
        *editor = static_cast<TestEditor*>(lastTestEffect()->getEditor());
    return wrap;
}

// A host's plug frame that offers a Linux run loop (unless told not to). The loop
// holds a reference on each handler while it is registered, as hosts do.
class FakePlugFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    struct Resize
    {
        Steinberg::IPlugView* view;
        Steinberg::ViewRect rect;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        Steinberg::Linux::TimerInterval interval;
    };
    struct Event
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    ~FakePlugFrame()
    {
        for (auto& t : timers)
            t.handler->release();
        for (auto& e : events)
            e.handler->release();
        for (auto* h : kept)
            h->release();
    }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* newSize) override
    {
        resizes.push_back({view, newSize ? *newSize : Steinberg::ViewRect()});
        return resizeAnswer;
    }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        handler->addRef();
        events.push_back({handler, fd});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API
    unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        auto it = std::find_if(events.begin(), events.end(),
                               [handler](const Event& e) { return e.handler == handler; });
        if (it == events.end())
            return Steinberg::kResultFalse;
        drop(it->handler);
        events.erase(it);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override
    {
        handler->addRef();
        timers.push_back({handler, ms});
        ++timerRegistrations;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override
    {
        auto it = std::find_if(timers.begin(), timers.end(),
                               [handler](const Timer& t) { return t.handler == handler; });
        if (it == timers.end())
            return Steinberg::kResultFalse;
        drop(it->handler);
        timers.erase(it);
        return Steinberg::kResultOk;
    }

    // Calls every timer registered now once, as the host's loop does when they are due.
    void fireTimers()
    {
        std::vector<Steinberg::Linux::ITimerHandler*> current;
        for (auto& t : timers)
        {
            t.handler->addRef();
            current.push_back(t.handler);
        }
        for (auto* h : current)
        {
            h->onTimer();
            h->release();
        }
    }
    void fireEvents()
    {
        std::vector<Event> current = events;
        for (auto& e : current)
            e.handler->addRef();
        for (auto& e : current)
        {
            e.handler->onFDIsSet(e.fd);
            e.handler->release();
        }
    }
    size_t timersWithInterval(Steinberg::Linux::TimerInterval ms) const
    {
        return static_cast<size_t>(std::count_if(
            timers.begin(), timers.end(), [ms](const Timer& t) { return t.interval == ms; }));
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (TestHost::sameIid(iid, Steinberg::IPlugFrame::iid) ||
            TestHost::sameIid(iid, Steinberg::FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Steinberg::IPlugFrame*>(this);
            return Steinberg::kResultOk;
        }
        if (offerRunLoop && TestHost::sameIid(iid, Steinberg::Linux::IRunLoop::iid))
        {
            addRef();
            *obj = static_cast<Steinberg::Linux::IRunLoop*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override
    {
        return static_cast<Steinberg::uint32>(++refs);
    }
    Steinberg::uint32 PLUGIN_API release() override
    {
        return static_cast<Steinberg::uint32>(--refs);
    }

    std::atomic<int> refs{1};
    bool offerRunLoop = true;
    // Hosts may hold a handler past its unregistering; `keepHandlers` does so.
    bool keepHandlers = false;
    std::vector<Steinberg::FUnknown*> kept;
    Steinberg::tresult resizeAnswer = Steinberg::kResultTrue;
    std::vector<Resize> resizes;
    std::vector<Timer> timers;
    std::vector<Event> events;
    int timerRegistrations = 0;

private:
    void drop(Steinberg::FUnknown* handler)
    {
        if (keepHandlers)
            kept.push_back(handler);
        else
            handler->release();
    }
};

struct ViewRelease
{
    void operator()(Steinberg::IPlugView* view) const
    {
        if (view)
            view->release();
    }
};
using ViewPtr = std::unique_ptr<Steinberg::IPlugView, ViewRelease>;
