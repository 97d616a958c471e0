/*
 * Keeps event targets with their handlers, reference-counted events with typed parameters, and the
 * registered hot keys, and looks up processes through /proc. An event sent to a target walks a
 * copy of its handler list in runChain, and a handler can run the rest of that walk itself through
 * CallNextEventHandler. A hot key is grabbed through the backend, which reports presses to
 * deliverHotKey, and that sends an ordinary event down the same path. The set of live handlers and
 * the list of hot keys are shared by the whole process, and handles are looked up there before
 * they are dereferenced.
 */
#include "Platform/Carbon/CarbonEventHandlers.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

struct OpaqueEventTargetRef {
    // Most recently installed first.
    std::vector<EventHandlerRef> handlers;
};

// Created by InstallEventHandler and deleted by RemoveEventHandler, which also edits the target's
// list, so the target has to outlive its handlers.
struct OpaqueEventHandlerRef {
    EventTargetRef target;
    EventHandlerUPP proc;
    void* userData;
    std::vector<EventTypeSpec> types;
};

struct OpaqueEventRef {
    struct Parameter {
        EventParamType type;
        std::vector<UInt8> bytes;
    };
    SInt32 retainCount = 1;
    OSType eventClass = 0;
    UInt32 kind = 0;
    EventTime when = 0;
    std::map<EventParamName, Parameter> parameters;
};

// The state of one walk through the handlers. It lives on the stack of the sending function, so a
// handler must not keep its call reference after returning.
struct OpaqueEventHandlerCallRef {
    std::vector<EventHandlerRef> remaining;
    size_t position = 0;
    // Set once the running handler has passed the event on itself. runChain then stops at that
    // handler's answer, as going on would give the later handlers the event twice.
    bool chainRun = false;
};

struct OpaqueEventHotKeyRef {
    UInt32 keyCode;
    UInt32 modifiers;
    EventHotKeyID id;
    EventTargetRef target;
};

namespace {

// Handles are checked against these before use, so a stale one is refused.
std::set<EventHandlerRef>& liveHandlers()
{
    // Built on first use, so handlers can be installed while other static objects are still being
    // constructed.
    static std::set<EventHandlerRef> handlers;
    return handlers;
}

std::vector<EventHotKeyRef>& hotKeys()
{
    static std::vector<EventHotKeyRef> keys;
    return keys;
}

CarbonEventsDetail::HotKeyBackend* g_testBackend = nullptr;

CarbonEventsDetail::HotKeyBackend& backend()
{
    // Chosen anew at each call: a hot key is released through the backend in place at that moment,
    // not the one that grabbed it.
    return g_testBackend ? *g_testBackend : CarbonEventsDetail::x11HotKeyBackend();
}

// Never freed, not even at exit: a handle's target outlives the handle, as
// later layers may still post to it.
// Keyed by kind too: a window and a menu may share an address as keys.
enum class HandleKind { window, menu, control };

EventTargetRef targetForHandle(HandleKind kind, const void* handle)
{
    static auto* targets = new std::map<std::pair<HandleKind, const void*>, EventTargetRef>;
    if (!handle)
        return nullptr;
    // The lookup adds a null entry for a new handle, which the next step fills.
    EventTargetRef& target = (*targets)[{kind, handle}];
    if (!target)
        target = new OpaqueEventTargetRef;
    return target;
}

// The pid the serial number stands for, or 0 when it cannot be one.
pid_t pidOf(const ProcessSerialNumber* psn)
{
    // A low word above 0x7fffffff, such as 0x80000000, would turn negative as a pid_t. Zero is
    // excluded because it is the failure answer.
    if (!psn || psn->highLongOfPSN != 0 || psn->lowLongOfPSN == 0 || psn->lowLongOfPSN > 0x7fffffffu)
        return 0;
    return pid_t(psn->lowLongOfPSN);
}

std::string procPath(pid_t pid)
{
    return "/proc/" + std::to_string(pid);
}

// A handler without types matches nothing until AddEventTypesToHandler gives it some.
bool wants(const OpaqueEventHandlerRef& handler, OSType eventClass, UInt32 kind)
{
    return std::any_of(handler.types.begin(), handler.types.end(), [&](const EventTypeSpec& spec) {
        return spec.eventClass == eventClass && spec.eventKind == kind;
    });
}

// Calls the handlers from the call's position on until one handles the event.
OSStatus runChain(OpaqueEventHandlerCallRef& call, EventRef event)
{
    while (call.position < call.remaining.size()) {
        // The position moves on before the call, so CallNextEventHandler starts behind the running
        // handler. With A, B, C in the list, A runs with position 1 and its next call begins at B.
        EventHandlerRef handler = call.remaining[call.position++];
        // The live set must be asked first: a handler removed during this delivery is already
        // deleted, and wants would read freed memory.
        if (!liveHandlers().count(handler) || !wants(*handler, event->eventClass, event->kind))
            continue;
        // The handler may remove itself in this call, so it is not touched afterwards.
        OSStatus status = handler->proc(&call, event, handler->userData);
        if (status != eventNotHandledErr || call.chainRun)
            return status;
    }
    return eventNotHandledErr;
}

}   // namespace

EventTargetRef GetApplicationEventTarget()
{
    static OpaqueEventTargetRef target;
    return &target;
}

EventTargetRef GetEventDispatcherTarget()
{
    static OpaqueEventTargetRef target;
    return &target;
}

EventTargetRef GetWindowEventTarget(WindowRef window)
{
    return targetForHandle(HandleKind::window, window);
}

EventTargetRef GetMenuEventTarget(MenuRef menu)
{
    return targetForHandle(HandleKind::menu, menu);
}

EventTargetRef GetControlEventTarget(ControlRef control)
{
    return targetForHandle(HandleKind::control, control);
}

EventTargetRef HIViewGetEventTarget(HIViewRef view)
{
    // A view used as a control reaches the same target, so handlers installed either way share one
    // list.
    return GetControlEventTarget(view);
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                             void* userData, EventHandlerRef* outRef)
{
    if (outRef)
        *outRef = nullptr;
    if (!target || !handler || (numTypes > 0 && !list))
        return paramErr;
    auto* installed = new OpaqueEventHandlerRef{target, handler, userData, {}};
    installed->types.assign(list, list + numTypes);
    // Inserting at the front keeps the newest first. A delivery under way walks its own copy and
    // does not see the new handler.
    target->handlers.insert(target->handlers.begin(), installed);
    liveHandlers().insert(installed);
    if (outRef)
        *outRef = installed;
    return noErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list)
{
    if (!liveHandlers().count(handler) || (numTypes > 0 && !list))
        return paramErr;
    // Each type is checked against the list as it grows, so a type repeated within the argument is
    // added once.
    for (UInt32 i = 0; i < numTypes; ++i)
        if (!wants(*handler, list[i].eventClass, list[i].eventKind))
            handler->types.push_back(list[i]);
    return noErr;
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list)
{
    if (!liveHandlers().count(handler) || (numTypes > 0 && !list))
        return paramErr;
    // Drops every copy of each listed type. Types the handler does not have are passed over.
    for (UInt32 i = 0; i < numTypes; ++i)
        std::erase_if(handler->types, [&](const EventTypeSpec& spec) {
            return spec.eventClass == list[i].eventClass && spec.eventKind == list[i].eventKind;
        });
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler)
{
    // Erasing from the live set is also the validity check, done on the pointer value alone. A
    // second removal finds nothing and returns before the handler is dereferenced.
    if (!liveHandlers().erase(handler))
        return paramErr;
    std::erase(handler->target->handlers, handler);
    delete handler;
    return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event)
{
    if (!callRef || !event)
        return paramErr;
    // The mark goes on the caller's walk even when no later handler takes the event, so the
    // caller's answer is final.
    callRef->chainRun = true;
    // A walk of its own, with its own mark, so nested handlers can pass the event on in turn. The
    // caller's position does not move.
    OpaqueEventHandlerCallRef next{callRef->remaining, callRef->position, false};
    return runChain(next, event);
}

OSStatus CreateEvent(const void*, OSType eventClass, UInt32 kind, EventTime when, OptionBits, EventRef* outEvent)
{
    if (!outEvent)
        return paramErr;
    auto* event = new OpaqueEventRef;
    event->eventClass = eventClass;
    event->kind = kind;
    event->when = when;
    *outEvent = event;
    return noErr;
}

EventRef RetainEvent(EventRef event)
{
    if (event)
        ++event->retainCount;
    return event;
}

void ReleaseEvent(EventRef event)
{
    // The creator's count and each RetainEvent need one release; the last one deletes the event
    // with its parameters.
    if (event && --event->retainCount <= 0)
        delete event;
}

OSType GetEventClass(EventRef event)
{
    return event ? event->eventClass : 0;
}

UInt32 GetEventKind(EventRef event)
{
    return event ? event->kind : 0;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data)
{
    if (!event || (size > 0 && !data))
        return paramErr;
    // Setting a name again replaces both type and bytes. The data is copied, so the caller's
    // buffer may go away afterwards.
    auto& parameter = event->parameters[name];
    parameter.type = type;
    const auto* bytes = static_cast<const UInt8*>(data);
    parameter.bytes.assign(bytes, bytes + size);
    return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize, ByteCount* outActualSize, void* outData)
{
    if (!event)
        return paramErr;
    auto found = event->parameters.find(name);
    if (found == event->parameters.end())
        return eventParameterNotFoundErr;
    const auto& parameter = found->second;
    // Refused before any output is written, so the caller's variables keep their values.
    if (desiredType != parameter.type)
        return errAECoercionFail;
    if (outActualType)
        *outActualType = parameter.type;
    if (outActualSize)
        *outActualSize = parameter.bytes.size();
    // A short buffer is no error: for 8 stored bytes and a 4-byte buffer, 4 are copied,
    // outActualSize says 8 and the answer is noErr. With nil outData the call just reports the
    // size.
    if (outData && !parameter.bytes.empty())
        std::memcpy(outData, parameter.bytes.data(), std::min(bufferSize, parameter.bytes.size()));
    return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target)
{
    if (!event || !target)
        return paramErr;
    // Held for the whole delivery, so a handler that releases the caller's count does not free the
    // event under the walk.
    RetainEvent(event);
    // The list is copied because handlers may install or remove others on this target, which would
    // shift the positions.
    OpaqueEventHandlerCallRef call{target->handlers, 0, false};
    OSStatus status = runChain(call, event);
    ReleaseEvent(event);
    return status;
}

OSStatus RegisterEventHotKey(UInt32 keyCode, UInt32 modifiers, EventHotKeyID id, EventTargetRef target, OptionBits,
                             EventHotKeyRef* outRef)
{
    if (outRef)
        *outRef = nullptr;
    if (!target || !outRef)
        return paramErr;
    // Only the modifiers a hot key can carry.
    modifiers &= cmdKey | shiftKey | optionKey | controlKey;
    // Compared after masking, so combinations that differ only in other bits collide: cmdKey with
    // alphaLock, 0x500, has become 0x100, the same as cmdKey alone.
    for (EventHotKeyRef existing : hotKeys())
        if (existing->keyCode == keyCode && existing->modifiers == modifiers)
            return eventHotKeyExistsErr;
    // Grabbed before anything is stored, so a refusal leaves nothing to undo.
    if (OSStatus status = backend().grab(keyCode, modifiers); status != noErr)
        return status;
    auto* hotKey = new OpaqueEventHotKeyRef{keyCode, modifiers, id, target};
    hotKeys().push_back(hotKey);
    *outRef = hotKey;
    return noErr;
}

OSStatus UnregisterEventHotKey(EventHotKeyRef hotKey)
{
    auto& keys = hotKeys();
    // Looks for the pointer value only, so a reference already unregistered is refused without
    // being read.
    auto found = std::find(keys.begin(), keys.end(), hotKey);
    if (!hotKey || found == keys.end())
        return eventHotKeyInvalidErr;
    // Takes out the list entry alone. The record has to last until ungrab has read its key and
    // modifiers.
    keys.erase(found);
    backend().ungrab(hotKey->keyCode, hotKey->modifiers);
    delete hotKey;
    return noErr;
}

OSStatus GetProcessPID(const ProcessSerialNumber* psn, pid_t* pid)
{
    pid_t found = pidOf(psn);
    if (!found || !pid)
        return paramErr;
    struct stat info {};
    // The process exists as long as its /proc folder does. The pid is written only after this
    // check.
    if (::stat(procPath(found).c_str(), &info) != 0)
        return procNotFound;
    *pid = found;
    return noErr;
}

OSStatus CopyProcessName(const ProcessSerialNumber* psn, CFStringRef* name)
{
    if (!name)
        return paramErr;
    *name = nullptr;
    pid_t pid = pidOf(psn);
    if (!pid)
        return paramErr;
    std::ifstream comm(procPath(pid) + "/comm");
    std::string text;
    // The process may end between opening and reading, so a failure of either counts as a process
    // that is gone.
    if (!comm || !std::getline(comm, text))
        return procNotFound;
    const auto* bytes = reinterpret_cast<const UInt8*>(text.data());
    *name = CFStringCreateWithBytes(nullptr, bytes, CFIndex(text.size()), kCFStringEncodingUTF8, false);
    // The kernel does not promise UTF-8; Latin-1 takes any bytes.
    if (!*name)
        *name = CFStringCreateWithBytes(nullptr, bytes, CFIndex(text.size()), kCFStringEncodingISOLatin1, false);
    return *name ? noErr : procNotFound;
}

namespace CarbonEventsDetail {

void setHotKeyBackendForTesting(HotKeyBackend* backend)
{
    g_testBackend = backend;
}

void deliverHotKey(UInt32 keyCode, UInt32 modifiers, bool pressed)
{
    // Masked as in RegisterEventHotKey, or extra bits from the backend would keep a registered
    // combination from matching.
    modifiers &= cmdKey | shiftKey | optionKey | controlKey;
    auto& keys = hotKeys();
    auto found = std::find_if(keys.begin(), keys.end(), [&](EventHotKeyRef key) {
        return key->keyCode == keyCode && key->modifiers == modifiers;
    });
    if (found == keys.end())
        return;
    // Copied out before sending, because a handler may unregister this very hot key and so delete
    // the record.
    EventHotKeyID id = (*found)->id;
    EventTargetRef target = (*found)->target;
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, pressed ? kEventHotKeyPressed : kEventHotKeyReleased, 0, 0, &event);
    SetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, sizeof id, &id);
    SendEventToEventTarget(event, target);
    ReleaseEvent(event);
}

}   // namespace CarbonEventsDetail
