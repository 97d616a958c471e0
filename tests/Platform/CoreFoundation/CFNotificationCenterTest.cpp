/*
 * Exercises observing and posting in the local and the distributed notification centre, by
 * registering Observer objects whose shared callback logs each call. The address of an Observer is
 * the token that the centre hands back, so recordCallback finds the right log, and the tests then
 * read counts and recorded fields. The centres are process-wide, so a test that observes pairs its
 * observers with a Cleanup, which has to be destroyed before they are. The distributed tests also
 * send D-Bus signals from a shell, and two tests start this binary again, with an environment
 * variable choosing the child's branch.
 */
#include "Platform/CoreFoundation/CFNotificationCenter.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Text is copied while the callback runs, because the strings need not outlive the call. The
// object and userInfo pointers are kept for comparison by address only; do not dereference them
// after the call.
struct Delivery {
    void* observer;
    std::string name;
    const void* object;
    std::string objectText;   // a distributed notification's object, which lives during the call only
    CFDictionaryRef userInfo;
    bool hadUserInfo;
    std::string userInfoText;   // the value under "k", read during the call
};

// An observer that records what reaches it and may act on the centre.
struct Observer {
    // One entry per call, in the order of the calls, so an observation made twice leaves two
    // entries for one post.
    std::vector<Delivery> deliveries;
    // Runs at the end of recordCallback, after the delivery was stored, so count() already
    // includes the call in progress. It may add or remove observers while the centre is still
    // dispatching.
    std::function<void()> onCall;

    size_t count() const { return deliveries.size(); }
};

// The one callback behind all observations here. The observer argument is the address that add()
// registered, so the cast is valid only for observations made through add().
void recordCallback(CFNotificationCenterRef center, void* observer, CFNotificationName name, const void* object,
                    CFDictionaryRef userInfo)
{
    auto* o = static_cast<Observer*>(observer);
    std::string text;
    // Only the distributed centre's object is read as a string. The local tests pass addresses of
    // plain ints as objects, and treating one of those as a CFString would read unrelated memory.
    if (object && center == CFNotificationCenterGetDistributedCenter())
        text = static_cast<CFStringRef>(object)->UTF8String();
    std::string value;
    if (userInfo) {
        // A user info without the key leaves the text empty, which is why hadUserInfo is recorded
        // separately.
        if (auto* v = userInfo->objectForKey("k"_ns))
            value = v->description()->UTF8String();
    }
    o->deliveries.push_back(Delivery{observer, name->UTF8String(), object, text, userInfo, userInfo != nullptr, value});
    // Called last: a handler that tests its own count() depends on the entry being there already.
    if (o->onCall)
        o->onCall();
}

// Registers the address of the observer, so the Observer must neither move nor die while the
// observation stands. A null name observes every name and a null object accepts any object.
void add(CFNotificationCenterRef center, Observer& observer, CFStringRef name, const void* object)
{
    CFNotificationCenterAddObserver(center, &observer, recordCallback, name, object,
                                    CFNotificationSuspensionBehaviorDrop);
}

void post(CFNotificationCenterRef center, CFStringRef name, const void* object, CFDictionaryRef userInfo = nullptr)
{
    // The final true asks for immediate delivery, even to an observer whose deliveries are
    // suspended.
    CFNotificationCenterPostNotification(center, name, object, userInfo, true);
}

// Withdraws every observation of the listed observers at the end of a test,
// so a failed expectation leaves nothing behind in the process-wide centres.
class Cleanup {
public:
    // Declare a Cleanup after the observers it lists: locals are destroyed in reverse order, so
    // the observations go while the Observer objects still exist. The list is copied into a vector
    // because the array behind an initializer_list does not outlive the declaration.
    Cleanup(CFNotificationCenterRef center, std::initializer_list<Observer*> observers)
        : m_center(center),
          m_observers(observers)
    {
    }
    // A test may have withdrawn an observer itself by now, so removing one that has nothing left
    // must be harmless.
    ~Cleanup()
    {
        for (Observer* o : m_observers)
            CFNotificationCenterRemoveEveryObserver(m_center, o);
    }

private:
    // One centre per Cleanup: a test that observes in both centres needs two of them.
    CFNotificationCenterRef m_center;
    std::vector<Observer*> m_observers;
};

bool haveSessionBus()
{
    // An empty variable counts as no bus, just like an unset one.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

// Runs a command line through the shell, as a user would type it.
int runShell(const std::string& line)
{
    // The line passes through sh so that the quotes in it are resolved there, and an argument such
    // as "the sender" reaches the command as one word.
    return TestEnvironment::runCommand({"/bin/sh", "-c", line});
}

}   // namespace

TEST(CFNotificationCenterTest, LocalCentreMatchesByNameAndObject)
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    // Only the addresses of these two matter. The local centre compares object pointers, so any
    // two distinct variables can stand for two senders.
    int sender = 0;
    int other = 0;
    // A null in an observed field is a wildcard, while a null postedObject means that the post
    // names no object. The sixth case shows the difference: an observer of &sender is not reached
    // by a post without an object.
    struct Case {
        const char* label;
        CFStringRef observedName;
        const void* observedObject;
        CFStringRef postedName;
        const void* postedObject;
        bool delivered;
    };
    const Case cases[] = {
        {"same name, any object", "cf.test.a"_cf, nullptr, "cf.test.a"_cf, &sender, true},
        {"other name", "cf.test.a"_cf, nullptr, "cf.test.b"_cf, nullptr, false},
        {"every name", nullptr, nullptr, "cf.test.b"_cf, &other, true},
        {"same name and object", "cf.test.a"_cf, &sender, "cf.test.a"_cf, &sender, true},
        {"same name, other object", "cf.test.a"_cf, &sender, "cf.test.a"_cf, &other, false},
        {"same name, posted without object", "cf.test.a"_cf, &sender, "cf.test.a"_cf, nullptr, false},
        {"every name of one object", nullptr, &sender, "cf.test.c"_cf, &sender, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both live for one case only, so the observation of an earlier case cannot add to the
        // count of a later one.
        Observer observer;
        Cleanup cleanup(center, {&observer});
        add(center, observer, c.observedName, c.observedObject);
        // An equal name in another string object is the same name.
        auto postedName = CFRef<CFStringRef>::adopt(CFStringCreateCopy(nullptr, c.postedName));
        post(center, postedName, c.postedObject);
        // This has to be an ASSERT, since the checks below index deliveries[0], which does not
        // exist if nothing arrived.
        ASSERT_EQ(observer.count(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(observer.deliveries[0].observer, &observer);
            EXPECT_EQ(observer.deliveries[0].name, postedName->UTF8String());
            // The local centre hands the object pointer through unchanged; the observer sees the
            // very address that was posted.
            EXPECT_EQ(observer.deliveries[0].object, c.postedObject);
        }
    }
}

TEST(CFNotificationCenterTest, DeliveryIsSynchronousAndCarriesTheUserInfo)
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    Observer first;
    Observer second;
    Cleanup cleanup(center, {&first, &second});
    std::vector<Observer*> order;
    first.onCall = [&] { order.push_back(&first); };
    second.onCall = [&] { order.push_back(&second); };
    // The second observer is added first, so the expected order {second, first} differs from the
    // order of declaration and only the order of adding explains it.
    add(center, second, "cf.test.sync"_cf, nullptr);
    add(center, first, "cf.test.sync"_cf, nullptr);
    auto* info = NSDictionary::dictionaryWithObject("v"_ns, "k"_ns);
    post(center, "cf.test.sync"_cf, nullptr, info);
    // No run loop has run since the post, so entries in the list prove that both callbacks ran
    // inside it.
    ASSERT_EQ(order, (std::vector<Observer*>{&second, &first}))
        << "in the order they were added, before the post returns";
    // Compares pointers: the local centre passes on the caller's dictionary itself rather than a
    // copy.
    EXPECT_EQ(first.deliveries[0].userInfo, info);
}

TEST(CFNotificationCenterTest, ObserversChangedDuringADispatch)
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    Observer remover;
    Observer removed;
    Observer added;
    Observer self;
    Cleanup cleanup(center, {&remover, &removed, &added, &self});
    // Removes an observer that is still waiting for its turn and adds a new one, both in the
    // middle of a dispatch. The count is 1 during the first call because the delivery is stored
    // before onCall runs, so the guard adds the new observer once and not again on the second
    // post.
    remover.onCall = [&] {
        CFNotificationCenterRemoveObserver(center, &removed, nullptr, nullptr);
        if (remover.count() == 1)
            add(center, added, "cf.test.dispatch"_cf, nullptr);
    };
    // The observer withdraws itself while its own callback is on the stack. The centre must still
    // go on to the ones registered behind it.
    self.onCall = [&] { CFNotificationCenterRemoveEveryObserver(center, &self); };
    // The order of these three matters: self goes first, so its removal could upset the rest of
    // the pass, and removed comes after remover, so its turn has not come when it is withdrawn.
    add(center, self, "cf.test.dispatch"_cf, nullptr);
    add(center, remover, "cf.test.dispatch"_cf, nullptr);
    add(center, removed, "cf.test.dispatch"_cf, nullptr);

    post(center, "cf.test.dispatch"_cf, nullptr);
    EXPECT_EQ(self.count(), 1u);
    EXPECT_EQ(remover.count(), 1u);
    EXPECT_EQ(removed.count(), 0u) << "removed before its turn";
    EXPECT_EQ(added.count(), 0u) << "added during the dispatch: from the next post on";

    // The second post finds remover and added only. Its remover call tries to withdraw an observer
    // that is already gone, which must change nothing.
    post(center, "cf.test.dispatch"_cf, nullptr);
    EXPECT_EQ(self.count(), 1u) << "it removed itself";
    EXPECT_EQ(remover.count(), 2u);
    EXPECT_EQ(added.count(), 1u);
}

TEST(CFNotificationCenterTest, RemovingByNameAndObject)
{
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    int sender = 0;
    // The observer watches x (any object), y from `sender`, and everything;
    // the two posts below then reach it 4 times.
    struct Case {
        // In a removal, null name and object are wildcards. Of the four deliveries, the post of x
        // makes two (x and the catch-all) and the post of y two (y and the catch-all), so
        // withdrawing one named observation leaves 3.
        const char* label;
        CFStringRef name;
        const void* object;
        size_t delivered;
    };
    // In the fourth row &center serves as an address that differs from &sender; the y observation
    // is bound to &sender and so survives. In the second row only that y observation names the
    // object, so 4 becomes 3.
    const Case cases[] = {
        {"one name", "cf.test.x"_cf, nullptr, 3},
        {"one object (the catch-all names no object, so it stays)", nullptr, &sender, 3},
        {"one name of one object", "cf.test.y"_cf, &sender, 3},
        {"a name of another object", "cf.test.y"_cf, &center, 4},
        {"a name it does not observe", "cf.test.z"_cf, nullptr, 4},
        {"every name and object", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Observer observer;
        Observer bystander;
        Cleanup cleanup(center, {&observer, &bystander});
        add(center, observer, "cf.test.x"_cf, nullptr);
        add(center, observer, "cf.test.y"_cf, &sender);
        add(center, observer, nullptr, nullptr);
        // Shares the name x with the observer under test, so a removal that matched by name but
        // ignored the observer would be noticed here.
        add(center, bystander, "cf.test.x"_cf, nullptr);
        // Takes place before the posts, so the count shows which observations survived it.
        CFNotificationCenterRemoveObserver(center, &observer, c.name, c.object);
        post(center, "cf.test.x"_cf, nullptr);
        post(center, "cf.test.y"_cf, &sender);
        EXPECT_EQ(observer.count(), c.delivered);
        EXPECT_EQ(bystander.count(), 1u) << "another observer keeps its observations";
    }

    // Adding does not merge equal observations: two adds give two calls per post, and one
    // RemoveEveryObserver takes both away.
    Observer twice;
    Cleanup cleanup(center, {&twice});
    add(center, twice, "cf.test.x"_cf, nullptr);
    add(center, twice, "cf.test.x"_cf, nullptr);
    post(center, "cf.test.x"_cf, nullptr);
    EXPECT_EQ(twice.count(), 2u) << "an observation added twice is called twice";
    CFNotificationCenterRemoveEveryObserver(center, &twice);
    post(center, "cf.test.x"_cf, nullptr);
    EXPECT_EQ(twice.count(), 2u);
}

TEST(CFNotificationCenterTest, ANameStaysObservedWhileAnyObservationOfItIsLeft)
{
    // No catch-all observer here: a post finds its observers by name alone.
    CFNotificationCenterRef center = CFNotificationCenterGetLocalCenter();
    Observer first;
    Observer second;
    Cleanup cleanup(center, {&first, &second});
    // Two observers share p and one of them also has q, so the removals below can empty one entry
    // while its neighbours must stay.
    add(center, first, "cf.test.p"_cf, nullptr);
    add(center, first, "cf.test.q"_cf, nullptr);
    add(center, second, "cf.test.p"_cf, nullptr);
    // The same name in another string object.
    auto copied = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, "cf.test.p", kCFStringEncodingUTF8));
    post(center, copied.get(), nullptr);
    EXPECT_EQ(first.count(), 1u);
    EXPECT_EQ(second.count(), 1u);

    // After this p leads to second only and q to first only, so each of the two posts below raises
    // one count from 1 to 2.
    CFNotificationCenterRemoveObserver(center, &first, "cf.test.p"_cf, nullptr);
    post(center, "cf.test.p"_cf, nullptr);
    post(center, "cf.test.q"_cf, nullptr);
    EXPECT_EQ(first.count(), 2u) << "its other name is still observed";
    EXPECT_EQ(second.count(), 2u) << "the name is still observed by another";

    // This takes away the last observation of p. Adding it again afterwards checks that a name
    // which had run out of observers can be used anew.
    CFNotificationCenterRemoveEveryObserver(center, &second);
    post(center, "cf.test.p"_cf, nullptr);
    EXPECT_EQ(second.count(), 2u);
    add(center, second, "cf.test.p"_cf, nullptr);
    post(center, "cf.test.p"_cf, nullptr);
    EXPECT_EQ(second.count(), 3u) << "observed again";
    EXPECT_EQ(first.count(), 2u);
}

TEST(CFNotificationCenterTest, DistributedCentreMatchesObjectsByValue)
{
    CFNotificationCenterRef center = CFNotificationCenterGetDistributedCenter();
    // The two getters must give different centres, and repeated calls the same one; otherwise a
    // Cleanup could withdraw from the wrong centre.
    ASSERT_NE(center, CFNotificationCenterGetLocalCenter());
    EXPECT_EQ(center, CFNotificationCenterGetDistributedCenter());
    Observer observer;
    Observer local;
    Cleanup cleanup(center, {&observer});
    Cleanup localCleanup(CFNotificationCenterGetLocalCenter(), {&local});
    // A catch-all in the local centre would see any distributed post that leaked across.
    add(CFNotificationCenterGetLocalCenter(), local, nullptr, nullptr);

    // A mutable string makes the copy visible: it reads "sender-1" when the observation is added
    // and "sender-1-changed" when the posts are made. The post with "sender-1" still matches, so
    // the centre compares a copy, and by value, since the literal is another object.
    auto observed = CFRef<CFMutableStringRef>::adopt(CFStringCreateMutable(nullptr, 0));
    CFStringAppend(observed, "sender-1"_cf);
    add(center, observer, "cf.test.distributed"_cf, observed.get());
    CFStringAppend(observed, "-changed"_cf);   // the centre keeps its own copy

    post(center, "cf.test.distributed"_cf, "sender-1"_cf);
    post(center, "cf.test.distributed"_cf, "sender-2"_cf);
    // No loop has run yet, so the one delivery came from within the post itself. The post from
    // "sender-2" was filtered out.
    ASSERT_EQ(observer.count(), 1u) << "delivered at the post, once";
    EXPECT_EQ(observer.deliveries[0].objectText, "sender-1");
    EXPECT_EQ(local.count(), 0u) << "the two centres are apart";

    // The checks above hold with or without a bus; only the echo of our own signal needs one.
    if (haveSessionBus()) {
        // Our own signal comes back from the bus; a later post from another
        // process arrives behind it, so once that one is here ours is too.
        Observer marker;
        Cleanup markerCleanup(center, {&marker});
        add(center, marker, "cf.test.marker"_cf, nullptr);
        ASSERT_EQ(runShell("dbus-send --session --type=signal /org/pendrels/DistributedNotification "
                           "org.pendrels.DistributedNotification.Post string:cf.test.marker"),
                  0);
        // Waits until the marker arrives or ten seconds pass, and meanwhile handles whatever the
        // bus delivered before it.
        EXPECT_TRUE(CFRunLoopRunUntil([&] { return marker.count() > 0; }, 10.0));
        EXPECT_EQ(observer.count(), 1u) << "not delivered again when it returns from the bus";
    }
}

TEST(CFNotificationCenterTest, NotificationsFromDBusSendArriveOnTheMainLoop)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS is unset)";
    CFNotificationCenterRef center = CFNotificationCenterGetDistributedCenter();
    // Each row pairs a shell command with the delivery expected from it; the name also selects
    // what to observe.
    struct Case {
        const char* line;
        const char* name;
        const char* object;   // nullptr: none
        const char* value;   // of the user info's key "k"; nullptr: no user info
    };
    // The first line is the one the documentation gives; the short forms may
    // leave out the trailing arguments.
    const Case cases[] = {
        {"dbus-send --session --type=signal /org/pendrels/DistributedNotification "
         "org.pendrels.DistributedNotification.Post string:\"com.example.refresh\" string:\"\" string:\"\" uint32:0",
         "com.example.refresh", nullptr, nullptr},
        {"dbus-send --session --type=signal /org/pendrels/DistributedNotification "
         "org.pendrels.DistributedNotification.Post string:cf.test.short",
         "cf.test.short", nullptr, nullptr},
        {"dbus-send --session --type=signal /org/pendrels/DistributedNotification "
         "org.pendrels.DistributedNotification.Post string:cf.test.object string:\"the sender\"",
         "cf.test.object", "the sender", nullptr},
        {"dbus-send --session --type=signal /org/pendrels/DistributedNotification "
         "org.pendrels.DistributedNotification.Post string:cf.test.info string: "
         "string:'<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>k</key>"
         "<string>v</string></dict></plist>' uint32:1",
         "cf.test.info", nullptr, "v"},
        {"dbus-send --session --type=signal /org/pendrels/DistributedNotification "
         "org.pendrels.DistributedNotification.Post string:cf.test.badinfo string: string:'<plist><dict>'",
         "cf.test.badinfo", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Observer observer;
        Cleanup cleanup(center, {&observer});
        auto name = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, c.name, kCFStringEncodingUTF8));
        // Observes any object, so a wrongly decoded object fails the comparison below instead of
        // ending in a timeout.
        add(center, observer, name, nullptr);
        ASSERT_EQ(runShell(c.line), 0);
        // The sender has already exited, yet nothing may have been delivered: signals from the bus
        // are handed out only while the loop runs.
        EXPECT_EQ(observer.count(), 0u) << "not before the loop runs";
        ASSERT_TRUE(CFRunLoopRunUntil([&] { return observer.count() > 0; }, 10.0));
        const Delivery& d = observer.deliveries[0];
        EXPECT_EQ(d.name, c.name);
        // A missing third argument and an empty one both have to arrive as a null object.
        if (c.object)
            EXPECT_EQ(d.objectText, c.object);
        else
            EXPECT_EQ(d.object, nullptr) << "an empty object string is no object";
        // The row with the unfinished plist shows that unreadable user info does not cost the
        // notification: it is delivered with a null dictionary.
        if (c.value)
            EXPECT_EQ(d.userInfoText, c.value);
        else
            EXPECT_FALSE(d.hadUserInfo) << "no user info, or one that is not a property list";
    }
}

// Runs this same test in a child process without a session bus: there the
// distributed centre delivers locally and says so once on standard output.
TEST(CFNotificationCenterTest, WithoutASessionBusDeliveryStaysLocalAfterOneWarning)
{
    // The child's branch. It returns before the code that starts a child, so the test does not
    // start itself over and over.
    if (std::getenv("PENDRELS_TEST_NO_BUS_CHILD")) {
        CFNotificationCenterRef center = CFNotificationCenterGetDistributedCenter();
        Observer observer;
        Cleanup cleanup(center, {&observer});
        add(center, observer, "cf.test.nobus"_cf, nullptr);
        post(center, "cf.test.nobus"_cf, nullptr);
        // Asked for a second time on purpose: another call to the getter must not print the
        // warning again, which the parent checks by counting.
        CFNotificationCenterGetDistributedCenter();
        post(center, "cf.test.nobus"_cf, nullptr);
        // Gives the loop a moment, so that a delivery queued in addition to the immediate one
        // would show up as a count above 2.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, false);
        EXPECT_EQ(observer.count(), 2u);
        return;
    }
    const std::string folder = TestEnvironment::makeTemporaryFolder("nobus");
    // Starts this binary with a filter for this one test. The bus address names a socket path
    // inside a new folder where nothing listens, so connecting fails even on a machine that has a
    // session bus.
    TestEnvironment::ChildProcess child(
        {TestEnvironment::selfPath(),
         "--gtest_filter=CFNotificationCenterTest.WithoutASessionBusDeliveryStaysLocalAfterOneWarning"},
        {"PENDRELS_TEST_NO_BUS_CHILD=1", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/none",
         "DISPLAY"},   // no bus started on the display's behalf either
        folder + "/child.log");
    ASSERT_TRUE(child.waitFor(60));
    const std::string output = child.output();
    EXPECT_EQ(child.exitStatus(), 0) << output;
    int warnings = 0;
    // Goes through the output line by line and counts the lines that begin with the nine
    // characters "Warning: "; the same text in the middle of a line does not count.
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        warnings += output.compare(start, 9, "Warning: ") == 0;
        // A last line without a newline needs the first branch: npos + 1 wraps to 0 and the loop
        // would never end.
        start = end == std::string::npos ? output.size() : end + 1;
    }
    EXPECT_EQ(warnings, 1) << output;
    EXPECT_NE(output.find("Warning: No D-Bus session bus"), std::string::npos) << output;
}

// A process that has just joined the bus ends cleanly while others keep
// posting to it: under the leak checker a connection torn down with signals
// still arriving made the exit status non-zero now and then, so several
// exits are tried.
TEST(CFNotificationCenterTest, ExitsCleanlyWhileSignalsKeepArriving)
{
    // The child's branch. Getting the centre is all it does, and returning leads straight to the
    // end of the process.
    if (std::getenv("PENDRELS_TEST_FLOODED_CHILD")) {
        // Joins and ends at once: the signals are still arriving as it goes.
        CFNotificationCenterGetDistributedCenter();
        return;
    }
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS is unset)";
    const std::string folder = TestEnvironment::makeTemporaryFolder("flood");
    // Three posting loops, which end with this process.
    TestEnvironment::ChildProcess flood({"/bin/sh", "-c",
                                         "for k in 1 2 3; do (while kill -0 " + std::to_string(getpid()) +
                                             " 2>/dev/null; do dbus-send --session --type=signal "
                                             "/org/pendrels/DistributedNotification "
                                             "org.pendrels.DistributedNotification.Post string:cf.test.flood; "
                                             "done) & done; wait"},
                                        {}, folder + "/flood.log");
    // The flood is only started, not waited for, because it has to go on posting while the
    // children below come and go. Its loops poll with kill -0, which sends no signal and only
    // reports whether the process with that id still exists.
    ASSERT_TRUE(flood.started());
    // A clash between teardown and an arriving signal depends on timing, so one good exit proves
    // little. The first bad one stops the test with that child's output.
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        TestEnvironment::ChildProcess child(
            {TestEnvironment::selfPath(),
             "--gtest_filter=CFNotificationCenterTest.ExitsCleanlyWhileSignalsKeepArriving"},
            {"PENDRELS_TEST_FLOODED_CHILD=1"}, folder + "/child.log");
        ASSERT_TRUE(child.waitFor(60));
        ASSERT_EQ(child.exitStatus(), 0) << child.output();
    }
}
