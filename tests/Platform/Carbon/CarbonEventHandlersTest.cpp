/*
 * Exercises Carbon event handling: delivery to handlers, event parameters, hot keys, the targets
 * of windows, menus and views, and process serial numbers. Handlers write to logs owned by the
 * test, so the order and reach of a delivery can be compared afterwards. Hot keys are tested first
 * through a fake backend that records grabs, then against an X server, where a second connection
 * finds out which combinations are taken. Tests that need the server skip themselves when DISPLAY
 * is not set. The dispatcher and application targets are shared by the tests in the process, so a
 * handler or hot key left behind would reach into the next one.
 */
#include "Platform/Carbon/CarbonEventHandlers.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSString.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// An event class of the tests' own, so that sending these events involves no handlers but the
// probes.
constexpr OSType kTestClass = CarbonFourCC("tEst");
// Zero is a real key code here, so a key code of 0 cannot stand for "no key".
constexpr UInt32 kVK_ANSI_A = 0x00;
constexpr UInt32 kVK_F5 = 0x60;

// A handler that records its calls under a name and answers what it is told.
struct Probe {
    std::string name;
    // Not owned. Probes of one test share a log, which is how the order between them becomes
    // visible.
    std::vector<std::string>* log;
    // When empty, the probe answers eventNotHandledErr and delivery moves on to the next handler.
    std::function<OSStatus(EventHandlerCallRef, EventRef)> body;
};

// The name is logged before the body runs, so handlers reached from inside the body through
// CallNextEventHandler appear after it. The body is looked up at the time of the call, which lets
// a test replace it after the handler was installed.
OSStatus probeHandler(EventHandlerCallRef callRef, EventRef event, void* userData)
{
    auto* probe = static_cast<Probe*>(userData);
    probe->log->push_back(probe->name);
    return probe->body ? probe->body(callRef, event) : eventNotHandledErr;
}

// The caller owns the event and has to release it.
EventRef makeEvent(OSType eventClass, UInt32 kind)
{
    EventRef event = nullptr;
    EXPECT_EQ(CreateEvent(nullptr, eventClass, kind, 0, 0, &event), noErr);
    return event;
}

// Installs probes on the dispatcher target (the last one is called first) and
// removes them at the end of the test.
class Handlers {
public:
    // The address of each probe is handed over as user data, so the vector must outlive this
    // object and must not grow or be reassigned while the handlers are installed. Changing a
    // probe's body in place is fine.
    explicit Handlers(std::vector<Probe>& probes, std::vector<EventTypeSpec> types)
    {
        for (Probe& probe : probes) {
            EventHandlerRef ref = nullptr;
            EXPECT_EQ(InstallEventHandler(GetEventDispatcherTarget(), NewEventHandlerUPP(probeHandler),
                                          UInt32(types.size()), types.data(), &probe, &ref),
                      noErr);
            refs.push_back(ref);
        }
    }
    ~Handlers()
    {
        for (EventHandlerRef ref : refs)
            RemoveEventHandler(ref);
    }
    // In the order of the probes, so refs[1] belongs to probes[1]. A test that removes a handler
    // itself must also take its ref out of here, or the destructor would remove it again.
    std::vector<EventHandlerRef> refs;
};

}   // namespace

// Three probes listen for one kind of event. The two newest decline, so the event travels back to
// the oldest, whose noErr becomes the answer of the send.
TEST(CarbonEventHandlersTest, DeliveryRunsNewestFirstUntilOneHandlesIt)
{
    std::vector<std::string> log;
    std::vector<Probe> probes{
        {"first", &log, [](auto, auto) { return noErr; }}, {"second", &log, nullptr}, {"third", &log, nullptr}};
    Handlers handlers(probes, {{kTestClass, 1}});

    EventRef event = makeEvent(kTestClass, 1);
    EXPECT_EQ(SendEventToEventTarget(event, GetEventDispatcherTarget()), noErr);
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"}));

    // A kind nobody asked for reaches no one.
    log.clear();
    EventRef other = makeEvent(kTestClass, 2);
    EXPECT_EQ(SendEventToEventTarget(other, GetEventDispatcherTarget()), eventNotHandledErr);
    EXPECT_TRUE(log.empty());

    // Types added later count; removed ones no longer do.
    EventTypeSpec kind2{kTestClass, 2};
    ASSERT_EQ(AddEventTypesToHandler(handlers.refs[1], 1, &kind2), noErr);
    // The second probe now receives the event but declines it, so the answer is the same as when
    // nobody was asked; the log is what tells the two cases apart.
    EXPECT_EQ(SendEventToEventTarget(other, GetEventDispatcherTarget()), eventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    ASSERT_EQ(RemoveEventTypesFromHandler(handlers.refs[1], 1, &kind2), noErr);
    log.clear();
    SendEventToEventTarget(other, GetEventDispatcherTarget());
    EXPECT_TRUE(log.empty());

    ReleaseEvent(other);
    ReleaseEvent(event);
}

// The third probe is the newest and so runs first. Its body is replaced twice: once to run the
// rest of the chain itself, and once to remove the second handler while the event is still on its
// way.
TEST(CarbonEventHandlersTest, CallNextRunsTheRestOnceAndRemovalDuringDeliveryIsHonoured)
{
    std::vector<std::string> log;
    std::vector<Probe> probes{
        {"first", &log, [](auto, auto) { return noErr; }}, {"second", &log, nullptr}, {"third", &log, nullptr}};
    Handlers handlers(probes, {{kTestClass, 1}});
    EventHandlerRef second = handlers.refs[1];
    probes[2].body = [&](EventHandlerCallRef callRef, EventRef event) {
        // Runs second and then first, and brings back the noErr of first.
        OSStatus next = CallNextEventHandler(callRef, event);
        EXPECT_EQ(next, noErr);
        return eventNotHandledErr;   // the chain already ran: nothing more is called
    };

    EventRef event = makeEvent(kTestClass, 1);
    SendEventToEventTarget(event, GetEventDispatcherTarget());
    // Each name appears once: declining after the chain has run must not start it again.
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"}));

    log.clear();
    probes[2].body = [&](auto, auto) {
        // The second handler is next in line at this moment, so the delivery in progress must pass
        // over it and still reach the first.
        EXPECT_EQ(RemoveEventHandler(second), noErr);
        return eventNotHandledErr;
    };
    EXPECT_EQ(SendEventToEventTarget(event, GetEventDispatcherTarget()), noErr);
    EXPECT_EQ(log, (std::vector<std::string>{"third", "first"}));
    // The ref was used up by the removal inside the handler; a second removal is refused with an
    // error.
    EXPECT_EQ(RemoveEventHandler(second), paramErr);
    // Keeps the destructor of Handlers from removing the same handler once more.
    handlers.refs.erase(handlers.refs.begin() + 1);
    ReleaseEvent(event);
}

// Writes a hot key id into an event, then reads it whole, into a buffer that is too short, under a
// wrong type and under a name that was never set.
TEST(CarbonEventHandlersTest, ParametersAreTypedAndCopiedUpToTheBuffer)
{
    EventRef event = makeEvent(kEventClassKeyboard, kEventHotKeyPressed);
    EventHotKeyID id{CarbonFourCC("thtk"), 7};
    ASSERT_EQ(SetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, sizeof id, &id), noErr);

    EventHotKeyID read{};
    EventParamType actualType = 0;
    ByteCount actualSize = 0;
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, &actualType, sizeof read,
                                &actualSize, &read),
              noErr);
    EXPECT_EQ(read.signature, id.signature);
    EXPECT_EQ(read.id, 7u);
    EXPECT_EQ(actualType, typeEventHotKeyID);
    EXPECT_EQ(actualSize, sizeof id);

    UInt32 half = 0xFFFFFFFF;
    // A buffer of two bytes is no error: the call copies what fits and reports the full size, from
    // which a caller can see that the value was cut.
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, 2, &actualSize, &half),
              noErr);
    EXPECT_EQ(actualSize, sizeof id);
    // On a little-endian machine the two bytes written are the low half, so the upper half must
    // still hold the ones it started with.
    EXPECT_EQ(half & 0xFFFF0000u, 0xFFFF0000u) << "no more than the buffer size is written";

    // The parameter is there under another type, which is answered differently from a parameter
    // that is not there at all, as in the next check.
    EXPECT_EQ(GetEventParameter(event, kEventParamDirectObject, typeUInt32, nullptr, 4, nullptr, &half),
              errAECoercionFail);
    EXPECT_EQ(GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, 4, nullptr, &half),
              eventParameterNotFoundErr);
    EXPECT_EQ(GetEventClass(event), kEventClassKeyboard);
    EXPECT_EQ(GetEventKind(event), kEventHotKeyPressed);
    ReleaseEvent(event);
}

namespace {

// Takes the place of the real backend for as long as it lives, so hot keys can be tested without a
// display. Hot keys registered through it should be unregistered before it goes, or their ungrab
// is not recorded.
class FakeBackend : public CarbonEventsDetail::HotKeyBackend {
public:
    FakeBackend() { CarbonEventsDetail::setHotKeyBackendForTesting(this); }
    ~FakeBackend() override { CarbonEventsDetail::setHotKeyBackendForTesting(nullptr); }
    OSStatus grab(UInt32 keyCode, UInt32 modifiers) override
    {
        // Recorded before answering, so a grab that is made to fail is listed too.
        grabs.push_back({keyCode, modifiers});
        return answer;
    }
    void ungrab(UInt32 keyCode, UInt32 modifiers) override { ungrabs.push_back({keyCode, modifiers}); }

    // What the next grabs return; a test sets an error here to play a refusal.
    OSStatus answer = noErr;
    std::vector<std::pair<UInt32, UInt32>> grabs;
    std::vector<std::pair<UInt32, UInt32>> ungrabs;
};

struct HotKeyLog {
    std::vector<std::pair<UInt32, EventHotKeyID>> events;   // kind, id
};

// Keeps the kind and the id of the event in the log. The id starts out zeroed, so an event without
// the parameter would show up as signature 0 and id 0. Answering noErr ends the delivery here.
OSStatus hotKeyHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    EventHotKeyID id{};
    GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof id, nullptr, &id);
    static_cast<HotKeyLog*>(userData)->events.push_back({GetEventKind(event), id});
    return noErr;
}

}   // namespace

// Follows one hot key through its life: registered, refused a second time, pressed and released,
// unregistered, and then silent. The backend's lists show what reached it at each stage.
TEST(CarbonEventHandlersTest, HotKeysGoThroughTheBackendAndReachTheirTarget)
{
    FakeBackend backend;
    HotKeyLog log;
    EventTypeSpec types[] = {{kEventClassKeyboard, kEventHotKeyPressed}, {kEventClassKeyboard, kEventHotKeyReleased}};
    EventHandlerRef handler = nullptr;
    ASSERT_EQ(InstallEventHandler(GetEventDispatcherTarget(), hotKeyHandler, 2, types, &log, &handler), noErr);

    EventHotKeyRef hotKey = nullptr;
    ASSERT_EQ(RegisterEventHotKey(kVK_ANSI_A, cmdKey | shiftKey | alphaLock, {CarbonFourCC("thtk"), 3},
                                  GetEventDispatcherTarget(), 0, &hotKey),
              noErr);
    ASSERT_NE(hotKey, nullptr);
    // Caps Lock is no part of a hot key.
    EXPECT_EQ(backend.grabs, (std::vector<std::pair<UInt32, UInt32>>{{kVK_ANSI_A, cmdKey | shiftKey}}));

    EventHotKeyRef twice = nullptr;
    // The first registration had alphaLock in its modifiers and this one has not, yet they count
    // as the same combination. The refusal comes before the backend is asked, so there is still
    // one grab.
    EXPECT_EQ(RegisterEventHotKey(kVK_ANSI_A, cmdKey | shiftKey, {CarbonFourCC("thtk"), 4}, GetEventDispatcherTarget(),
                                  0, &twice),
              eventHotKeyExistsErr);
    EXPECT_EQ(twice, nullptr);
    EXPECT_EQ(backend.grabs.size(), 1u);

    // The last argument tells a press from a release, and each arrives as its own kind of event.
    CarbonEventsDetail::deliverHotKey(kVK_ANSI_A, cmdKey | shiftKey, true);
    CarbonEventsDetail::deliverHotKey(kVK_ANSI_A, cmdKey | shiftKey, false);
    CarbonEventsDetail::deliverHotKey(kVK_ANSI_A, cmdKey, true);   // not registered
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].first, kEventHotKeyPressed);
    EXPECT_EQ(log.events[1].first, kEventHotKeyReleased);
    EXPECT_EQ(log.events[0].second.signature, CarbonFourCC("thtk"));
    EXPECT_EQ(log.events[0].second.id, 3u);

    EXPECT_EQ(UnregisterEventHotKey(hotKey), noErr);
    // The ungrab must name the same key and the same reduced modifiers as the grab.
    EXPECT_EQ(backend.ungrabs, backend.grabs);
    // A handle is good for one unregistration; the second is refused and causes no further ungrab.
    EXPECT_EQ(UnregisterEventHotKey(hotKey), eventHotKeyInvalidErr);
    EXPECT_EQ(backend.ungrabs.size(), 1u);
    CarbonEventsDetail::deliverHotKey(kVK_ANSI_A, cmdKey | shiftKey, true);
    EXPECT_EQ(log.events.size(), 2u);

    // A backend failure is answered and registers nothing.
    backend.answer = eventInternalErr;
    EXPECT_EQ(RegisterEventHotKey(kVK_F5, 0, {CarbonFourCC("thtk"), 5}, GetEventDispatcherTarget(), 0, &hotKey),
              eventInternalErr);
    // The variable still held the old handle, so finding null shows that a failed registration
    // clears it.
    EXPECT_EQ(hotKey, nullptr);
    CarbonEventsDetail::deliverHotKey(kVK_F5, 0, true);
    EXPECT_EQ(log.events.size(), 2u);

    RemoveEventHandler(handler);
}

// --- The X11 backend

namespace {

// An empty DISPLAY counts as none, the same as an unset one.
bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A second client: tries the same grab, which the server refuses while the
// combination is grabbed by anyone else.
class OtherClient {
public:
    // Opens a connection of its own, which makes it a separate client to the server even though it
    // lives in the same process. Create it only after haveDisplay() has answered true.
    OtherClient() : connection(xcb_connect(nullptr, nullptr))
    {
        // Takes the root window of the first screen, the one on which the grabs are tried.
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection); }

    // Finds the key that carries a symbol, or 0 if none does. Keycodes differ between servers, so
    // the tests look them up; 0 is free to mean "not found" because X keycodes start at 8.
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        auto* reply = xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
            nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        // The reply is one flat table with the same number of symbols for each key, so dividing
        // the index by that number gives the key. With min_keycode 8 and 7 symbols a key, index
        // 210 belongs to keycode 8 + 30 = 38.
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(reply) && !found; ++i)
            if (syms[i] == keysym)
                found = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
        // xcb allocates replies with malloc and leaves freeing them to the caller; syms points
        // into the reply, so this comes after the search.
        std::free(reply);
        return found;
    }

    // True when the grab succeeded (and is dropped again).
    bool canGrab(xcb_keycode_t code, uint16_t mods)
    {
        auto cookie = xcb_grab_key_checked(connection, 1, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's verdict. Without the checked request the refusal would arrive
        // later as an event and the grab would seem to have worked.
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            std::free(error);
            return false;
        }
        xcb_ungrab_key(connection, code, root, mods);
        // The ungrab would otherwise wait in the output buffer, and the combination would stay
        // taken for other clients.
        xcb_flush(connection);
        return true;
    }

    xcb_connection_t* connection;
    xcb_window_t root = 0;
};

}   // namespace

// The key is turned down before a connection is tried, so the answer is the same with and without
// a display, and differs from the eventInternalErr that a missing display gives.
TEST(CarbonEventHandlersTest, X11RefusesKeysItCannotMapBeforeNeedingADisplay)
{
    EventHotKeyRef hotKey = nullptr;
    EXPECT_EQ(RegisterEventHotKey(0x0A, cmdKey, {CarbonFourCC("thtk"), 1}, GetApplicationEventTarget(), 0, &hotKey),
              eventHotKeyInvalidErr)
        << "0x0A (the ISO section key) has no mapping";
    EXPECT_EQ(hotKey, nullptr);
}

// The A key can be mapped, so the registration gets as far as needing the server and fails there.
TEST(CarbonEventHandlersTest, X11WithoutADisplayAnswersAnInternalError)
{
    if (haveDisplay())
        GTEST_SKIP() << "DISPLAY is set; the grab itself is tested instead";
    EventHotKeyRef hotKey = nullptr;
    EXPECT_EQ(
        RegisterEventHotKey(kVK_ANSI_A, cmdKey, {CarbonFourCC("thtk"), 1}, GetApplicationEventTarget(), 0, &hotKey),
        eventInternalErr);
    EXPECT_EQ(hotKey, nullptr);
}

// Registers two hot keys and has a second client try combinations around them. A passive X grab
// matches the modifier state exactly, so each lock state needs a grab of its own, and combinations
// with fewer modifiers must remain free.
TEST(CarbonEventHandlersTest, X11GrabsTheCombinationOnTheRootWithLockVariants)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    OtherClient other;
    ASSERT_FALSE(xcb_connection_has_error(other.connection));
    // For Latin characters the X keysym equals the character code, so the letter can be passed as
    // it is.
    xcb_keycode_t a = other.keycodeOf('a');
    xcb_keycode_t f5 = other.keycodeOf(0xffc2);
    ASSERT_NE(a, 0);
    ASSERT_NE(f5, 0);

    EventHotKeyRef cmdA = nullptr;
    EventHotKeyRef optionF5 = nullptr;
    ASSERT_EQ(RegisterEventHotKey(kVK_ANSI_A, cmdKey | controlKey, {CarbonFourCC("thtk"), 1},
                                  GetApplicationEventTarget(), 0, &cmdA),
              noErr);
    ASSERT_EQ(RegisterEventHotKey(kVK_F5, optionKey | shiftKey, {CarbonFourCC("thtk"), 2}, GetApplicationEventTarget(),
                                  0, &optionF5),
              noErr);

    // Command is Control and Control is Super; Caps Lock and Num Lock do not matter.
    const uint16_t cmdControl = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4;
    // Option is Alt, which is Mod1 here.
    const uint16_t altShift = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
    struct Case {
        xcb_keycode_t code;
        uint16_t mods;
        bool taken;
    } cases[] = {
        {a, cmdControl, true},
        {a, cmdControl | XCB_MOD_MASK_LOCK, true},
        {a, cmdControl | XCB_MOD_MASK_2, true},
        {a, cmdControl | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, true},
        {a, XCB_MOD_MASK_CONTROL, false},
        {f5, altShift, true},
        {f5, altShift | XCB_MOD_MASK_2, true},
        {f5, XCB_MOD_MASK_1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keycode " << int(c.code) << " mods " << c.mods);
        // A grab that succeeds is dropped again inside canGrab, so one case does not get in the
        // way of the next.
        EXPECT_EQ(other.canGrab(c.code, c.mods), !c.taken);
    }

    EXPECT_EQ(UnregisterEventHotKey(cmdA), noErr);
    EXPECT_EQ(UnregisterEventHotKey(optionF5), noErr);
    EXPECT_TRUE(other.canGrab(a, cmdControl));
    // Checks a lock variant, since unregistering has to release those along with the plain
    // combination.
    EXPECT_TRUE(other.canGrab(f5, altShift | XCB_MOD_MASK_LOCK));
}

// The other client holds Control-A with Num Lock only. Plain Control-A is still free, but a hot
// key needs its lock variants as well, so one variant in other hands is enough to refuse the whole
// registration.
TEST(CarbonEventHandlersTest, X11AnswersExistsForACombinationAnotherClientHolds)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    OtherClient other;
    xcb_keycode_t a = other.keycodeOf('a');
    ASSERT_NE(a, 0);
    xcb_grab_key(other.connection, 1, other.root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2, a, XCB_GRAB_MODE_ASYNC,
                 XCB_GRAB_MODE_ASYNC);
    // Asking for a reply makes the server work through the requests before it, so the grab is in
    // force before the registration arrives over another connection. The reply itself is of no
    // interest and is just freed.
    std::free(xcb_get_input_focus_reply(other.connection, xcb_get_input_focus(other.connection), nullptr));

    EventHotKeyRef hotKey = nullptr;
    EXPECT_EQ(
        RegisterEventHotKey(kVK_ANSI_A, cmdKey, {CarbonFourCC("thtk"), 1}, GetApplicationEventTarget(), 0, &hotKey),
        eventHotKeyExistsErr);
    EXPECT_EQ(hotKey, nullptr);
    // The variants grabbed before the refusal were let go again.
    OtherClient third;
    // Plain Control-A is tried because the first client's hold, with Num Lock, does not cover it:
    // a refusal could come only from a grab that the failed registration left behind.
    EXPECT_TRUE(third.canGrab(a, XCB_MOD_MASK_CONTROL));
}

// Covers the whole way from the keyboard to the handler: fake key presses go to the server, the
// grab sends them to this process, and the run loop turns them into hot key events.
TEST(CarbonEventHandlersTest, X11KeyPressOfTheCombinationBecomesAHotKeyEvent)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    OtherClient other;
    // This reply belongs to the connection's cache and must not be freed, unlike the other replies
    // here.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(other.connection, &xcb_test_id);
    if (!xtest || !xtest->present)
        GTEST_SKIP() << "the display has no XTEST extension to fake key presses";
    xcb_keycode_t a = other.keycodeOf('a');
    xcb_keycode_t b = other.keycodeOf('b');
    xcb_keycode_t control = other.keycodeOf(0xffe3);   // Control_L
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(control, 0);

    HotKeyLog log;
    EventTypeSpec types[] = {{kEventClassKeyboard, kEventHotKeyPressed}, {kEventClassKeyboard, kEventHotKeyReleased}};
    EventHandlerRef handler = nullptr;
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), hotKeyHandler, 2, types, &log, &handler), noErr);
    EventHotKeyRef hotKey = nullptr;
    ASSERT_EQ(
        RegisterEventHotKey(kVK_ANSI_A, cmdKey, {CarbonFourCC("thtk"), 9}, GetApplicationEventTarget(), 0, &hotKey),
        noErr);

    // The server treats these as real key presses, so grabs apply to them. The time
    // XCB_CURRENT_TIME, which is 0, means without delay.
    auto fake = [&](uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(other.connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    // A key outside the combination first, then Control-A.
    fake(XCB_KEY_PRESS, control);
    // Control is held at this point, but Control-B is nobody's hot key, so it must add nothing to
    // the log.
    fake(XCB_KEY_PRESS, b);
    fake(XCB_KEY_RELEASE, b);
    fake(XCB_KEY_PRESS, a);
    fake(XCB_KEY_RELEASE, a);
    // The server keeps the state of its keyboard, so a Control key left down would change what
    // later key presses mean.
    fake(XCB_KEY_RELEASE, control);
    xcb_flush(other.connection);

    // The key presses come back by way of the server, so the loop has to run for them to be
    // delivered. It ends when both events are in, or after three seconds.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return log.events.size() >= 2; }, 3.0));
    // Exactly two: a third would mean that the B key got through. It is an ASSERT because the next
    // lines index into the list.
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].first, kEventHotKeyPressed);
    EXPECT_EQ(log.events[1].first, kEventHotKeyReleased);
    EXPECT_EQ(log.events[0].second.id, 9u);
    EXPECT_EQ(log.events[0].second.signature, CarbonFourCC("thtk"));

    EXPECT_EQ(UnregisterEventHotKey(hotKey), noErr);
    RemoveEventHandler(handler);
}

TEST(CarbonEventHandlersTest, EachWindowMenuAndViewHasOneTargetOfItsOwn)
{
    // Handles are opaque keys; any distinct addresses will do.
    int a = 0, b = 0;
    // One address is used for three kinds of handle on purpose: a lookup by address alone would
    // give them a single target.
    auto window = reinterpret_cast<WindowRef>(&a);
    auto menu = reinterpret_cast<MenuRef>(&a);
    auto view = reinterpret_cast<HIViewRef>(&a);

    EventTargetRef windowTarget = GetWindowEventTarget(window);
    ASSERT_NE(windowTarget, nullptr);
    EXPECT_EQ(GetWindowEventTarget(window), windowTarget) << "made once, then kept";
    EXPECT_NE(GetWindowEventTarget(reinterpret_cast<WindowRef>(&b)), windowTarget);
    EXPECT_NE(windowTarget, GetApplicationEventTarget());
    EXPECT_EQ(HIViewGetEventTarget(view), GetControlEventTarget(view));
    EXPECT_NE(GetMenuEventTarget(menu), nullptr);
    EXPECT_EQ(GetMenuEventTarget(menu), GetMenuEventTarget(menu));
    // The same address as a window, a menu and a view is three handles.
    EXPECT_NE(GetMenuEventTarget(menu), windowTarget);
    EXPECT_NE(GetControlEventTarget(view), windowTarget);
    EXPECT_NE(GetControlEventTarget(view), GetMenuEventTarget(menu));

    EXPECT_EQ(GetWindowEventTarget(nullptr), nullptr);
    EXPECT_EQ(GetMenuEventTarget(nullptr), nullptr);
    EXPECT_EQ(HIViewGetEventTarget(nullptr), nullptr);

    // An event sent to a window's target reaches only that window's handlers.
    std::vector<std::string> log;
    Probe probe{"window", &log, [](auto, auto) { return noErr; }};
    EventTypeSpec spec{kEventClassMouse, kEventMouseDown};
    EventHandlerRef ref = nullptr;
    ASSERT_EQ(InstallEventHandler(windowTarget, probeHandler, 1, &spec, &probe, &ref), noErr);
    EventRef event = makeEvent(kEventClassMouse, kEventMouseDown);
    // The handler sits on the target of a; the target of b has none, and the event does not move
    // on to a's.
    EXPECT_EQ(SendEventToEventTarget(event, GetWindowEventTarget(reinterpret_cast<WindowRef>(&b))), eventNotHandledErr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(SendEventToEventTarget(event, GetWindowEventTarget(window)), noErr);
    EXPECT_EQ(log, (std::vector<std::string>{"window"}));
    ReleaseEvent(event);
    RemoveEventHandler(ref);
}

namespace {

// Text that does not convert or does not fit the buffer gives "?", so a failure shows up in the
// comparison.
std::string stringOf(CFStringRef string)
{
    char buffer[256] = {};
    return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "?";
}

// Linux keeps at most 15 characters of the name here, so a longer program name is cut. Reading by
// line drops the newline at the end of the file.
std::string ownComm()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}   // namespace

// The low word of the serial number holds the pid and the high word has to be 0. A well-formed
// number with no such process gives procNotFound, while a malformed one gives paramErr.
TEST(CarbonEventHandlersTest, ASerialNumberIsThePidAndNamesTheRunningProcess)
{
    ProcessSerialNumber self{0, UInt32(getpid())};
    pid_t pid = -1;
    EXPECT_EQ(GetProcessPID(&self, &pid), noErr);
    EXPECT_EQ(pid, getpid());
    CFStringRef name = nullptr;
    ASSERT_EQ(CopyProcessName(&self, &name), noErr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(stringOf(name), ownComm());
    EXPECT_FALSE(ownComm().empty());
    CFRelease(name);

    // Beyond any pid_max, so never a running process.
    ProcessSerialNumber gone{0, 0x7ffffff0u};
    pid = -1;
    EXPECT_EQ(GetProcessPID(&gone, &pid), procNotFound);
    // On failure the pid variable is left as it was.
    EXPECT_EQ(pid, -1);
    // Set to a string first, so that finding null afterwards shows the call cleared it. Name and
    // pid differ here: a failed call resets the name but leaves the pid alone.
    name = "left"_cf;
    EXPECT_EQ(CopyProcessName(&gone, &name), procNotFound);
    EXPECT_EQ(name, nullptr);

    // Numbers that cannot stand for a process whatever is running: pid 0, a high word in use, and
    // 0x80000000, which is negative as a signed pid.
    struct Case {
        const char* what;
        ProcessSerialNumber psn;
    } invalid[] = {{"no process", {0, 0}}, {"high word", {1, UInt32(getpid())}}, {"negative pid", {0, 0x80000000u}}};
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetProcessPID(&c.psn, &pid), paramErr);
        name = "left"_cf;
        EXPECT_EQ(CopyProcessName(&c.psn, &name), paramErr);
        EXPECT_EQ(name, nullptr);
    }
    EXPECT_EQ(GetProcessPID(nullptr, &pid), paramErr);
    EXPECT_EQ(GetProcessPID(&self, nullptr), paramErr);
    EXPECT_EQ(CopyProcessName(&self, nullptr), paramErr);
}
