// Shows the hosted effect's VST 2.4 editor inside a VST 3 plug-in view. The view
// uses the editor only through its AEffGUIEditor binding (open, close, idle, the
// frame, the size record) and owns none of it; it holds one reference on the
// adapter, so the adapter, its effect and the editor outlive it.
//
// Threads. The view's creation (the adapter's createView), every IPlugView
// operation and the release that destroys it come on a thread of the host's
// choice, one at a time, which need not be the thread that created the effect;
// the idle timer and the X connection's events come on whichever thread turns the
// host's run loop. Each of them holds the GUI kit (see RunLoop) while it works on
// the editor, and never while it calls the host (its plug frame or its run loop).
// queryInterface and the other reference counting may come from any thread.
#pragma once

#include "aeffguieditor.h"
#include "cvstguitimer.h"
#include "vstguibase.h"
#include "vstguieditorinterface.h"

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include <memory>

namespace Steinberg {
namespace Vst {

class HostRunLoop;
class VST3Wrap;

class VST3WrapEditorView : public EditorView,
                           public VSTGUI::VSTGUIEditorInterface,
                           public VSTGUI::CBaseObject,
                           public IParameterFinder
{
public:
    // `controller` is the adapter (a VST3Wrap), passed untyped; the view holds a
    // reference on it. `hostName` is the adapter's buffer; not owned.
    VST3WrapEditorView(void* controller, AEffGUIEditor* editor, const char* hostName);
    ~VST3WrapEditorView() override;

    //---from FUnknown: one count and one set of answers on every face--------
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    uint32 PLUGIN_API release() SMTG_OVERRIDE;

    //---from CPluginView: the adapter is not told of attaching and removing--------
    void attachedToParent() SMTG_OVERRIDE {}
    void removedFromParent() SMTG_OVERRIDE {}

    //---from IPlugView: editor's thread--------
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) SMTG_OVERRIDE;
    // Opens the editor in `parent` (an X11 window id here) and starts the idle timer;
    // kResultFalse, with nothing attached, when the editor could not open or another
    // view of the same adapter is attached (the effect has one editor).
    tresult PLUGIN_API attached(void* parent, FIDString type) SMTG_OVERRIDE;
    // kResultFalse, leaving the editor open, while another view of the adapter is
    // the attached one.
    tresult PLUGIN_API removed() SMTG_OVERRIDE;
    tresult PLUGIN_API onWheel(float distance) SMTG_OVERRIDE;
    tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) SMTG_OVERRIDE;
    // The release goes to the frame too: a control that took a press (the Return key
    // on a button) ends its edit on the release.
    tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) SMTG_OVERRIDE;
    tresult PLUGIN_API canResize() SMTG_OVERRIDE;
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) SMTG_OVERRIDE;

    //---from IParameterFinder--------
    tresult PLUGIN_API findParameter(int32 xPos, int32 yPos, ParamID& resultTag) SMTG_OVERRIDE;

    //---from VSTGUIEditorInterface: no frame ever calls these on the view--------
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    //---from CBaseObject: the idle timer--------
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender,
                                  VSTGUI::IdStringPtr message) override;

    // Editor's thread: the effect asks for a new editor size. Answers the plug
    // frame's resizeView, or kResultFalse when the host gave no plug frame.
    tresult setSize(int32 width, int32 height);

    AEffGUIEditor* getEditor() const { return editor; }
    VSTGUI::CVSTGUITimer* getTimer() const { return timer; }
    IPlugFrame* getPlugFrame() const { return plugFrame; }

protected:
    VST3Wrap* adapter() const;
    tresult passKey(bool down, char16 key, int16 keyCode, int16 modifiers);

    AEffGUIEditor* editor;        // not owned; never null
    VSTGUI::CVSTGUITimer* timer;  // owned: one reference
    const char* hostName;         // the adapter's buffer; not owned, not read
    float scale = 1.0f;           // applied to the sizes in setSize
    // While attached: the host's IRunLoop (asked from the plug frame) carrying the
    // kit's timers and the X connection; null without one.
    std::unique_ptr<HostRunLoop> hostRunLoop;
};

} // namespace Vst
} // namespace Steinberg
