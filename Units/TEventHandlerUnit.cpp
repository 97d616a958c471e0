/*
 * Connects Carbon event targets to virtual methods. TEventHandler installs one callback with
 * itself as user data; HandleAllEvents stores the current call and event in the object, then
 * passes class, kind and a result to HandleEvent. The derived classes add the event kinds they
 * want after the base has installed the handler, and their HandleEvent unpacks the parameters into
 * calls to empty hooks that subclasses override. Unless something on that path changes the result,
 * it stays eventNotHandledErr and the event travels on to other handlers.
 */
#include "Units/TEventHandlerUnit.h"

#include "Units/TResponderUnit.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/CarbonUtilities.h"

#include <cstdio>

namespace TEventHandlerUnit {

OSStatus HandleAllEvents(EventHandlerCallRef callRef, EventRef event, void* userData)
{
    // The same pointer that Initialize passed as this when it installed the callback.
    auto* handler = static_cast<TEventHandler*>(userData);
    // SetParameter, GetParameter and InheritEventHandler work on these two fields, so they must be
    // set before HandleEvent runs.
    handler->m_callRef = callRef;
    handler->m_event = event;
    // An override claims the event by setting noErr; leaving the value alone lets Carbon offer the
    // event to the next handler.
    OSStatus result = eventNotHandledErr;
    handler->HandleEvent(event, GetEventClass(event), GetEventKind(event), result);
    return result;
}

}   // namespace TEventHandlerUnit

// --- TEventHandler

void TEventHandler::Construct(EventTargetRef target)
{
    // Must precede Initialize, which installs the handler on this target. The window, menu and
    // view forms all end here.
    m_target = target;
    Initialize();
}

void TEventHandler::Construct(WindowRef window)
{
    Construct(GetWindowEventTarget(window));
}

void TEventHandler::Construct(MenuRef menu)
{
    Construct(GetMenuEventTarget(menu));
}

void TEventHandler::Construct(ControlRef view)
{
    Construct(GetControlEventTarget(view));
}

void TEventHandler::Initialize()
{
    inherited::Initialize();
    // Installed with an empty event list, so nothing arrives until AppendEvent adds kinds.
    OSStatus status = InstallEventHandler(m_target, NewEventHandlerUPP(TEventHandlerUnit::HandleAllEvents), 0, nullptr,
                                          this, &m_handler);
    CarbonUtilities::Err = status;
    if (status != noErr) {
        // A null handler marks the failed state: AppendEvent then does nothing and Deallocate has
        // nothing to remove.
        m_handler = nullptr;
        std::printf("Warning: TEventHandler failed to install! %d\n", static_cast<int>(status));
        std::fflush(stdout);
    }
}

// Removes the callback before the object goes, since Carbon holds this as its user data and would
// otherwise call into freed memory.
void TEventHandler::Deallocate()
{
    if (m_handler) {
        RemoveEventHandler(m_handler);
        m_handler = nullptr;
    }
    inherited::Deallocate();
}

// Takes effect only once the base Initialize has installed the handler; an earlier call is dropped
// silently.
void TEventHandler::AppendEvent(OSType eventClass, UInt32 eventKind)
{
    if (!m_handler)
        return;
    EventTypeSpec spec{eventClass, eventKind};
    AddEventTypesToHandler(m_handler, 1, &spec);
}

OSStatus TEventHandler::SetParameter(EventParamName name, EventParamType type, UInt32 size, const void* data)
{
    return SetEventParameter(m_event, name, type, size, data);
}

OSStatus TEventHandler::GetParameter(EventParamName name, EventParamType type, UInt32 size, void* data)
{
    // The two nulls discard the actual type and size, so a caller does not learn that a value was
    // shorter than its buffer.
    return GetEventParameter(m_event, name, type, nullptr, size, nullptr, data);
}

// Runs the rest of the handler chain at once and returns its status, which lets an override act
// after the standard behaviour. Meaningful only while HandleEvent is running, because the call
// reference belongs to that dispatch.
OSStatus TEventHandler::InheritEventHandler()
{
    return CallNextEventHandler(m_callRef, m_event);
}

// --- THotKeyHandler

void THotKeyHandler::Initialize()
{
    inherited::Initialize();
    AppendEvent(kEventClassKeyboard, kEventHotKeyPressed);
}

void THotKeyHandler::HandleEvent(EventRef event, OSType, UInt32, OSStatus& result)
{
    EventHotKeyID hotKey{};
    GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof hotKey, nullptr, &hotKey);
    // Hot keys registered under another signature are left unhandled for their own handlers.
    if (hotKey.signature != kSignature)
        return;
    TNotification* notification = TNotification::Create();
    notification->SetIntegerValue("id", static_cast<SInt32>(hotKey.id));
    // Announced before the hook runs, whether or not a subclass overrides it.
    TResponder::PostNotification(ShortString(kPressedNotification), nullptr, notification);
    notification->Release();
    EventHotKeyPressed(hotKey, result);
}

// The id serves as both slot index and hot key id: a press of the key registered with id 2 arrives
// with hotKey.id 2 and posts "id" = 2. Valid ids run from 0 to kHotKeySlots - 1. The old
// registration goes first, so if the new one fails the slot's former key is no longer active.
OSStatus THotKeyHandler::RegisterHotKey(UInt32 keyCode, UInt32 modifiers, UInt32 id)
{
    if (id >= kHotKeySlots)
        return paramErr;
    // A slot holds one registration: replacing it must not leave the old grab behind.
    UnregisterHotKey(id);
    EventHotKeyID hotKey{kSignature, id};
    return RegisterEventHotKey(keyCode, modifiers, hotKey, GetEventTarget(), 0, &m_hotKeys[id]);
}

void THotKeyHandler::UnregisterHotKey(UInt32 id)
{
    if (id >= kHotKeySlots || !m_hotKeys[id])
        return;
    UnregisterEventHotKey(m_hotKeys[id]);
    // Clearing the slot makes a repeated call harmless and marks it free for RegisterHotKey.
    m_hotKeys[id] = nullptr;
}

void THotKeyHandler::EventHotKeyPressed(const EventHotKeyID&, OSStatus&) {}

// --- TMouseHandler

void TMouseHandler::Construct(WindowPtr window)
{
    // Set before the inherited Construct, which already runs Initialize and puts the handler in
    // service.
    m_window = window;
    inherited::Construct(window);
}

void TMouseHandler::Initialize()
{
    // Has to come first: AppendEvent needs the installed handler.
    inherited::Initialize();
    for (UInt32 kind : {kEventMouseUp, kEventMouseDown, kEventMouseDragged, kEventMouseWheelMoved, kEventMouseMoved})
        AppendEvent(kEventClassMouse, kind);
}

void TMouseHandler::HandleEvent(EventRef event, OSType, UInt32 eventKind, OSStatus& result)
{
    CGPoint point;
    auto readPoint = [&] {
        // Window-relative coordinates, not screen ones.
        GetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, nullptr, sizeof point, nullptr, &point);
    };
    switch (eventKind) {
    case kEventMouseDown:
    case kEventMouseUp: {
        EventMouseButton button = 0;
        UInt32 clickCount = 0;
        GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
        readPoint();
        GetEventParameter(event, kEventParamClickCount, typeUInt32, nullptr, sizeof clickCount, nullptr, &clickCount);
        if (eventKind == kEventMouseDown)
            EventMouseDown(button, clickCount, point, result);
        else
            EventMouseUp(button, clickCount, point, result);
        break;
    }
    case kEventMouseMoved:
    case kEventMouseDragged:
        readPoint();
        if (eventKind == kEventMouseMoved)
            EventMouseMoved(point, result);
        else
            EventMouseDragged(point, result);
        break;
    case kEventMouseWheelMoved: {
        EventMouseWheelAxis axis = 0;
        // The delta is signed, its sign giving the direction along the axis.
        SInt32 delta = 0;
        GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, nullptr, sizeof axis, nullptr, &axis);
        GetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, nullptr, sizeof delta, nullptr, &delta);
        readPoint();
        EventMouseWheelMoved(point, delta, axis, result);
        break;
    }
    default:
        break;
    }
}

// Empty hooks: a subclass overrides those it needs, and an untouched result leaves the event
// unhandled.
void TMouseHandler::EventMouseUp(EventMouseButton, UInt32, CGPoint, OSStatus&) {}
void TMouseHandler::EventMouseDown(EventMouseButton, UInt32, CGPoint, OSStatus&) {}
void TMouseHandler::EventMouseDragged(CGPoint, OSStatus&) {}
void TMouseHandler::EventMouseMoved(CGPoint, OSStatus&) {}
void TMouseHandler::EventMouseWheelMoved(CGPoint, SInt32, EventMouseWheelAxis, OSStatus&) {}

// --- TKeyboardHandler

void TKeyboardHandler::Initialize()
{
    inherited::Initialize();
    for (UInt32 kind : {kEventRawKeyDown, kEventRawKeyRepeat, kEventRawKeyUp, kEventRawKeyModifiersChanged})
        AppendEvent(kEventClassKeyboard, kind);
}

void TKeyboardHandler::HandleEvent(EventRef event, OSType, UInt32 eventKind, OSStatus& result)
{
    // Zero remains for a parameter the event does not carry, as with the character when only
    // modifiers change.
    UInt32 keyCode = 0;
    UInt32 modifiers = 0;
    UniChar character = 0;
    GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof keyCode, nullptr, &keyCode);
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
    GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof character, nullptr, &character);
    switch (eventKind) {
    case kEventRawKeyDown:
        EventRawKeyDown(keyCode, character, modifiers, result);
        break;
    case kEventRawKeyRepeat:
        EventRawKeyRepeat(keyCode, character, modifiers, result);
        break;
    case kEventRawKeyUp:
        EventRawKeyUp(keyCode, character, modifiers, result);
        break;
    case kEventRawKeyModifiersChanged:
        EventRawKeyModifiersChanged(modifiers, result);
        break;
    default:
        break;
    }
}

void TKeyboardHandler::EventRawKeyDown(UInt32, UniChar, UInt32, OSStatus&) {}
void TKeyboardHandler::EventRawKeyRepeat(UInt32, UniChar, UInt32, OSStatus&) {}
void TKeyboardHandler::EventRawKeyUp(UInt32, UniChar, UInt32, OSStatus&) {}
void TKeyboardHandler::EventRawKeyModifiersChanged(UInt32, OSStatus&) {}

// --- TApplicationProcessHandler

void TApplicationProcessHandler::Initialize()
{
    // Chosen before the inherited Initialize, which installs on whatever target is set by then.
    SetEventTarget(GetApplicationEventTarget());
    inherited::Initialize();
    for (UInt32 kind : {kEventAppLaunched, kEventAppTerminated, kEventAppFrontSwitched})
        AppendEvent(kEventClassApplication, kind);
}

// Leaves the result unnamed and untouched, so these notices always continue to other handlers.
void TApplicationProcessHandler::HandleEvent(EventRef event, OSType, UInt32 eventKind, OSStatus&)
{
    ProcessSerialNumber psn{0, 0};
    GetEventParameter(event, kEventParamProcessID, typeProcessSerialNumber, nullptr, sizeof psn, nullptr, &psn);
    pid_t pid = 0;
    CFStringRef name = nullptr;
    GetProcessPID(&psn, &pid);
    // A copy owned here and released after the switch; a hook that keeps the name must retain it.
    // It stays null if the process can no longer be looked up, so hooks should allow for that.
    CopyProcessName(&psn, &name);
    switch (eventKind) {
    case kEventAppLaunched:
        EventAppLaunched(psn, pid, name);
        break;
    case kEventAppTerminated:
        EventAppTerminated(psn);
        break;
    case kEventAppFrontSwitched:
        EventAppFrontSwitched(psn, pid, name);
        break;
    default:
        break;
    }
    CFUtilities::CFReleaseSafe(name);
}

void TApplicationProcessHandler::EventAppLaunched(const ProcessSerialNumber&, pid_t, CFStringRef) {}
void TApplicationProcessHandler::EventAppTerminated(const ProcessSerialNumber&) {}
void TApplicationProcessHandler::EventAppFrontSwitched(const ProcessSerialNumber&, pid_t, CFStringRef) {}
