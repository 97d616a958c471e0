#include "Units/TEventHandlerUnit.h"

#include "Units/TResponderUnit.h"
#include "Units/Utilities/CarbonUtilities.h"

#include <cstdio>

namespace TEventHandlerUnit {

OSStatus HandleAllEvents(EventHandlerCallRef callRef, EventRef event, void* userData)
{
    auto* handler = static_cast<TEventHandler*>(userData);
    handler->m_callRef = callRef;
    handler->m_event = event;
    OSStatus result = eventNotHandledErr;
    handler->HandleEvent(event, GetEventClass(event), GetEventKind(event), result);
    return result;
}

} // namespace TEventHandlerUnit

// --- TEventHandler

void TEventHandler::Construct(EventTargetRef target)
{
    m_target = target;
    Initialize();
}

void TEventHandler::Initialize()
{
    inherited::Initialize();
    OSStatus status = InstallEventHandler(m_target, NewEventHandlerUPP(TEventHandlerUnit::HandleAllEvents), 0,
                                          nullptr, this, &m_handler);
    CarbonUtilities::Err = status;
    if (status != noErr) {
        m_handler = nullptr;
        std::printf("Warning: TEventHandler failed to install! %d\n", static_cast<int>(status));
        std::fflush(stdout);
    }
}

void TEventHandler::Deallocate()
{
    if (m_handler) {
        RemoveEventHandler(m_handler);
        m_handler = nullptr;
    }
    inherited::Deallocate();
}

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
    return GetEventParameter(m_event, name, type, nullptr, size, nullptr, data);
}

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
    if (hotKey.signature != kSignature)
        return;
    TNotification* notification = TNotification::Create();
    notification->SetIntegerValue("id", static_cast<SInt32>(hotKey.id));
    TResponder::PostNotification(ShortString(kPressedNotification), nullptr, notification);
    notification->Release();
    EventHotKeyPressed(hotKey, result);
}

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
    m_hotKeys[id] = nullptr;
}

void THotKeyHandler::EventHotKeyPressed(const EventHotKeyID&, OSStatus&) {}

// --- TKeyboardHandler

void TKeyboardHandler::Initialize()
{
    inherited::Initialize();
    for (UInt32 kind : {kEventRawKeyDown, kEventRawKeyRepeat, kEventRawKeyUp, kEventRawKeyModifiersChanged})
        AppendEvent(kEventClassKeyboard, kind);
}

void TKeyboardHandler::HandleEvent(EventRef event, OSType, UInt32 eventKind, OSStatus& result)
{
    UInt32 keyCode = 0;
    UInt32 modifiers = 0;
    UniChar character = 0;
    GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof keyCode, nullptr, &keyCode);
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
    GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof character, nullptr,
                      &character);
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
