/*
 * Holds the widget model shown in a bubble popup and brackets a live resize: the start saves the
 * window's size limits and frame, the end writes the limits back.
 */
#include "Application/ScriptPopupWindow.h"

#include "Platform/Foundation/NSNotification.h"
#include "Runtime/DesktopScript.h"

NS_DEFINE_CLASS(TScriptPopupWindow, NSBubblePopupWindow,
                NS_METHOD(TScriptPopupWindow, "windowWillStartLiveResize:", windowWillStartLiveResize),
                NS_METHOD(TScriptPopupWindow, "windowDidEndLiveResize:", windowDidEndLiveResize),
                NS_METHOD(TScriptPopupWindow, "windowDidResize:", windowDidResize))

TScriptPopupWindow::~TScriptPopupWindow()
{
    if (m_script)
        m_script->Release();
}

void TScriptPopupWindow::setScript(TDesktopScript* script)
{
    // Retaining before releasing keeps the model alive when the same one is set again. Null simply
    // clears it.
    if (script)
        script->Retain();
    if (m_script)
        m_script->Release();
    m_script = script;
}

void TScriptPopupWindow::windowWillStartLiveResize(NSNotification*)
{
    if (NSWindow* own = window()) {
        // These must be saved before anything changes the limits during the resize, because
        // windowDidEndLiveResize restores exactly these values.
        m_restoreMinSize = own->minSize();
        m_restoreMaxSize = own->maxSize();
        m_startResizeFrame = own->frame();
    }
    m_startLiveResize = YES;
}

void TScriptPopupWindow::windowDidEndLiveResize(NSNotification*)
{
    if (NSWindow* own = window()) {
        own->setMinSize(m_restoreMinSize);
        own->setMaxSize(m_restoreMaxSize);
    }
}
