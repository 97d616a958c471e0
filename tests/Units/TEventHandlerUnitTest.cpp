/*
 * Drives hot key, keyboard, mouse and process handlers with synthetic events and checks what their
 * hooks receive and which status the sender gets back. Test subclasses override the hooks and
 * record the calls, in vectors of their own or in the trace shared through Trace(), which also
 * fixes the order of notifications, hooks and handlers further down the chain. Hot key
 * registration goes to a fake backend where one is in place; other events are created, filled with
 * parameters and sent to the target under test. Handlers sit on process-wide targets until their
 * last Release, so a test has to release its handlers before it ends or later events would still
 * reach them.
 */
#include "Units/TEventHandlerUnit.h"

#include "ObjectModelTestSupport.h"
#include "Units/TResponderUnit.h"
#include "Units/Utilities/CarbonUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Zero is a real virtual key code, so a key code of 0 can't be read as "no key".
constexpr UInt32 kVK_ANSI_A = 0x00;
constexpr UInt32 kVK_F5 = 0x60;

// Stands in for the X server, so registration and delivery need no display.
class FakeBackend : public CarbonEventsDetail::HotKeyBackend {
public:
    // Construction makes this object the process-wide backend, so it has to exist before the first
    // RegisterHotKey of a test.
    FakeBackend() { CarbonEventsDetail::setHotKeyBackendForTesting(this); }
    // Puts back nullptr, not the backend that was there before. With two fakes alive at once, the
    // end of the inner one would also disconnect the outer one.
    ~FakeBackend() override { CarbonEventsDetail::setHotKeyBackendForTesting(nullptr); }
    OSStatus grab(UInt32 keyCode, UInt32 modifiers) override
    {
        // Accepts whatever it is asked for, duplicates included. A refused registration therefore
        // can't be tested with this fake in place.
        grabs.push_back({keyCode, modifiers});
        return noErr;
    }
    void ungrab(UInt32 keyCode, UInt32 modifiers) override { ungrabs.push_back({keyCode, modifiers}); }

    // Pairs of key code and modifiers in call order. An ungrab doesn't remove its pair from here,
    // so both vectors are histories and not the set of keys held at the moment.
    std::vector<std::pair<UInt32, UInt32>> grabs;
    std::vector<std::pair<UInt32, UInt32>> ungrabs;
};

// The shared record of what happened, in order, across handlers and listeners.
std::vector<std::string>& Trace()
{
    // Lives as long as the process and so carries entries from one test to the next. A test that
    // compares the whole trace has to clear it first.
    static std::vector<std::string> trace;
    return trace;
}

class TTestHotKeyHandler : public THotKeyHandler {
    T_CLASS(TTestHotKeyHandler, THotKeyHandler)
public:
    // While false, the hook leaves the result alone and the event stays unhandled. When true, the
    // hook answers noErr, which ends the event's way down the chain.
    bool handle = false;
    std::vector<UInt32> pressed;

    void EventHotKeyPressed(const EventHotKeyID& hotKey, OSStatus& result) override
    {
        Trace().push_back("hook:" + std::to_string(hotKey.id));
        pressed.push_back(hotKey.id);
        if (handle)
            result = noErr;
    }
};

class THotKeyListener : public TResponder {
    T_CLASS(THotKeyListener, TResponder)
public:
    std::vector<SInt32> ids;
    void OnPressed(TNotification* n)
    {
        Trace().push_back("notification:" + std::to_string(n->GetIntegerValue("id")));
        ids.push_back(n->GetIntegerValue("id"));
        // The notification names no sender, so a listener can tell presses apart only by the "id"
        // value it carries.
        EXPECT_EQ(n->GetObject(), nullptr);
    }
};

// A plain handler further down the application target's chain.
OSStatus countingHandler(EventHandlerCallRef, EventRef, void* userData)
{
    // The counter belongs to whoever installed the handler. It is a local variable of the test, so
    // the handler must be removed before that variable goes out of scope.
    ++*static_cast<int*>(userData);
    Trace().push_back("next");
    // Claims nothing, so counting a press doesn't change the outcome for the sender.
    return eventNotHandledErr;
}

// Builds a press by hand and sends it straight to the application target. No registration or
// backend takes part, which leaves the signature and the id free for the test to choose.
void SendHotKey(OSType signature, UInt32 id)
{
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventHotKeyPressed, 0, 0, &event);
    EventHotKeyID hotKey{signature, id};
    SetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, sizeof hotKey, &hotKey);
    SendEventToEventTarget(event, GetApplicationEventTarget());
    // Sending doesn't use up the reference that CreateEvent gave, so it is given back here.
    ReleaseEvent(event);
}

}   // namespace

TEST(TEventHandlerUnitTest, HotKeyPressPostsTheIdThenCallsTheHookAndGoesOnUnlessHandled)
{
    FakeBackend backend;
    Trace().clear();
    int nextCalls = 0;
    EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
    EventHandlerRef next = nullptr;
    // Installed before the test handler on purpose. The handler installed last on a target is
    // called first, so this one ends up behind it and shows whether the event was passed on.
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), countingHandler, 1, &pressed, &nextCalls, &next), noErr);

    THotKeyListener* listener = THotKeyListener::Create();
    listener->ObserveNotification(THotKeyHandler::kPressedNotification, TMethodOf<&THotKeyListener::OnPressed>);
    // A value other than noErr is planted here, so that the check after Create proves that a
    // successful installation writes the status.
    CarbonUtilities::Err = -1;
    TTestHotKeyHandler* handler = TTestHotKeyHandler::Create();
    ASSERT_TRUE(handler->IsInstalled());
    EXPECT_EQ(handler->GetEventTarget(), GetApplicationEventTarget());
    EXPECT_EQ(CarbonUtilities::Err, noErr);

    // The last argument is both the slot and the id: 32 comes back in the notification, in the
    // hook and as the index for GetHotKeyRef and UnregisterHotKey.
    ASSERT_EQ(handler->RegisterHotKey(kVK_ANSI_A, cmdKey | optionKey, 32), noErr);
    EXPECT_EQ(backend.grabs, (std::vector<std::pair<UInt32, UInt32>>{{kVK_ANSI_A, cmdKey | optionKey}}));
    ASSERT_NE(handler->GetHotKeyRef(32), nullptr);

    // Delivery goes by key and modifiers, as a real key press would. The id 32 in the trace must
    // therefore come from the registration made for that combination.
    CarbonEventsDetail::deliverHotKey(kVK_ANSI_A, cmdKey | optionKey, true);
    // The listener hears of the press before the hook runs. The "next" entry comes last because
    // the hook left the event unhandled.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"notification:32", "hook:32", "next"}));
    EXPECT_EQ(nextCalls, 1) << "an unhandled hot key goes on to the next handler";

    Trace().clear();
    handler->handle = true;
    CarbonEventsDetail::deliverHotKey(kVK_ANSI_A, cmdKey | optionKey, true);
    // The hook now answers noErr, so "next" is missing. The notification still appears, since it
    // is posted before the hook has a chance to claim the event.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"notification:32", "hook:32"}));

    // Releases are not asked for.
    Trace().clear();
    CarbonEventsDetail::deliverHotKey(kVK_ANSI_A, cmdKey | optionKey, false);
    EXPECT_TRUE(Trace().empty());

    handler->UnregisterHotKey(32);
    // The ungrab must name the same key and modifiers as the grab, although UnregisterHotKey was
    // given just the slot.
    EXPECT_EQ(backend.ungrabs, backend.grabs);
    handler->Release();
    listener->Release();
    // The handler holds the address of nextCalls, a local variable, and must not outlive this
    // function.
    RemoveEventHandler(next);
}

TEST(TEventHandlerUnitTest, HotKeysOfAnotherSignatureAreIgnored)
{
    Trace().clear();
    THotKeyListener* listener = THotKeyListener::Create();
    listener->ObserveNotification(THotKeyHandler::kPressedNotification, TMethodOf<&THotKeyListener::OnPressed>);
    TTestHotKeyHandler* handler = TTestHotKeyHandler::Create();

    // Both sends use id 4, so the signature alone accounts for the different outcome. It has to be
    // compared before the notification is posted as well as before the hook is called, or the
    // trace wouldn't be empty.
    SendHotKey(CarbonFourCC("othr"), 4);
    EXPECT_TRUE(Trace().empty());
    SendHotKey(THotKeyHandler::kSignature, 4);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"notification:4", "hook:4"}));

    handler->Release();
    listener->Release();
}

TEST(TEventHandlerUnitTest, HotKeySlotsAreBoundedAndEmptiedByUnregistering)
{
    FakeBackend backend;
    TTestHotKeyHandler* handler = TTestHotKeyHandler::Create();

    // Slots run from 0 to kHotKeySlots - 1, which makes kHotKeySlots the first index out of range.
    // It is refused before the backend is asked, so no grab is left without a slot to release it
    // from.
    EXPECT_EQ(handler->RegisterHotKey(kVK_ANSI_A, cmdKey, THotKeyHandler::kHotKeySlots), paramErr);
    EXPECT_TRUE(backend.grabs.empty());
    handler->UnregisterHotKey(THotKeyHandler::kHotKeySlots);   // beyond the slots: nothing
    handler->UnregisterHotKey(0);   // empty slot: nothing
    EXPECT_TRUE(backend.ungrabs.empty());

    ASSERT_EQ(handler->RegisterHotKey(kVK_ANSI_A, cmdKey, 0), noErr);
    // Registering into a used slot lets the old combination go first.
    ASSERT_EQ(handler->RegisterHotKey(kVK_F5, shiftKey, 0), noErr);
    // The ungrab list holds the A combination alone: the F5 one has taken over slot 0 and is still
    // registered.
    EXPECT_EQ(backend.ungrabs, (std::vector<std::pair<UInt32, UInt32>>{{kVK_ANSI_A, cmdKey}}));

    handler->UnregisterHotKey(0);
    EXPECT_EQ(handler->GetHotKeyRef(0), nullptr);
    handler->UnregisterHotKey(0);
    // The two entries are the A combination, given up when slot 0 was reused, and the F5 one from
    // the first UnregisterHotKey(0). The second call found the slot empty and added nothing.
    EXPECT_EQ(backend.ungrabs.size(), 2u) << "a second unregistration does not reach the platform";

    // The slot is reusable, and the freed combination can be registered again.
    EXPECT_EQ(handler->RegisterHotKey(kVK_F5, shiftKey, 0), noErr);
    handler->UnregisterHotKey(0);
    handler->Release();
}

TEST(TEventHandlerUnitTest, RegistrationWithoutADisplayAnswersTheFailedStatus)
{
    // No fake backend is in place here, so the result of a registration depends on the
    // environment. The test goes on only if DISPLAY is unset or empty.
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        GTEST_SKIP() << "DISPLAY is set; pf_carbon_tests covers the grab";
    TTestHotKeyHandler* handler = TTestHotKeyHandler::Create();
    EXPECT_EQ(handler->RegisterHotKey(kVK_ANSI_A, cmdKey, 1), eventInternalErr);
    // A failed registration leaves its slot empty. The UnregisterHotKey(1) that follows therefore
    // has nothing to undo and is there to show that the call is harmless.
    EXPECT_EQ(handler->GetHotKeyRef(1), nullptr);
    handler->UnregisterHotKey(1);
    handler->Release();
}

namespace {

// Reads, rewrites and passes on the event it is delivered.
class TProbeHandler : public TEventHandler {
    T_CLASS(TProbeHandler, TEventHandler)
public:
    static constexpr OSType kClass = CarbonFourCC("prob");
    static constexpr EventParamName kValue = CarbonFourCC("valu");

    void Initialize() override
    {
        inherited::Initialize();
        // AppendEvent does nothing on a handler that failed to install, so this override also
        // works for the tests that create a probe on a null target.
        AppendEvent(kClass, 1);
    }
    // The parameter and inherit calls below take no event argument. They work on the event being
    // delivered, so they belong inside this method and not in code that runs after the delivery.
    void HandleEvent(EventRef event, OSType eventClass, UInt32 eventKind, OSStatus& result) override
    {
        EXPECT_EQ(event, GetCurrentEvent());
        EXPECT_EQ(eventClass, kClass);
        EXPECT_EQ(eventKind, 1u);
        UInt32 value = 0;
        readStatus = GetParameter(kValue, typeUInt32, sizeof value, &value);
        seen = value;
        // Doubling makes the rewritten value differ from the one read: 21 becomes 42 for whoever
        // reads the event next.
        value *= 2;
        SetParameter(kValue, typeUInt32, sizeof value, &value);
        // Runs the next handler at once, inside this call, and returns its status. The parameter
        // has to be rewritten before this line for that handler to see the new value.
        nextStatus = InheritEventHandler();
        // The next handler's status goes into nextStatus and isn't copied into result. The sender
        // therefore still gets eventNotHandledErr, even though the handler below answered noErr.
        EXPECT_EQ(result, eventNotHandledErr);
    }

    UInt32 seen = 0;
    // Both statuses start at 1 and not at noErr, so a noErr found later shows that the call was
    // really made.
    OSStatus readStatus = 1;
    OSStatus nextStatus = 1;
};

OSStatus readingHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    // Here userData is the output buffer: the parameter is written straight into the installer's
    // UInt32. The two nullptr arguments decline the actual type and the actual size.
    GetEventParameter(event, TProbeHandler::kValue, typeUInt32, nullptr, sizeof(UInt32), nullptr, userData);
    return noErr;
}

}   // namespace

TEST(TEventHandlerUnitTest, HandlerReadsWritesAndInheritsDuringADelivery)
{
    UInt32 seenBelow = 0;
    EventTypeSpec spec{TProbeHandler::kClass, 1};
    EventHandlerRef below = nullptr;
    // Installed before the probe and therefore called after it, which is the position needed to
    // see the rewritten parameter.
    ASSERT_EQ(InstallEventHandler(GetEventDispatcherTarget(), readingHandler, 1, &spec, &seenBelow, &below), noErr);
    TProbeHandler* probe = TProbeHandler::Create(GetEventDispatcherTarget());
    ASSERT_TRUE(probe->IsInstalled());

    EventRef event = nullptr;
    CreateEvent(nullptr, TProbeHandler::kClass, 1, 0, 0, &event);
    UInt32 value = 21;
    SetEventParameter(event, TProbeHandler::kValue, typeUInt32, sizeof value, &value);
    EXPECT_EQ(SendEventToEventTarget(event, GetEventDispatcherTarget()), eventNotHandledErr);
    EXPECT_EQ(probe->readStatus, noErr);
    EXPECT_EQ(probe->seen, 21u);
    EXPECT_EQ(probe->nextStatus, noErr);
    EXPECT_EQ(seenBelow, 42u) << "the next handler sees the rewritten parameter";

    // Deallocation removes the handler: the event reaches only the one below.
    probe->Release();
    // Reset so that the next check can't pass on the value left by the first send.
    seenBelow = 0;
    EXPECT_EQ(SendEventToEventTarget(event, GetEventDispatcherTarget()), noErr);
    // The event is the same one as before and still carries 42 from the first delivery. Had the
    // probe written to a copy, the original 21 would show up here.
    EXPECT_EQ(seenBelow, 42u);
    ReleaseEvent(event);
    RemoveEventHandler(below);
}

// A failed installation doesn't make Create answer nullptr. Callers have to ask IsInstalled,
// because the object exists either way and still needs its Release.
TEST(TEventHandlerUnitTest, FailedInstallationWarnsAndLeavesTheHandlerDeaf)
{
    TProbeHandler* probe = nullptr;
    // The cast picks the overload of Create that takes an event target. The -50 in the warning is
    // paramErr, the status also left in CarbonUtilities::Err.
    std::string out = ObjectModelTest::CaptureStdout([&] { probe = TProbeHandler::Create(EventTargetRef(nullptr)); });
    EXPECT_EQ(out, "Warning: TEventHandler failed to install! -50\n");
    EXPECT_EQ(CarbonUtilities::Err, paramErr);
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(probe->IsInstalled());
    probe->AppendEvent(TProbeHandler::kClass, 2);   // nothing to add to
    probe->Release();
}

namespace {

// Writes each hook call down as text: hook name, key code, character and modifiers. Only the
// key-up hook claims its event, so one table of cases covers both the handled and the unhandled
// status.
class TTestKeyboardHandler : public TKeyboardHandler {
    T_CLASS(TTestKeyboardHandler, TKeyboardHandler)
public:
    std::vector<std::string> calls;
    void EventRawKeyDown(UInt32 code, UniChar c, UInt32 mods, OSStatus& result) override
    {
        Note("down", code, c, mods);
    }
    void EventRawKeyRepeat(UInt32 code, UniChar c, UInt32 mods, OSStatus& result) override
    {
        Note("repeat", code, c, mods);
    }
    void EventRawKeyUp(UInt32 code, UniChar c, UInt32 mods, OSStatus& result) override
    {
        Note("up", code, c, mods);
        result = noErr;
    }
    // This hook gets neither key nor character. The two zeros are fillers, not values decoded from
    // the event.
    void EventRawKeyModifiersChanged(UInt32 mods, OSStatus& result) override { Note("mods", 0, 0, mods); }
    void Note(const char* what, UInt32 code, UniChar c, UInt32 mods)
    {
        // The character is written as its number, so 'q' appears as 113.
        calls.push_back(std::string(what) + " " + std::to_string(code) + " " + std::to_string(c) + " " +
                        std::to_string(mods));
    }
};

}   // namespace

TEST(TEventHandlerUnitTest, KeyboardHandlerDecodesRawKeyEvents)
{
    TTestKeyboardHandler* handler = TTestKeyboardHandler::Create(GetEventDispatcherTarget());
    // In "down 12 113 256", 12 is the key code, 113 is 'q' and 256 is cmdKey. The status is what
    // the sender must get back.
    struct Case {
        UInt32 kind;
        const char* call;
        OSStatus status;
    } cases[] = {
        {kEventRawKeyDown, "down 12 113 256", eventNotHandledErr},
        {kEventRawKeyRepeat, "repeat 12 113 256", eventNotHandledErr},
        {kEventRawKeyUp, "up 12 113 256", noErr},
        {kEventRawKeyModifiersChanged, "mods 0 0 256", eventNotHandledErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        handler->calls.clear();
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassKeyboard, c.kind, 0, 0, &event);
        UInt32 code = 12;
        UInt32 mods = cmdKey;
        // Two characters are sent while the hooks take one. The expected 113 shows that the first
        // is passed on and the 'x' is dropped.
        UniChar text[] = {u'q', u'x'};
        SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof code, &code);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof mods, &mods);
        // The size is in bytes, 4 for the two UTF-16 units, and not a count of characters.
        SetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, sizeof text, text);
        EXPECT_EQ(SendEventToEventTarget(event, GetEventDispatcherTarget()), c.status);
        EXPECT_EQ(handler->calls, (std::vector<std::string>{c.call}));
        ReleaseEvent(event);
    }
    handler->Release();
}

TEST(TEventHandlerUnitTest, WindowMenuAndViewHandlersInstallOnTheHandlesTargets)
{
    int key = 0;
    // The handles are used for their identity alone, so the address of a local variable will do.
    // All three share that address, and their static type decides which overload of Create is
    // chosen and so which kind of target is used.
    auto window = reinterpret_cast<WindowRef>(&key);
    auto menu = reinterpret_cast<MenuRef>(&key);
    auto view = reinterpret_cast<ControlRef>(&key);
    struct Case {
        const char* what;
        TProbeHandler* handler;
        EventTargetRef target;
    } cases[] = {
        {"window", TProbeHandler::Create(window), GetWindowEventTarget(window)},
        {"menu", TProbeHandler::Create(menu), GetMenuEventTarget(menu)},
        {"view", TProbeHandler::Create(view), HIViewGetEventTarget(view)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.handler->IsInstalled());
        EXPECT_EQ(c.handler->GetEventTarget(), c.target);
        EventRef event = nullptr;
        CreateEvent(nullptr, TProbeHandler::kClass, 1, 0, 0, &event);
        UInt32 value = 5;
        SetEventParameter(event, TProbeHandler::kValue, typeUInt32, sizeof value, &value);
        SendEventToEventTarget(event, c.target);
        // The probe's seen starts at 0, so 5 proves that the event arrived through the target
        // belonging to this kind of handle.
        EXPECT_EQ(c.handler->seen, 5u);
        ReleaseEvent(event);
        c.handler->Release();
    }

    // Release can follow Create directly because a handler object comes back even when its
    // installation fails.
    std::string out = ObjectModelTest::CaptureStdout([] { TProbeHandler::Create(WindowRef(nullptr))->Release(); });
    EXPECT_EQ(out, "Warning: TEventHandler failed to install! -50\n") << "a nil window has no target";
}

namespace {

// Records the mouse hooks as text. As with the keyboard, only the "up" hook claims its event, and
// the others leave the status as they found it.
class TTestMouseHandler : public TMouseHandler {
    T_CLASS(TTestMouseHandler, TMouseHandler)
public:
    std::vector<std::string> calls;
    void EventMouseUp(EventMouseButton button, UInt32 clicks, CGPoint p, OSStatus& result) override
    {
        Note("up " + std::to_string(button) + " " + std::to_string(clicks), p);
        result = noErr;
    }
    void EventMouseDown(EventMouseButton button, UInt32 clicks, CGPoint p, OSStatus&) override
    {
        Note("down " + std::to_string(button) + " " + std::to_string(clicks), p);
    }
    void EventMouseDragged(CGPoint p, OSStatus&) override { Note("dragged", p); }
    void EventMouseMoved(CGPoint p, OSStatus&) override { Note("moved", p); }
    void EventMouseWheelMoved(CGPoint p, SInt32 delta, EventMouseWheelAxis axis, OSStatus&) override
    {
        Note("wheel " + std::to_string(delta) + " " + std::to_string(axis), p);
    }
    void Note(const std::string& what, CGPoint p)
    {
        // Coordinates are multiplied by ten and cut to whole numbers, so the fractions survive
        // without depending on float formatting: the point (1.5, -2.5) becomes "@15,-25".
        calls.push_back(what + " @" + std::to_string(int(p.x * 10)) + "," + std::to_string(int(p.y * 10)));
    }
};

}   // namespace

TEST(TEventHandlerUnitTest, MouseHandlerDecodesTheEventsOfItsWindow)
{
    int key = 0;
    auto window = reinterpret_cast<WindowRef>(&key);
    TTestMouseHandler* handler = TTestMouseHandler::Create(window);
    ASSERT_TRUE(handler->IsInstalled());
    EXPECT_EQ(handler->GetWindow(), window);
    EXPECT_EQ(handler->GetEventTarget(), GetWindowEventTarget(window));
    // Entered is not among the kinds the handler asks for; asked for here,
    // it still calls no hook.
    handler->AppendEvent(kEventClassMouse, kEventMouseEntered);

    // In "down 2 3 @15,-25", 2 is the secondary button and 3 the click count. In "wheel -4 1
    // @15,-25", -4 is the delta and 1 the Y axis.
    struct Case {
        UInt32 kind;
        const char* call;   // nullptr: no hook
        OSStatus status;
    } cases[] = {
        {kEventMouseDown, "down 2 3 @15,-25", eventNotHandledErr},
        {kEventMouseUp, "up 2 3 @15,-25", noErr},
        {kEventMouseMoved, "moved @15,-25", eventNotHandledErr},
        {kEventMouseDragged, "dragged @15,-25", eventNotHandledErr},
        {kEventMouseWheelMoved, "wheel -4 1 @15,-25", eventNotHandledErr},
        {kEventMouseEntered, nullptr, eventNotHandledErr},
        {kEventMouseExited, nullptr, eventNotHandledErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        handler->calls.clear();
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassMouse, c.kind, 0, 0, &event);
        // Each event gets the full set of parameters, whatever its kind. The expected text then
        // shows which of them a hook is given: moved and dragged receive the point and nothing
        // else.
        EventMouseButton button = kEventMouseButtonSecondary;
        HIPoint point{1.5f, -2.5f};
        UInt32 clicks = 3;
        EventMouseWheelAxis axis = kEventMouseWheelAxisY;
        SInt32 delta = -4;
        SetEventParameter(event, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
        SetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, sizeof point, &point);
        SetEventParameter(event, kEventParamClickCount, typeUInt32, sizeof clicks, &clicks);
        SetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, sizeof axis, &axis);
        SetEventParameter(event, kEventParamMouseWheelDelta, typeSInt32, sizeof delta, &delta);
        EXPECT_EQ(SendEventToEventTarget(event, GetWindowEventTarget(window)), c.status);
        // A case without a hook name expects an empty list, so a hook called by mistake fails the
        // test.
        EXPECT_EQ(handler->calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        ReleaseEvent(event);
    }

    // Another window's events do not reach it.
    int otherKey = 0;
    handler->calls.clear();
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassMouse, kEventMouseMoved, 0, 0, &event);
    // A second local variable gives a different address and so a different window, with a target
    // of its own.
    SendEventToEventTarget(event, GetWindowEventTarget(reinterpret_cast<WindowRef>(&otherKey)));
    EXPECT_TRUE(handler->calls.empty());
    ReleaseEvent(event);
    handler->Release();
}

namespace {

// These hooks have no result argument, unlike the keyboard and mouse ones. A subclass can watch
// the events but can't stop them from going on to other handlers.
class TTestProcessHandler : public TApplicationProcessHandler {
    T_CLASS(TTestProcessHandler, TApplicationProcessHandler)
public:
    std::vector<std::string> calls;
    void EventAppLaunched(const ProcessSerialNumber& psn, pid_t pid, CFStringRef name) override
    {
        Note("launched", psn, pid, name);
    }
    // A terminated process is reported by its serial number alone, so 0 and nil stand in for the
    // pid and the name.
    void EventAppTerminated(const ProcessSerialNumber& psn) override { Note("terminated", psn, 0, nullptr); }
    void EventAppFrontSwitched(const ProcessSerialNumber& psn, pid_t pid, CFStringRef name) override
    {
        Note("front", psn, pid, name);
    }
    void Note(const char* what, const ProcessSerialNumber& psn, pid_t pid, CFStringRef name)
    {
        // The text "nil" stays in the buffer when no name is passed, which makes a null name
        // visible in the recorded call.
        char buffer[64] = "nil";
        if (name)
            CFStringGetCString(name, buffer, sizeof buffer, kCFStringEncodingUTF8);
        calls.push_back(std::string(what) + " " + std::to_string(psn.highLongOfPSN) + ":" +
                        std::to_string(psn.lowLongOfPSN) + " " + std::to_string(pid) + " " + buffer);
    }
};

// Asks the kernel for the short name of this process. Linux cuts it to 15 characters, so a long
// test binary name wouldn't match if it were taken from the command line.
std::string OwnName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}   // namespace

TEST(TEventHandlerUnitTest, ApplicationProcessHandlerDecodesThePsnPidAndName)
{
    int key = 0;
    // Installed on the application target even when created for a window.
    TTestProcessHandler* handler = TTestProcessHandler::Create(reinterpret_cast<WindowRef>(&key));
    ASSERT_TRUE(handler->IsInstalled());
    EXPECT_EQ(handler->GetEventTarget(), GetApplicationEventTarget());

    const std::string self = std::to_string(getpid());
    // As a signed 32-bit pid this is still positive, 2147483632, so it looks valid and fails only
    // because no such process exists.
    const UInt32 gonePid = 0x7ffffff0u;   // beyond any pid_max
    const std::string gone = std::to_string(gonePid);
    // The pid here is the low half of the serial number that is sent, with 0 as the high half. It
    // isn't always the pid the hook gets: for a process that is gone the serial number arrives
    // unchanged, but the pid is 0 and the name nil.
    struct Case {
        UInt32 kind;
        UInt32 pid;
        std::string call;
    } cases[] = {
        {kEventAppLaunched, UInt32(getpid()), "launched 0:" + self + " " + self + " " + OwnName()},
        {kEventAppFrontSwitched, UInt32(getpid()), "front 0:" + self + " " + self + " " + OwnName()},
        {kEventAppTerminated, UInt32(getpid()), "terminated 0:" + self + " 0 nil"},
        {kEventAppLaunched, gonePid, "launched 0:" + gone + " 0 nil"},
        {kEventAppFrontSwitched, gonePid, "front 0:" + gone + " 0 nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        handler->calls.clear();
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassApplication, c.kind, 0, 0, &event);
        ProcessSerialNumber psn{0, c.pid};
        SetEventParameter(event, kEventParamProcessID, typeProcessSerialNumber, sizeof psn, &psn);
        EXPECT_EQ(SendEventToEventTarget(event, GetApplicationEventTarget()), eventNotHandledErr)
            << "the hooks cannot handle the event";
        EXPECT_EQ(handler->calls, std::vector<std::string>{c.call});
        ReleaseEvent(event);
    }
    handler->Release();
}
