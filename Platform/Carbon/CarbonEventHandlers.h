// Carbon event handlers, events and global hot keys.
//
// Handlers are installed on event targets (the application target, the
// dispatcher target, the target of a window, menu or view); an event sent to a target goes to its handlers, the
// most recently installed first, until one answers anything other than
// eventNotHandledErr. Hot keys are grabbed on the X11 root window
// (Platform/Carbon/X11); a press or release of a grabbed combination becomes
// a kEventHotKeyPressed/Released event, with its EventHotKeyID as the direct
// object, sent to the target the hot key was registered for.
//
// Nothing on Linux sends mouse or application events by itself: the layers
// that own windows and watch other processes post them to these targets with
// SendEventToEventTarget.
//
// Modifiers on X11: cmdKey is Control, controlKey is Super (Mod4), optionKey
// is Alt (Mod1), shiftKey is Shift; NumLock and CapsLock do not matter.
// Main thread only; nothing is locked.
#pragma once

#include "Platform/Carbon/MacErrors.h"

#include "Platform/CoreFoundation/CFString.h"

#include <cstddef>
#include <sys/types.h>

using OSType = UInt32;
using EventParamName = OSType;
using EventParamType = OSType;
using ByteCount = size_t;
using OptionBits = UInt32;
using EventTime = double;

constexpr OSType CarbonFourCC(const char (&code)[5])
{
    return (OSType(UInt8(code[0])) << 24) | (OSType(UInt8(code[1])) << 16) | (OSType(UInt8(code[2])) << 8) |
        OSType(UInt8(code[3]));
}

constexpr OSStatus eventAlreadyPostedErr = -9860;
constexpr OSStatus eventInternalErr = -9868;
constexpr OSStatus eventParameterNotFoundErr = -9870;
constexpr OSStatus eventNotHandledErr = -9874;
constexpr OSStatus eventHotKeyExistsErr = -9878;
constexpr OSStatus eventHotKeyInvalidErr = -9879;
constexpr OSStatus errAECoercionFail = -1700;

// Event classes and kinds.
constexpr OSType kEventClassKeyboard = CarbonFourCC("keyb");
constexpr UInt32 kEventRawKeyDown = 1;
constexpr UInt32 kEventRawKeyRepeat = 2;
constexpr UInt32 kEventRawKeyUp = 3;
constexpr UInt32 kEventRawKeyModifiersChanged = 4;
constexpr UInt32 kEventHotKeyPressed = 5;
constexpr UInt32 kEventHotKeyReleased = 6;

constexpr OSType kEventClassMouse = CarbonFourCC("mous");
constexpr UInt32 kEventMouseDown = 1;
constexpr UInt32 kEventMouseUp = 2;
constexpr UInt32 kEventMouseMoved = 5;
constexpr UInt32 kEventMouseDragged = 6;
constexpr UInt32 kEventMouseEntered = 8;
constexpr UInt32 kEventMouseExited = 9;
constexpr UInt32 kEventMouseWheelMoved = 10;

constexpr OSType kEventClassApplication = CarbonFourCC("appl");
constexpr UInt32 kEventAppLaunched = 5;
constexpr UInt32 kEventAppTerminated = 6;
constexpr UInt32 kEventAppFrontSwitched = 7;

// Parameter names and types.
constexpr EventParamName kEventParamDirectObject = CarbonFourCC("----");
constexpr EventParamName kEventParamKeyCode = CarbonFourCC("kcod");
constexpr EventParamName kEventParamKeyModifiers = CarbonFourCC("kmod");
constexpr EventParamName kEventParamKeyUnicodes = CarbonFourCC("kuni");
constexpr EventParamName kEventParamMouseButton = CarbonFourCC("mbtn");
constexpr EventParamName kEventParamWindowMouseLocation = CarbonFourCC("wmou");
constexpr EventParamName kEventParamClickCount = CarbonFourCC("ccnt");
constexpr EventParamName kEventParamMouseWheelAxis = CarbonFourCC("mwax");
constexpr EventParamName kEventParamMouseWheelDelta = CarbonFourCC("mwdl");
constexpr EventParamName kEventParamProcessID = CarbonFourCC("psn ");
constexpr EventParamType typeEventHotKeyID = CarbonFourCC("hkid");
constexpr EventParamType typeUInt32 = CarbonFourCC("magn");
constexpr EventParamType typeSInt32 = CarbonFourCC("long");
constexpr EventParamType typeUnicodeText = CarbonFourCC("utxt");
constexpr EventParamType typeMouseButton = CarbonFourCC("mbtn");
constexpr EventParamType typeHIPoint = CarbonFourCC("hipt");
constexpr EventParamType typeMouseWheelAxis = CarbonFourCC("mwax");
constexpr EventParamType typeProcessSerialNumber = CarbonFourCC("psn ");

using EventMouseButton = UInt16;
constexpr EventMouseButton kEventMouseButtonPrimary = 1;
constexpr EventMouseButton kEventMouseButtonSecondary = 2;
constexpr EventMouseButton kEventMouseButtonTertiary = 3;

using EventMouseWheelAxis = UInt16;
constexpr EventMouseWheelAxis kEventMouseWheelAxisX = 0;
constexpr EventMouseWheelAxis kEventMouseWheelAxisY = 1;

// A point in single precision (8 bytes), as the mouse location parameter
// carries it; a Core Graphics layer's CGPoint may take its place.
struct HIPoint {
    float x = 0;
    float y = 0;
};
static_assert(sizeof(HIPoint) == 8);

// Modifier bits.
constexpr UInt32 cmdKey = 1u << 8;
constexpr UInt32 shiftKey = 1u << 9;
constexpr UInt32 alphaLock = 1u << 10;
constexpr UInt32 optionKey = 1u << 11;
constexpr UInt32 controlKey = 1u << 12;

struct EventTypeSpec {
    OSType eventClass;
    UInt32 eventKind;
};

struct EventHotKeyID {
    OSType signature;
    UInt32 id;
};

struct OpaqueEventTargetRef;
using EventTargetRef = OpaqueEventTargetRef*;
struct OpaqueEventRef;
using EventRef = OpaqueEventRef*;
struct OpaqueEventHandlerRef;
using EventHandlerRef = OpaqueEventHandlerRef*;
struct OpaqueEventHandlerCallRef;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;
struct OpaqueEventHotKeyRef;
using EventHotKeyRef = OpaqueEventHotKeyRef*;

// No Carbon windows, menus or views exist here: these are keys that the
// layers owning the real ones map to them. A view and a control are the same.
struct OpaqueWindowPtr;
using WindowPtr = OpaqueWindowPtr*;
using WindowRef = WindowPtr;
struct OpaqueMenuRef;
using MenuRef = OpaqueMenuRef*;
struct OpaqueControlRef;
using ControlRef = OpaqueControlRef*;
using HIViewRef = ControlRef;

// Our mapping: the serial number of a process is its pid (high word 0, low
// word the pid).
struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
};
static_assert(sizeof(ProcessSerialNumber) == 8);

using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef callRef, EventRef event, void* userData);
using EventHandlerUPP = EventHandlerProcPtr;

inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc)
{
    return proc;
}
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}

EventTargetRef GetApplicationEventTarget();
EventTargetRef GetEventDispatcherTarget();
// One target per handle, made on first use and kept for the life of the
// process (a later layer posts the handle's events to it, also after the
// window, menu or view is gone); nil for a nil handle.
EventTargetRef GetWindowEventTarget(WindowRef window);
EventTargetRef GetMenuEventTarget(MenuRef menu);
EventTargetRef GetControlEventTarget(ControlRef control);
EventTargetRef HIViewGetEventTarget(HIViewRef view);

// --- Handlers
// Types may be empty (numTypes 0) and added later. paramErr without a target
// or procedure.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                             void* userData, EventHandlerRef* outRef);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list);
// Safe during a delivery: a removed handler is not called again.
OSStatus RemoveEventHandler(EventHandlerRef handler);
// Runs the handlers after the calling one for the event; eventNotHandledErr
// when none handles it. The delivery then does not go on past the caller.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);

// --- Events (retain count 1 from CreateEvent)
OSStatus CreateEvent(const void* allocator, OSType eventClass, UInt32 kind, EventTime when, OptionBits flags,
                     EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
OSType GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data);
// No coercion: a parameter of another type answers errAECoercionFail. At most
// bufferSize bytes are copied; outActualSize gets the whole size.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize, ByteCount* outActualSize,
                           void* outData);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

// --- Hot keys
// The key code is a virtual key code of the Mac keyboard (kVK_ANSI_A = 0, ...):
// letters, digits, the ANSI punctuation keys, F1..F20, arrows, Return, Tab,
// Space, Delete, Forward Delete, Escape, Home, End, Page Up/Down, Help.
// eventHotKeyInvalidErr for another key code (or one the keyboard lacks),
// eventHotKeyExistsErr when the combination is grabbed by another client or
// already registered here, eventInternalErr without a display.
OSStatus RegisterEventHotKey(UInt32 keyCode, UInt32 modifiers, EventHotKeyID id, EventTargetRef target,
                             OptionBits options, EventHotKeyRef* outRef);
// eventHotKeyInvalidErr for a reference that is not (or no longer) registered.
OSStatus UnregisterEventHotKey(EventHotKeyRef hotKey);

// --- Processes
// The pid of the serial number's process; procNotFound when no such process
// runs, paramErr for a serial number that is not a pid.
OSStatus GetProcessPID(const ProcessSerialNumber* psn, pid_t* pid);
// The process's name as the kernel reports it (/proc/<pid>/comm, at most 15
// bytes), retain count 1; nil and procNotFound when the process is gone.
OSStatus CopyProcessName(const ProcessSerialNumber* psn, CFStringRef* name);

namespace CarbonEventsDetail {

// Where hot keys are grabbed. The X11 backend is the default.
class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;
    // noErr, or the status RegisterEventHotKey answers.
    virtual OSStatus grab(UInt32 keyCode, UInt32 modifiers) = 0;
    virtual void ungrab(UInt32 keyCode, UInt32 modifiers) = 0;
};

// Not a platform call: tests put their own backend in place (nil restores
// the X11 one). Hot keys registered meanwhile must be unregistered first.
void setHotKeyBackendForTesting(HotKeyBackend* backend);

// Not a platform call: what a backend calls for a press or release of a
// grabbed combination; sends the hot-key event to the registered target.
void deliverHotKey(UInt32 keyCode, UInt32 modifiers, bool pressed);

// The X11 backend (X11/X11HotKeys.cpp).
HotKeyBackend& x11HotKeyBackend();

}   // namespace CarbonEventsDetail
