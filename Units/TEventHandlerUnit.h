// TEventHandlerUnit: Carbon event handlers as objects. A TEventHandler installs
// one handler on its event target when initialized, lets subclasses add the
// event types they want, hands every delivered event to HandleEvent and removes
// the handler when deallocated. THotKeyHandler decodes global hot keys (and
// announces each press as the notification "THotKeyHandler.hotKeyPressed"
// with the id under "id"); TMouseHandler decodes the mouse events of a window,
// TKeyboardHandler raw key events and TApplicationProcessHandler the launch,
// quit and front switch of applications.
//
// Create() without a target installs on the application target; Create(target)
// on the given one, Create(window), Create(menu) and Create(view) on the
// handle's target (nil fails the installation). A handler whose installation
// failed stays silent. Main thread only; nothing is locked.
#pragma once

#include <sys/types.h>

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Units/TObjectUnit.h"

namespace TEventHandlerUnit {
// The Carbon handler procedure every TEventHandler installs; the user data is
// the handler object.
OSStatus HandleAllEvents(EventHandlerCallRef callRef, EventRef event, void* userData);
}   // namespace TEventHandlerUnit

class TEventHandler : public TObject {
    T_CLASS(TEventHandler, TObject)
public:
    // Installs the handler with no event types; the status goes to
    // CarbonUtilities::Err, and a failure writes a warning line.
    void Initialize() override;
    // Removes an installed handler, then TObject's.
    void Deallocate() override;

    // Nothing when the handler is not installed.
    virtual void AppendEvent(OSType eventClass, UInt32 eventKind);
    // On the event being delivered; meaningful only during a delivery.
    virtual OSStatus SetParameter(EventParamName name, EventParamType type, UInt32 size, const void* data);
    virtual OSStatus GetParameter(EventParamName name, EventParamType type, UInt32 size, void* data);
    virtual OSStatus InheritEventHandler();
    // result starts as eventNotHandledErr; leaving it so lets the event go on
    // to the next handler.
    virtual void HandleEvent(EventRef event, OSType eventClass, UInt32 eventKind, OSStatus& result) = 0;

    EventTargetRef GetEventTarget() const { return m_target; }
    EventHandlerRef GetHandlerRef() const { return m_handler; }
    bool IsInstalled() const { return m_handler != nullptr; }
    EventRef GetCurrentEvent() const { return m_event; }
    EventHandlerCallRef GetCurrentCallRef() const { return m_callRef; }

protected:
    // Create(target): the target, then Initialize.
    void Construct(EventTargetRef target);
    // Create(window), Create(menu), Create(view): the handle's event target.
    void Construct(WindowRef window);
    void Construct(MenuRef menu);
    void Construct(ControlRef view);
    // For a subclass that installs on a target of its own choosing; before
    // TEventHandler's Initialize.
    void SetEventTarget(EventTargetRef target) { m_target = target; }

private:
    friend OSStatus TEventHandlerUnit::HandleAllEvents(EventHandlerCallRef, EventRef, void*);

    EventHandlerCallRef m_callRef = nullptr;
    EventRef m_event = nullptr;
    // Create() without a target installs on the application's.
    EventTargetRef m_target = GetApplicationEventTarget();
    EventHandlerRef m_handler = nullptr;
};

class THotKeyHandler : public TEventHandler {
    T_CLASS(THotKeyHandler, TEventHandler)
public:
    static constexpr UInt32 kHotKeySlots = 33;
    static constexpr OSType kSignature = CarbonFourCC("thtk");

    // TEventHandler's, then hot-key presses.
    void Initialize() override;
    void HandleEvent(EventRef event, OSType eventClass, UInt32 eventKind, OSStatus& result) override;

    // Registers {'thtk', id} on the handler's target. An id beyond the slots
    // answers paramErr; a slot in use is unregistered first. Answers the
    // platform status.
    virtual OSStatus RegisterHotKey(UInt32 keyCode, UInt32 modifiers, UInt32 id);
    // Unregisters and empties the slot; nothing for an empty slot or an id
    // beyond the slots. Deallocation does not unregister: a hot key left
    // registered stays grabbed.
    virtual void UnregisterHotKey(UInt32 id);
    // After the notification is posted. Nothing here.
    virtual void EventHotKeyPressed(const EventHotKeyID& hotKey, OSStatus& result);

    // nil for an empty slot or an id beyond the slots.
    EventHotKeyRef GetHotKeyRef(UInt32 id) const { return id < kHotKeySlots ? m_hotKeys[id] : nullptr; }

    static constexpr const char* kPressedNotification = "THotKeyHandler.hotKeyPressed";

private:
    EventHotKeyRef m_hotKeys[kHotKeySlots] = {};
};

class TMouseHandler : public TEventHandler {
    T_CLASS(TMouseHandler, TEventHandler)
public:
    using CGPoint = HIPoint;

    // TEventHandler's, then mouse up, down, dragged, wheel moved and moved.
    void Initialize() override;
    void HandleEvent(EventRef event, OSType eventClass, UInt32 eventKind, OSStatus& result) override;

    // Nothing here. Points are in window coordinates.
    virtual void EventMouseUp(EventMouseButton button, UInt32 clickCount, CGPoint point, OSStatus& result);
    virtual void EventMouseDown(EventMouseButton button, UInt32 clickCount, CGPoint point, OSStatus& result);
    virtual void EventMouseDragged(CGPoint point, OSStatus& result);
    virtual void EventMouseMoved(CGPoint point, OSStatus& result);
    virtual void EventMouseWheelMoved(CGPoint point, SInt32 delta, EventMouseWheelAxis axis, OSStatus& result);

    // nil when created on a target rather than a window.
    WindowPtr GetWindow() const { return m_window; }

protected:
    using TEventHandler::Construct;
    // Create(window): stores the window and installs on its target.
    void Construct(WindowPtr window);

private:
    WindowPtr m_window = nullptr;
};

class TKeyboardHandler : public TEventHandler {
    T_CLASS(TKeyboardHandler, TEventHandler)
public:
    // TEventHandler's, then raw key down, repeat, up and modifiers changed.
    void Initialize() override;
    void HandleEvent(EventRef event, OSType eventClass, UInt32 eventKind, OSStatus& result) override;

    // Nothing here.
    virtual void EventRawKeyDown(UInt32 keyCode, UniChar character, UInt32 modifiers, OSStatus& result);
    virtual void EventRawKeyRepeat(UInt32 keyCode, UniChar character, UInt32 modifiers, OSStatus& result);
    virtual void EventRawKeyUp(UInt32 keyCode, UniChar character, UInt32 modifiers, OSStatus& result);
    virtual void EventRawKeyModifiersChanged(UInt32 modifiers, OSStatus& result);
};

class TApplicationProcessHandler : public TEventHandler {
    T_CLASS(TApplicationProcessHandler, TEventHandler)
public:
    // Always on the application target, whatever it was created with; then
    // application launched, terminated and front switched. Nothing on Linux
    // sends these by itself (see CarbonEventHandlers.h).
    void Initialize() override;
    void HandleEvent(EventRef event, OSType eventClass, UInt32 eventKind, OSStatus& result) override;

    // Nothing here. When the process is gone the pid is 0 and the name nil;
    // the name is released after the hook: retain it to keep it.
    virtual void EventAppLaunched(const ProcessSerialNumber& psn, pid_t pid, CFStringRef name);
    virtual void EventAppTerminated(const ProcessSerialNumber& psn);
    virtual void EventAppFrontSwitched(const ProcessSerialNumber& psn, pid_t pid, CFStringRef name);
};
