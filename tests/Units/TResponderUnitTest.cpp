/*
 * Checks how TResponder invokes actions on targets and how it observes and posts notifications on
 * the local, distributed and Cocoa centres. TActionTarget and TListener record what reaches them,
 * and the tests compare those records with the expected calls, classes, objects and senders. A
 * post travels from a static PostNotification or from a centre itself to a bound handler, or, if
 * none was given, to a method registered under the notification's name and then to a
 * HandleNotification hook. Ownership matters throughout: targets may be retained, observations end
 * with their listener, and several checks rely on ASan to notice a freed object being called.
 */
#include "Units/TResponderUnit.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSDistributedNotificationCenter.h"
#include "Platform/Foundation/NSNotification.h"
#include "Units/TNSNotificationCenterUnit.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A target that records what its actions received.
class TActionTarget : public TObject {
    T_CLASS(TActionTarget, TObject)
public:
    // Grows in step with params: Record adds to both, so params[i] is the argument of calls[i].
    std::vector<std::string> calls;
    std::vector<void*> params;

    // Registering under a string is what lets SetAction("ByName") and DefineAction find the
    // routine. The lambda captures nothing, so the object it works on arrives as self.
    void Initialize() override
    {
        inherited::Initialize();
        RegisterMethod("ByName", [](TObject* self, void* p) -> void* {
            static_cast<TActionTarget*>(self)->Record("name", p);
            return nullptr;
        });
    }
    void ByMethod(void* p) { Record("method", p); }
    void Record(const char* how, void* p)
    {
        calls.push_back(how);
        params.push_back(p);
    }
};

// A responder that records its deliveries.
class TListener : public TResponder {
    T_CLASS(TListener, TResponder)
public:
    std::vector<std::string> received;   // "<how>:<name>"
    std::vector<std::string> classes;
    std::vector<const void*> objects;
    // On the distributed centre an entry is null even when the posted notification had a sender.
    std::vector<TObject*> senders;
    std::vector<std::string> values;   // the "value" entry, when present
    // The delivered objects' descriptions, for objects that live only during
    // the delivery (those of the distributed centre).
    bool describeObjects = false;
    std::vector<std::string> objectTexts;
    // Released by OnCocoaReleasingOther, to free another responder mid-pass.
    TResponder* releaseOnDelivery = nullptr;

    // The method bears the name of the notification itself; an observation without a handler finds
    // it by that match.
    void Initialize() override
    {
        inherited::Initialize();
        RegisterMethod("test.byName", [](TObject* self, void* p) -> void* {
            static_cast<TListener*>(self)->Note("method", static_cast<TNotification*>(p));
            return nullptr;
        });
    }
    // The entry in the shared log is the trace a test can still read once the listener is gone. It
    // is written before the inherited part tears the object down.
    void Deallocate() override
    {
        ObjectModelTest::Log().push_back("dealloc:listener");
        inherited::Deallocate();
    }

    void OnNotification(TNotification* n) { Note("handler", n); }
    // A Cocoa delivery adds to received, objects and values; classes and senders grow in Note
    // alone.
    void OnCocoa(TNSNotificationPrivate* n)
    {
        received.push_back("cocoa:" + std::string(n->GetName()->UTF8String()));
        objects.push_back(n->GetObject());
        id value = n->GetObjectForKey("value"_ns);
        // A missing entry is stored as an empty string, so values keeps the same length as
        // received.
        values.push_back(value ? value->description()->UTF8String() : "");
    }
    // Records first, then drops the reference. The other responder is freed during the delivery if
    // that reference was its last.
    void OnCocoaReleasingOther(TNSNotificationPrivate* n)
    {
        OnCocoa(n);
        TObjectUnit::ReleaseObject(releaseOnDelivery);
    }
    // Called for a post without an object; the overload below takes those with one. In both the
    // dictionary handed over is really the notification, which the downcast depends on.
    void HandleNotification(const ShortString& name, TDictionary* info) override
    {
        Note("hook", static_cast<TNotification*>(info));
    }
    void HandleNotification(const ShortString& name, const void* object, TDictionary* info) override
    {
        Note("hook+object", static_cast<TNotification*>(info));
    }

    void Note(const std::string& how, TNotification* n)
    {
        received.push_back(how + ":" + n->GetName().str());
        classes.push_back(n->ClassRef().Name());
        objects.push_back(n->GetObject());
        // The description has to be taken during the delivery, since the stored pointer may no
        // longer be valid afterwards.
        if (describeObjects && n->GetObject())
            objectTexts.push_back(static_cast<const NSObject*>(n->GetObject())->description()->UTF8String());
        senders.push_back(n->GetSender());
        values.push_back(n->GetStringValue("value").str());
    }
};

// Adds nothing but its own class name, which is enough to tell whether a receiver was given the
// same subclass or the plain TNotification.
class TTestNotification : public TNotification {
    T_CLASS(TTestNotification, TNotification)
};

// Makes the class findable by name, which the receiving side needs to rebuild a notification from
// the class name in its user info. Several tests call this, so it can run more than once in one
// process.
void RegisterTestNotification()
{
    TObjectUnit::RegisterClass(TTestNotification::Class());
}

// The two handlers take different notification types: this one serves the local and distributed CF
// centres, kOnCocoa the NSNotificationCenter ones.
constexpr TMethod kOnNotification = TMethodOf<&TListener::OnNotification>;
constexpr TMethod kOnCocoa = TMethodOf<&TListener::OnCocoa>;

// A variable that is set but empty counts as no bus.
bool haveSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

}   // namespace

TEST(TResponderUnitTest, InvokeActionCallsNameThenMethod)
{
    struct Case {
        const char* label;
        bool target, name, method;
        std::vector<std::string> expected;
        bool valid;
    };
    // An action is valid with a target and at least one of name and method. With both set, both
    // run, the name first; with no target, neither runs although both are set.
    const Case cases[] = {
        {"both", true, true, true, {"name", "method"}, true}, {"name only", true, true, false, {"name"}, true},
        {"method only", true, false, true, {"method"}, true}, {"no action", true, false, false, {}, false},
        {"no target", false, true, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TActionTarget* target = TActionTarget::Create();
        TResponder* responder = TResponder::Create();
        if (c.target)
            responder->SetTarget(target);
        if (c.name)
            responder->SetAction("ByName");
        if (c.method)
            responder->SetAction(TMethodOf<&TActionTarget::ByMethod>);
        EXPECT_EQ(responder->IsActionValid(), c.valid);
        // The address serves as a recognisable argument and is never read through; each recorded
        // parameter must be this very pointer.
        int marker = 0;
        responder->InvokeAction(&marker);
        EXPECT_EQ(target->calls, c.expected);
        for (void* p : target->params)
            EXPECT_EQ(p, &marker);
        responder->Release();
        target->Release();
    }
}

// The responder itself gets no target here, so any call that arrives came through the info record.
TEST(TResponderUnitTest, ActionInfoUsesItsOwnTargetAndPrefersTheMethod)
{
    TActionTarget* target = TActionTarget::Create();
    TResponder* responder = TResponder::Create();
    int marker = 0;

    ResponderActionInfo info = TResponder::DefineAction("ByName", target, &marker);
    // With a name and a method in one record only the method runs, unlike the responder's own
    // action, where both do.
    info.method = TMethodOf<&TActionTarget::ByMethod>;
    responder->InvokeAction(info);
    responder->InvokeAction(TResponder::DefineAction("ByName", target));
    responder->InvokeAction(TResponder::DefineAction("ByName", nullptr));
    responder->InvokeAction(TResponder::DefaultAction());
    // Four invocations leave two calls: a record with a null target and the default record do
    // nothing.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"method", "name"}));
    EXPECT_EQ(target->params[0], &marker);
    // The second record was defined without a parameter, so the target receives null.
    EXPECT_EQ(target->params[1], nullptr);

    responder->Release();
    target->Release();
}

TEST(TResponderUnitTest, RetainedTargetsAreReleasedOnce)
{
    TActionTarget* first = TActionTarget::Create();
    TActionTarget* second = TActionTarget::Create();
    TResponder* responder = TResponder::Create();

    responder->SetTarget(first);
    // The 1 is the reference from Create. The retained SetTarget below raises it to 2, repeating
    // that call leaves 2, and switching to second brings it back to 1.
    EXPECT_EQ(first->GetRetainCount(), 1) << "a plain target is not retained";
    responder->SetTarget(first, true);
    EXPECT_EQ(first->GetRetainCount(), 2);
    responder->SetTarget(first, true);
    EXPECT_EQ(first->GetRetainCount(), 2) << "the same target again changes nothing";
    responder->SetTarget(second);
    EXPECT_EQ(first->GetRetainCount(), 1) << "a retained target is released when replaced";
    EXPECT_EQ(second->GetRetainCount(), 1);
    // second is already the plain target; asking for it again as retained takes a reference all
    // the same, raising it from 1 to 2. Releasing the responder gives that one back.
    responder->SetTarget(second, true);
    responder->Release();
    EXPECT_EQ(second->GetRetainCount(), 1) << "deallocation releases the retained target once";

    // The responder's reference may be the last one: retained before released.
    TResponder* owner = TResponder::Create();
    owner->SetTarget(first, true);
    // From here the owner holds the only reference. Setting the same target again must not let go
    // of it first, or the object would be freed while it is being set.
    first->Release();
    owner->SetTarget(first, true);
    EXPECT_EQ(first->GetRetainCount(), 1);
    owner->Release();   // frees `first`; ASan reports a second release
    second->Release();
}

TEST(TResponderUnitTest, PostingWithUserInfoAddsTheKeys)
{
    // Without the registration the receiver could not find TTestNotification by name and would be
    // given a plain TNotification.
    RegisterTestNotification();
    TListener* listener = TListener::Create();
    listener->ObserveNotification("test.info", kOnNotification);

    TTypeDictionary* plain = TTypeDictionary::Create();
    plain->SetStringValue("value", "plain");
    // Posting a plain dictionary writes the notification's name into it under "notification" but
    // no class name, so the receiver gets a TNotification carrying its entries.
    TResponder::PostNotification("test.info", plain);
    EXPECT_EQ(plain->GetStringValue("notification").str(), "test.info") << "the caller's dictionary keeps the name";
    EXPECT_FALSE(plain->ContainsKey(TResponder::kNotificationKey));

    TTestNotification* custom = TTestNotification::Create(static_cast<TObject*>(listener));
    custom->SetStringValue("value", "custom");
    TResponder::PostNotification("test.info", custom);
    // For a notification object the class name is written into its user info; the receiving side
    // picks the class to create from that entry.
    EXPECT_EQ(custom->GetStringValue(TResponder::kNotificationKey).str(), "TTestNotification");

    ASSERT_EQ(listener->received.size(), 2u);
    EXPECT_EQ(listener->classes[0], "TNotification");
    EXPECT_EQ(listener->values[0], "plain");
    EXPECT_EQ(listener->classes[1], "TTestNotification") << "the receiver gets the same subclass";
    EXPECT_EQ(listener->values[1], "custom");
    // On the local centre the sender comes through as the same pointer.
    EXPECT_EQ(listener->senders[1], listener);

    plain->Release();
    custom->Release();
    listener->Release();
}

TEST(TResponderUnitTest, PostingWithoutUserInfoDeliversTheNameAndObject)
{
    TListener* listener = TListener::Create();
    listener->ObserveNotification("test.bare", kOnNotification);
    int sender = 0;
    // Any address can act as the object here: it is passed along and compared, never used as an
    // object.
    TResponder::PostNotification("test.bare"_cf, &sender, nullptr);
    TResponder::PostNotification("test.bare");
    TResponder::PostNotification("test.other");
    // Three posts give two deliveries, since nobody observes "test.other".
    ASSERT_EQ(listener->received, (std::vector<std::string>{"handler:test.bare", "handler:test.bare"}));
    EXPECT_EQ(listener->objects[0], &sender);
    EXPECT_EQ(listener->objects[1], nullptr);
    listener->Release();
}

TEST(TResponderUnitTest, NotificationClassNamedInTheUserInfoMustBeANotification)
{
    RegisterTestNotification();
    struct Case {
        const char* className;
        const char* expected;
        bool warns;
    };
    // The class named in the user info is used only if it is registered and is a notification.
    // Otherwise delivery goes on with TNotification, and only a name that is not registered at all
    // prints a warning.
    const Case cases[] = {
        {"TTestNotification", "TTestNotification", false},
        {"TObject", "TNotification", false},   // registered, but no notification
        {"TNoSuchClass", "TNotification", true},
    };
    TListener* listener = TListener::Create();
    listener->ObserveNotification("test.class", kOnNotification);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The listener is shared by all rounds, so the list is emptied for the size check to count
        // this round's delivery alone.
        listener->classes.clear();
        TTypeDictionary* info = TTypeDictionary::Create();
        // The warning goes to standard output, so both the setting of the key and the post run
        // inside the capture.
        const std::string out = ObjectModelTest::CaptureStdout([&] {
            info->SetStringValue(TResponder::kNotificationKey, c.className);
            // Posted directly, as another program would, so the key stays as written.
            CFNotificationCenterPostNotification(CFNotificationCenterGetLocalCenter(), "test.class"_cf, nullptr,
                                                 info->CFType(), true);
        });
        ASSERT_EQ(listener->classes.size(), 1u);
        EXPECT_EQ(listener->classes[0], c.expected);
        EXPECT_EQ(out.find("Warning") != std::string::npos, c.warns) << out;
        info->Release();
    }
    listener->Release();
}

TEST(TResponderUnitTest, ObservationsWithoutAHandlerGoToTheNamedMethodAndHooks)
{
    TListener* listener = TListener::Create();
    listener->ObserveNotification("test.byName");
    int object = 0;
    TResponder::PostNotification("test.byName"_cf, &object, nullptr);
    TResponder::PostNotification("test.byName");
    // Each post arrives twice, first at the method registered under the notification's name and
    // then at a hook. Which hook depends on the object: the first post has one, the second does
    // not.
    EXPECT_EQ(listener->received,
              (std::vector<std::string>{"method:test.byName", "hook+object:test.byName", "method:test.byName",
                                        "hook:test.byName"}));
    listener->RemoveObserver("test.byName");
    TResponder::PostNotification("test.byName");
    // The count is still 4, so removal silences the named method as well as the hooks.
    EXPECT_EQ(listener->received.size(), 4u);
    listener->Release();
}

// One observation is made on each of the three kinds of centre, and Release has to undo them all.
// The posts come afterwards because only then would a forgotten observation call into freed
// memory.
TEST(TResponderUnitTest, DeallocationWithdrawsEveryObservation)
{
    TListener* listener = TListener::Create();
    listener->ObserveNotification("test.gone", kOnNotification);
    listener->ObserveNotification(CFNotificationCenterGetDistributedCenter(), "test.gone.distributed", kOnNotification);
    listener->ObserveNotification(NSNotificationCenter::defaultCenter(), "test.gone.cocoa"_ns, kOnCocoa);
    listener->Release();
    // A centre calling the freed listener would be reported by ASan.
    TResponder::PostNotification("test.gone");
    TSystemResponder::PostNotification("test.gone.distributed");
    NSNotificationCenter::defaultCenter()->postNotificationName("test.gone.cocoa"_ns, nullptr);
    // Asks the centre for its count directly, which catches a leftover observation even in a build
    // without ASan.
    EXPECT_EQ(TNSNotificationCenter::ObserverCount(nullptr, "test.gone.cocoa"_ns), 0u);
}

TEST(TResponderUnitTest, CocoaNamesAreKeptWhole)
{
    // Longer than a counted string, and outside Mac Roman.
    std::string longName(300, 'n');
    // The mark adds three UTF-8 bytes, making 303 in all. Cut to the 255 bytes of a counted
    // string, this name and sibling would be identical.
    longName += "\xE2\x9C\x93";   // U+2713
    NSString* name = NSString::stringWithUTF8String(longName.c_str());
    NSString* sibling = NSString::stringWithUTF8String(std::string(300, 'n').c_str());   // same first 255 bytes
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();

    TListener* listener = TListener::Create();
    listener->ObserveNotification(center, name, kOnCocoa);
    // Observing twice is not merged into one observation: a single post calls the handler two
    // times.
    listener->ObserveNotification(center, name, kOnCocoa);
    NSDictionary* info = NSDictionary::dictionaryWithObject("payload"_ns, "value"_ns);
    center->postNotificationName(name, "sender"_ns, info);
    center->postNotificationName(sibling, nullptr);
    // If the names were compared in shortened form, the sibling post would add two more deliveries
    // and make 4.
    ASSERT_EQ(listener->received.size(), 2u) << "observed twice: called twice, and only for its own name";
    EXPECT_EQ(listener->received[0], "cocoa:" + longName);
    EXPECT_EQ(listener->values[0], "payload");
    // Compares addresses, so it relies on equal _ns literals giving the same object.
    EXPECT_EQ(listener->objects[0], "sender"_ns);

    listener->StopObservingNotifications();
    EXPECT_EQ(TNSNotificationCenter::ObserverCount(nullptr, name), 0u);
    center->postNotificationName(name, nullptr);
    EXPECT_EQ(listener->received.size(), 2u);

    // Observes afresh so that RemoveNSNotifications has something to withdraw; the count staying
    // at 2 shows that it did.
    listener->ObserveNotification(center, name, kOnCocoa);
    listener->RemoveNSNotifications();
    center->postNotificationName(name, nullptr);
    EXPECT_EQ(listener->received.size(), 2u);
    listener->Release();
}

TEST(TResponderUnitTest, CocoaDispatchSkipsATargetFreedEarlierInThePass)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    const NSString* name = "test.cocoa.free"_ns;
    TListener* first = TListener::Create();
    TListener* second = TListener::Create();
    TListener* third = TListener::Create();
    // The test hands its only reference to second over to first and must not touch or release
    // second after the post.
    first->releaseOnDelivery = second;   // first's handler frees second
    // The order of these three calls matters: first has to be served before second for the release
    // to happen while second is still waiting its turn.
    first->ObserveNotification(center, name, TMethodOf<&TListener::OnCocoaReleasingOther>);
    second->ObserveNotification(center, name, kOnCocoa);
    third->ObserveNotification(center, name, kOnCocoa);

    // Emptied so that a deallocation found below must come from this pass and not from an earlier
    // test.
    ObjectModelTest::Log().clear();
    center->postNotificationName(name, nullptr);
    EXPECT_TRUE(ObjectModelTest::Contains(ObjectModelTest::Log(), "dealloc:listener"));
    EXPECT_EQ(first->received.size(), 1u);
    EXPECT_EQ(third->received.size(), 1u) << "the pass goes on after the freed target";

    first->Release();
    third->Release();
}

TEST(TResponderUnitTest, SystemResponderPostsOnTheDistributedCentreWithoutSenders)
{
    RegisterTestNotification();
    TListener* local = TListener::Create();
    // Observes the same name on the local centre and must stay silent, which shows that the system
    // responder posts on the distributed one only.
    local->ObserveNotification("test.system", kOnNotification);
    TSystemResponder* system = TSystemResponder::Create();
    EXPECT_EQ(system->GetNotificationCenter(), CFNotificationCenterGetDistributedCenter());
    // Uses the system responder's own centre, as no centre is named. It is released before the
    // post, so an observation left behind would call a freed object.
    system->ObserveNotification("test.system");   // on the distributed centre, withdrawn by Release
    system->Release();

    TListener* remote = TListener::Create();
    remote->ObserveNotification(CFNotificationCenterGetDistributedCenter(), "test.system", kOnNotification);
    // A sender is set on purpose, so that the null found on the receiving side means it was
    // dropped on the way.
    TTestNotification* info = TTestNotification::Create(static_cast<TObject*>(remote));
    info->SetStringValue("value", "v");
    TSystemResponder::PostNotification("test.system", info);
    // Checked straight after the post without running the run loop, so a listener in the posting
    // process is reached before PostNotification returns.
    ASSERT_EQ(remote->received.size(), 1u);
    EXPECT_TRUE(local->received.empty()) << "not on the local centre";
    EXPECT_EQ(remote->classes[0], "TTestNotification");
    EXPECT_EQ(remote->values[0], "v");
    EXPECT_EQ(remote->senders[0], nullptr) << "no sender address comes out of the distributed centre";
    EXPECT_EQ(info->GetStringValue("notification").str(), "test.system");
    info->Release();
    remote->Release();
    local->Release();
}

TEST(TResponderUnitTest, NotificationFromAnotherProcessReachesAResponder)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS is unset)";
    CFNotificationCenterRef distributed = CFNotificationCenterGetDistributedCenter();   // joins the bus
    TListener* listener = TListener::Create();
    // The object from the bus lives only during the delivery, so its text has to be noted then for
    // the check at the end.
    listener->describeObjects = true;
    listener->ObserveNotification(distributed, "com.example.pendrels.refresh", kOnNotification);
    // The same name is observed through both interfaces, so one signal should produce two
    // deliveries, one at each handler.
    listener->ObserveNotification(NSDistributedNotificationCenter::defaultCenter(), "com.example.pendrels.refresh"_ns,
                                  kOnCocoa);

    // A user info that names a class that is no notification and carries
    // "object" bytes: neither is taken.
    const char* plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                        "<key>com.riruvezidoz.TResponder.notificationKey</key><string>TObject</string>"
                        "<key>object</key><data>3q2+796tvu8=</data>"
                        "<key>value</key><string>from the bus</string></dict></plist>";
    // The signal is sent by a separate program, so it really enters through the bus. Its arguments
    // carry the notification's name, the object text "shell", which is checked below, and the user
    // info as a plist.
    const int status =
        TestEnvironment::runCommand({"dbus-send", "--session", "--type=signal", "/org/pendrels/DistributedNotification",
                                     "org.pendrels.DistributedNotification.Post", "string:com.example.pendrels.refresh",
                                     "string:shell", std::string("string:") + plist, "uint32:0"});
    ASSERT_EQ(status, 0) << "dbus-send failed";
    // The signal arrives through the run loop, so the test has to run it until both deliveries are
    // in. The time limit turns a lost signal into a failure instead of a hang.
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return listener->received.size() >= 2; }, 10.0));

    std::vector<std::string> expected{"handler:com.example.pendrels.refresh", "cocoa:com.example.pendrels.refresh"};
    std::vector<std::string> got = listener->received;
    // Which of the two interfaces delivers first is not part of the test, so both lists are sorted
    // before they are compared.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    for (size_t i = 0; i < listener->received.size(); ++i) {
        SCOPED_TRACE(listener->received[i]);
        EXPECT_EQ(listener->values[i], "from the bus");
        if (listener->received[i].starts_with("handler")) {
            EXPECT_EQ(listener->classes[i], "TNotification");
            EXPECT_EQ(listener->senders[i], nullptr);
            EXPECT_EQ(listener->objectTexts, (std::vector<std::string>{"shell"}));
        }
    }
    listener->Release();
}
