/*
 * Tests the local and the distributed notification centre, both as Foundation objects and through
 * the CF centres beneath them. A Listener registered by selector records what reaches it, and each
 * test compares those records with the posts it made. Withdraw ties a listener's registrations and
 * lifetime to a scope, because the default centres are shared by all the tests in the process.
 * Local posts are delivered before the call returns, so results are checked at once; those that
 * cross the session bus need the run loop to turn first.
 */
#include "Platform/Foundation/NSNotificationCenter.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSDistributedNotificationCenter.h"
#include "TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps names and string objects as copies, since the notification may be gone once the post is
// over. Stored notification pointers may later be compared but not followed.
class Listener : public NSObject {
    NS_DECLARE_CLASS(Listener, NSObject)
public:
    // Records first and calls onReceive last, so a callback that removes or inspects the listener
    // finds the current post already counted.
    void received(NSNotification* notification)
    {
        notifications.push_back(notification);
        names.push_back(notification->name()->UTF8String());
        auto* object = notification->object();
        // The flag is tested before isKindOfClass because calling a method on a pointer that is
        // not an object is undefined. An object that is no string adds an empty entry, which keeps
        // names and objects in step by index.
        objects.push_back(object && objectsAreObjects && object->isKindOfClass(NSString::classObject())
                              ? static_cast<NSString*>(object)->UTF8String()
                              : "");
        if (onReceive)
            onReceive(notification);
    }
    void other(NSNotification*) { ++others; }

    std::vector<NSNotification*> notifications;   // not retained: valid during the post only
    std::vector<std::string> names;
    std::vector<std::string> objects;
    int others = 0;
    bool objectsAreObjects = true;   // false where CF posts carry other pointers
    std::function<void(NSNotification*)> onReceive;
};

// The spelling, colon included, has to match the method table given to NS_DEFINE_CLASS for
// Listener.
const SEL kReceived = sel_registerName("received:");
const SEL kOther = sel_registerName("other:");

// An address that is set but empty counts as no bus, so the tests that need one are skipped.
bool haveSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

// The observer pointer must be the address of a std::vector<std::string>; the cast cannot check
// it. The same address later identifies the observer for removal.
void callback(CFNotificationCenterRef, void* observer, CFNotificationName name, const void*, CFDictionaryRef)
{
    static_cast<std::vector<std::string>*>(observer)->push_back(name->UTF8String());
}

// Removes the listener from both centres when a test ends, whatever happened.
struct Withdraw {
    // Takes over the reference from new, so a test must not release the listener itself.
    Listener* listener;
    ~Withdraw()
    {
        // Removal has to come before the release: the centres do not retain observers, and the
        // last release would leave them pointing at a dead object.
        NSNotificationCenter::defaultCenter()->removeObserver(listener);
        NSDistributedNotificationCenter::defaultCenter()->removeObserver(listener);
        listener->release();
    }
};

}   // namespace

// Ties each selector name to its member function, which is how a post finds received() or other()
// from the SEL given to addObserver.
NS_DEFINE_CLASS(Listener, NSObject, NS_METHOD(Listener, "received:", received), NS_METHOD(Listener, "other:", other))

TEST(NSNotificationCenterTest, DefaultCentreIsTheLocalCFCentre)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    EXPECT_EQ(center, NSNotificationCenter::defaultCenter());
    EXPECT_EQ(center->cfCenter(), CFNotificationCenterGetLocalCenter());

    auto* listener = new Listener;
    Withdraw withdraw{listener};
    center->addObserver(listener, kReceived, "ns.test.bridge"_ns, nullptr);
    EXPECT_EQ(listener->retainCount(), 1u) << "observers are not retained";

    std::vector<std::string> cfNames;
    CFNotificationCenterAddObserver(CFNotificationCenterGetLocalCenter(), &cfNames, callback, "ns.test.bridge"_cf,
                                    nullptr, CFNotificationSuspensionBehaviorDrop);
    // A CF post's object may be any pointer; it arrives as the notification's object.
    listener->objectsAreObjects = false;
    // A plain int stands in for a sender that is no object, so only its address may be used.
    int sender = 0;
    const void* object = nullptr;
    const void* userInfo = nullptr;
    listener->onReceive = [&](NSNotification* n) {
        object = n->object();
        userInfo = n->userInfo();
    };
    auto* info = NSDictionary::dictionaryWithObject("v"_ns, "k"_ns);
    CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), "ns.test.bridge"_cf, &sender, info,
                                         true);
    ASSERT_EQ(listener->names.size(), 1u) << "a CF post reaches a Foundation observer";
    EXPECT_EQ(listener->names[0], "ns.test.bridge");
    EXPECT_EQ(object, &sender);
    // Compares pointers: the observer gets the very dictionary that was posted, not an equal copy.
    EXPECT_EQ(userInfo, info);

    listener->onReceive = nullptr;
    center->postNotificationName("ns.test.bridge"_ns, nullptr);
    EXPECT_EQ(cfNames, (std::vector<std::string>{"ns.test.bridge", "ns.test.bridge"}))
        << "a Foundation post reaches a CF observer";
    EXPECT_EQ(listener->names.size(), 2u);
    // Takes away only the CF observer. The next post therefore raises the listener's count to 3,
    // while cfNames gets nothing more.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetLocalCenter(), &cfNames);
    center->postNotificationName("ns.test.bridge"_ns, nullptr);
    EXPECT_EQ(listener->names.size(), 3u) << "CF removals leave Foundation observations alone";
}

TEST(NSNotificationCenterTest, TheSelectorReceivesThePostedNotification)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    auto* listener = new Listener;
    Withdraw withdraw{listener};
    auto* sender = new NSObject;
    // Gains two entries per delivery, the object and then the user info, so the second delivery is
    // found at indexes 2 and 3.
    std::vector<const void*> seen;
    listener->onReceive = [&](NSNotification* n) {
        seen.push_back(n->object());
        seen.push_back(n->userInfo());
    };
    center->addObserver(listener, kReceived, "ns.test.posted"_ns, sender);

    auto* info = NSDictionary::dictionaryWithObject("v"_ns, "k"_ns);
    NSNotification* notification = NSNotification::notificationWithName("ns.test.posted"_ns, sender, info);
    center->postNotification(notification);
    ASSERT_EQ(listener->notifications.size(), 1u);
    EXPECT_EQ(listener->notifications[0], notification) << "the very object posted";
    EXPECT_EQ(seen, (std::vector<const void*>{sender, info}));

    // The observation names a sender, so a post without one is not delivered. With the post that
    // follows, the total is 2 and not 3.
    center->postNotificationName("ns.test.posted"_ns, nullptr);   // not from the observed sender
    center->postNotificationName("ns.test.posted"_ns, sender, info);
    ASSERT_EQ(listener->notifications.size(), 2u);
    EXPECT_EQ(seen[2], sender);
    EXPECT_EQ(seen[3], info);
    sender->release();
}

TEST(NSNotificationCenterTest, RemovingObservers)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    auto* a = new NSObject;
    auto* b = new NSObject;
    // The listener observes "one" from anyone, "one" from a, and "two" from
    // anyone; the four posts below then give it 3 of the first kind and 2 others.
    struct Case {
        const char* label;
        const NSString* name;
        id object;
        bool everything;
        size_t received;
        int others;
    };
    // In a removal a null name or object matches any, but a given object matches only observations
    // registered with that object. Removing "one" for any object drops both of its observations,
    // leaving 0 and 2. Removing object a drops just "one" from a, leaving 2 and 2. "two" was
    // registered for anyone, so removing it for a changes nothing and the counts stay 3 and 2.
    const Case cases[] = {
        {"everything", nullptr, nullptr, true, 0, 0},
        {"one name", "ns.test.one"_ns, nullptr, false, 0, 2},
        {"one object: only observations that name it", nullptr, a, false, 2, 2},
        {"one name of one object", "ns.test.one"_ns, a, false, 2, 2},
        {"a name observed for no such object", "ns.test.two"_ns, a, false, 3, 2},
        {"a name never observed", "ns.test.none"_ns, nullptr, false, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* listener = new Listener;
        // Its scope is one round of the loop, so a case's remaining observations cannot receive
        // the next case's posts.
        Withdraw withdraw{listener};
        center->addObserver(listener, kReceived, "ns.test.one"_ns, nullptr);
        center->addObserver(listener, kReceived, "ns.test.one"_ns, a);
        center->addObserver(listener, kOther, "ns.test.two"_ns, nullptr);
        if (c.everything)
            center->removeObserver(listener);
        else
            center->removeObserver(listener, c.name, c.object);
        center->postNotificationName("ns.test.one"_ns, a);
        center->postNotificationName("ns.test.one"_ns, b);
        center->postNotificationName("ns.test.two"_ns, a);
        center->postNotificationName("ns.test.two"_ns, b);
        EXPECT_EQ(listener->names.size(), c.received);
        EXPECT_EQ(listener->others, c.others);
    }
    a->release();
    b->release();
}

TEST(NSNotificationCenterTest, ObserverMayRemoveItselfDuringAPost)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    auto* first = new Listener;
    auto* second = new Listener;
    Withdraw w1{first};
    Withdraw w2{second};
    // Removes both observers in the middle of a delivery. The second is still waiting for its turn
    // and must be passed over, so its count stays 0. This relies on observers being called in the
    // order they were added; the other way round, the second would already have received the post.
    first->onReceive = [&](NSNotification*) {
        center->removeObserver(first);
        center->removeObserver(second);
    };
    center->addObserver(first, kReceived, "ns.test.self"_ns, nullptr);
    center->addObserver(second, kReceived, "ns.test.self"_ns, nullptr);
    center->postNotificationName("ns.test.self"_ns, nullptr);
    center->postNotificationName("ns.test.self"_ns, nullptr);
    EXPECT_EQ(first->names.size(), 1u);
    EXPECT_EQ(second->names.size(), 0u);
}

TEST(NSDistributedNotificationCenterTest, DefaultCentreIsTheDistributedCFCentre)
{
    NSDistributedNotificationCenter* center = NSDistributedNotificationCenter::defaultCenter();
    EXPECT_EQ(center->cfCenter(), CFNotificationCenterGetDistributedCenter());
    EXPECT_NE(static_cast<NSNotificationCenter*>(center), NSNotificationCenter::defaultCenter());

    auto* listener = new Listener;
    Withdraw withdraw{listener};
    // The observed object is built at run time and the posted one is a literal, so the match has
    // to rest on the characters and not on the pointer.
    center->addObserver(listener, kReceived, "ns.test.distributed"_ns, NSString::stringWithUTF8String("sender"));
    center->postNotificationName("ns.test.distributed"_ns, "sender"_ns, nullptr, YES);
    center->postNotificationName("ns.test.distributed"_ns, "someone else"_ns, nullptr, NO);
    EXPECT_EQ(listener->objects, std::vector<std::string>{"sender"}) << "string objects match by value";

    auto* notString = new NSObject;
    // The distributed centre takes only strings as objects; anything else is refused with an
    // exception.
    EXPECT_THROW(center->postNotificationName("ns.test.distributed"_ns, notString), NSException);
    notString->release();
}

TEST(NSDistributedNotificationCenterTest, DBusSendPostsToObservers)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS is unset)";
    NSDistributedNotificationCenter* center = NSDistributedNotificationCenter::defaultCenter();
    auto* listener = new Listener;
    Withdraw withdraw{listener};
    center->addObserver(listener, kReceived, "ns.test.refresh"_ns, nullptr);
    int status =
        TestEnvironment::runCommand({"dbus-send", "--session", "--type=signal", "/org/pendrels/DistributedNotification",
                                     "org.pendrels.DistributedNotification.Post", "string:ns.test.refresh",
                                     "string:from a shell", "string:", "uint32:0"});
    ASSERT_EQ(status, 0);
    // The signal comes from another process and is handled only while the run loop runs. The
    // assertion also guards the [0] lookups below, which need at least one entry.
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return !listener->names.empty(); }, 10.0));
    EXPECT_EQ(listener->names[0], "ns.test.refresh");
    EXPECT_EQ(listener->objects[0], "from a shell");
}

// Another process (this test binary, run as a listener) receives what this
// one posts, user info included.
TEST(NSDistributedNotificationCenterTest, PostsReachOtherProcesses)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS is unset)";
    NSDistributedNotificationCenter* center = NSDistributedNotificationCenter::defaultCenter();
    const NSString* name = "ns.test.cross-process"_ns;

    // One test body plays both parts, and the variable set for the child selects this branch. It
    // returns at its end, so the child never starts a child of its own.
    if (std::getenv("PENDRELS_TEST_LISTENER")) {
        auto* listener = new Listener;
        Withdraw withdraw{listener};
        std::string value;
        listener->onReceive = [&](NSNotification* n) {
            if (n->userInfo())
                value = n->userInfo()->objectForKey("k"_ns)->description()->UTF8String();
        };
        center->addObserver(listener, kReceived, name, nullptr);
        std::printf("listening\n");
        // Output that does not go to a terminal is buffered in blocks; without the flush the
        // parent would not see the line while the child waits.
        std::fflush(stdout);
        ASSERT_TRUE(CFRunLoopRunUntil([&] { return !listener->names.empty(); }, 20.0));
        // The parent searches for this exact line, so the two texts must change together.
        std::printf("received object=%s k=%s\n", listener->objects[0].c_str(), value.c_str());
        std::fflush(stdout);
        return;
    }

    // The filter limits the child to this one test, so its exit status and output speak for
    // nothing else.
    TestEnvironment::ChildProcess child(
        {TestEnvironment::selfPath(), "--gtest_filter=NSDistributedNotificationCenterTest.PostsReachOtherProcesses"},
        {"PENDRELS_TEST_LISTENER=1"}, TestEnvironment::makeTemporaryFolder("listener") + "/child.log");
    ASSERT_TRUE(child.started());
    // Also ends when the child has finished, so one that dies early does not cost the full 30
    // seconds.
    ASSERT_TRUE(CFRunLoopRunUntil(
        [&] { return child.output().find("listening\n") != std::string::npos || child.finished(); }, 30.0));
    // The listener's subscription reaches the bus a moment after it says so: post until it answers.
    auto* info = NSDictionary::dictionaryWithObject("a value"_ns, "k"_ns);
    // The condition does the work: each evaluation posts once more and then gives the child 0.2
    // seconds to exit. Repeats are harmless, as the child reports only its first notification.
    ASSERT_TRUE(CFRunLoopRunUntil(
        [&] {
            center->postNotificationName(name, "from the parent"_ns, info, YES);
            return child.waitFor(0.2);
        },
        30.0));
    // Read after the child has exited, when its last line has been flushed. Exit status 0 also
    // means that the child's own assertions held.
    const std::string output = child.output();
    EXPECT_EQ(child.exitStatus(), 0) << output;
    EXPECT_NE(output.find("received object=from the parent k=a value\n"), std::string::npos) << output;
}
