#include "VST3WrapEditorView.h"

#include "HostRunLoop.h"
#include "VST3Wrap.h"

#include "AtomicRefCount.h"

#include "ccontrol.h"
#include "cframe.h"
#include "runloop.h"

#include <cstring>

namespace Steinberg {
namespace Vst {

namespace {

constexpr uint32 kIdleMs = 10;

// Products beyond the 32-bit range saturate instead of overflowing the conversion.
int32 scaled(int32 size, float scale)
{
    const float product = static_cast<float>(size) * scale;
    if (!(product == product))
        return 0;
    if (product >= 2147483648.0f)
        return 2147483647;
    if (product <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int32>(product);
}

} // namespace

VST3WrapEditorView::VST3WrapEditorView(void* controller, AEffGUIEditor* editor,
                                       const char* hostName)
    : EditorView(static_cast<EditController*>(static_cast<VST3Wrap*>(controller))),
      editor(editor), timer(nullptr), hostName(hostName)
{
    ERect* size = nullptr;
    if (editor && editor->getRect(&size) && size)
        rect = ViewRect(size->left, size->top, size->right, size->bottom);
    // Fired only in a turn for the editor: by the handlers this view registers with the
    // host's loop.
    timer = new VSTGUI::CVSTGUITimer(this, kIdleMs, false, editor ? editor->loopOwner() : nullptr);
}

VST3WrapEditorView::~VST3WrapEditorView()
{
    // A host that releases an attached view without removing it: the host's run
    // loop must not keep calling into the kit through us.
    if (hostRunLoop)
        hostRunLoop.reset();
    {
        // Views of one instance may come and go on different host threads.
        VSTGUI::KitLock hold;
        if (adapter() && adapter()->attachedView == this)
            adapter()->attachedView = nullptr;
    }
    if (controller)
    {
        controller->editorDestroyed(this);
        controller->release();
        controller = nullptr;
    }
    timer->forget();
    timer = nullptr;
}

uint32 PLUGIN_API VST3WrapEditorView::addRef()
{
    return atomicAddRef(refCount);
}

uint32 PLUGIN_API VST3WrapEditorView::release()
{
    return atomicReleaseRef(this, refCount);
}

tresult PLUGIN_API VST3WrapEditorView::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, IParameterFinder::iid, IParameterFinder)
    return EditorView::queryInterface(iid, obj);
}

VST3Wrap* VST3WrapEditorView::adapter() const
{
    return static_cast<VST3Wrap*>(controller);
}

//------------------------------------------------------------------------------------------------
// IPlugView

tresult PLUGIN_API VST3WrapEditorView::isPlatformTypeSupported(FIDString type)
{
    if (!type)
        return kNotImplemented;
    // Our GUI kit embeds in an X11 window; the other two are the names hosts use
    // for the same request elsewhere.
    if (std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ||
        std::strcmp(type, kPlatformTypeHIView) == 0 || std::strcmp(type, kPlatformTypeNSView) == 0)
        return kResultTrue;
    return kNotImplemented;
}

tresult PLUGIN_API VST3WrapEditorView::attached(void* parent, FIDString /*type*/)
{
    // The kit is held only to work on the editor and our records: the host is asked
    // for its loop, and told of our handlers, without it (see RunLoop).
    VST3Wrap* wrap = adapter();
    {
        VSTGUI::KitLock hold;
        // The effect has one editor: a second view would take it from the first.
        if (wrap && wrap->attachedView && wrap->attachedView != this)
            return kResultFalse;
        if (wrap)
            wrap->attachedView = this;
    }
    hostRunLoop.reset();
    Linux::IRunLoop* loop = nullptr;
    if (plugFrame &&
        plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) !=
            kResultOk)
        loop = nullptr;
    bool opened = false;
    {
        VSTGUI::KitLock hold;
        // No window: refused, the parent untouched.
        opened = editor->open(parent);
        if (opened)
        {
            timer->start();
            systemWindow = parent;
            attachedToParent();
        }
        else if (wrap && wrap->attachedView == this)
        {
            wrap->attachedView = nullptr;
        }
    }
    if (loop)
    {
        // The kit's timers and the X connection that the editor's frame opened run on
        // the host's loop from now on.
        if (opened)
        {
            hostRunLoop = std::make_unique<HostRunLoop>(loop, editor->loopOwner());
            if (!hostRunLoop->start())
                hostRunLoop.reset();
        }
        loop->release(); // the bridge holds its own reference
    }
    return opened ? kResultOk : kResultFalse;
}

tresult PLUGIN_API VST3WrapEditorView::removed()
{
    // A view that was refused holds nothing: the editor stays with the view showing it.
    VST3Wrap* wrap = adapter();
    auto refused = [&] { return wrap && wrap->attachedView && wrap->attachedView != this; };
    {
        VSTGUI::KitLock hold;
        if (refused())
            return kResultFalse;
    }
    // Nothing of ours stays with the host's loop, and the host is told without the kit;
    // the X connection is closed only after the host stopped watching it.
    hostRunLoop.reset();
    VSTGUI::KitLock hold;
    if (refused())
        return kResultFalse;
    if (wrap)
        wrap->attachedView = nullptr;
    timer->stop();
    frame = nullptr;
    editor->close();
    systemWindow = nullptr;
    removedFromParent();
    return kResultOk;
}

tresult PLUGIN_API VST3WrapEditorView::onWheel(float /*distance*/)
{
    return kResultTrue;
}

tresult PLUGIN_API VST3WrapEditorView::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    return passKey(true, key, keyCode, modifiers);
}

tresult PLUGIN_API VST3WrapEditorView::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    return passKey(false, key, keyCode, modifiers);
}

// A key the editor does not use answers kResultFalse, and the host keeps it.
tresult VST3WrapEditorView::passKey(bool down, char16 key, int16 keyCode, int16 modifiers)
{
    VSTGUI::KitLock hold;
    VSTGUI::CFrame* editorFrame = editor->getFrame();
    if (!editorFrame)
        return kResultFalse;
    VstKeyCode code{};
    code.character = static_cast<VstInt32>(static_cast<uint16>(key));
    code.virt = static_cast<unsigned char>(keyCode & 0xFF);
    code.modifier = static_cast<unsigned char>(modifiers & 0xFF);
    const int32_t answer = down ? editorFrame->onKeyDown(code) : editorFrame->onKeyUp(code);
    return answer > 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3WrapEditorView::canResize()
{
    return kResultFalse;
}

tresult PLUGIN_API VST3WrapEditorView::checkSizeConstraint(ViewRect* /*rect*/)
{
    return kResultFalse;
}

//------------------------------------------------------------------------------------------------
// IParameterFinder

tresult PLUGIN_API VST3WrapEditorView::findParameter(int32 xPos, int32 yPos, ParamID& resultTag)
{
    VSTGUI::KitLock hold;
    VSTGUI::CFrame* editorFrame = editor->getFrame();
    if (!editorFrame)
    {
        resultTag = kNoParamId;
        return kResultFalse;
    }
    // The editor puts its frame at the parent's origin: view and frame coordinates agree.
    VSTGUI::CView* view =
        editorFrame->getViewAt(VSTGUI::CPoint(static_cast<VSTGUI::CCoord>(xPos),
                                              static_cast<VSTGUI::CCoord>(yPos)),
                               VSTGUI::GetViewOptions(VSTGUI::GetViewOptions::kDeep));
    int32 candidate = -1;
    if (auto* control = dynamic_cast<VSTGUI::CControl*>(view))
        candidate = control->getTag();
    const int64 numParams = controller ? adapter()->numParams : 0;
    if (candidate >= 0 && candidate < numParams)
    {
        resultTag = static_cast<ParamID>(candidate);
        return kResultOk;
    }
    resultTag = kNoParamId;
    return kResultFalse;
}

//------------------------------------------------------------------------------------------------
// VSTGUIEditorInterface, CBaseObject

void VST3WrapEditorView::beginEdit(int32_t index)
{
    if (controller)
        controller->beginEdit(static_cast<ParamID>(index));
}

void VST3WrapEditorView::endEdit(int32_t index)
{
    if (controller)
        controller->endEdit(static_cast<ParamID>(index));
}

VSTGUI::CMessageResult VST3WrapEditorView::notify(VSTGUI::CBaseObject* /*sender*/,
                                                  VSTGUI::IdStringPtr message)
{
    if (message == VSTGUI::CVSTGUITimer::kMsgTimer && editor)
    {
        editor->idle();
        return VSTGUI::kMessageNotified;
    }
    return VSTGUI::kMessageUnknown;
}

//------------------------------------------------------------------------------------------------
// Resize requests of the effect

tresult VST3WrapEditorView::setSize(int32 width, int32 height)
{
    ViewRect newSize(0, 0, scaled(width, scale), scaled(height, scale));
    if (plugFrame)
        return plugFrame->resizeView(this, &newSize);
    return kResultFalse;
}

} // namespace Vst
} // namespace Steinberg
