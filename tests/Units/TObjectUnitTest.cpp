/*
 * Checks the root object class and its helpers: lifetime, autorelease, properties, methods called
 * by name, delegates, copying, the class registry and the debugging output. Create, Allocate and
 * Make hand the test one reference, which it must release, autorelease or pass on. TProbe writes
 * its initialization and deallocation to a shared log, so a test clears that log before it
 * compares order. Autoreleased objects wait in a process-wide table until Drain() runs, and a test
 * that leaves entries there would upset the counts checked by others. Warnings go to standard
 * output, where CaptureStdout collects them for comparison.
 */
#include "Units/TObjectUnit.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/Utilities/CFUtilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using namespace ObjectModelTest;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

// A class the memory notes leave out by name.
class dTDictionary : public TObject {
    T_CLASS(dTDictionary, TObject)
};

// An abstract class: its factories answer nil.
class TAbstractShape : public TObject {
    T_CLASS(TAbstractShape, TObject)
public:
    // The pure virtual method makes the class impossible to instantiate, yet T_CLASS must still
    // compile for it. Create therefore has to find this out by itself and answer nullptr instead
    // of breaking the build.
    virtual double Area() const = 0;
};

// Methods called by name, and a named handler.
class TGreeter : public TProbe {
    T_CLASS(TGreeter, TProbe)
public:
    // Counts Greet and Touch but not Name, so the totals in the test tell which methods ran.
    int calls = 0;
    std::string lastHandled;

    // Hands its argument back, which lets a test check in one call that both the parameter and the
    // result pass through InvokeMethod unchanged.
    void* Greet(void* params)
    {
        ++calls;
        return params;
    }
    const char* Name() { return "greeter"; }
    // Has neither parameter nor result. Registered by name it must still be callable, and
    // InvokeMethod then answers nullptr.
    void Touch() { ++calls; }

protected:
    // Reached when InvokeMethod finds no method registered under the name. The name is kept so
    // that the test can see the fallback ran; the caller still gets nullptr, whatever happens
    // here.
    bool Dispatch(DispatchMessage& message) override
    {
        lastHandled = message.name.str();
        return true;
    }
};

// Records the parameters AllocateClass hands on.
class TParameterized : public TObject {
    T_CLASS(TParameterized, TObject)
public:
    // Pairs of index and string in the order they arrive. Indexes start at 1, so params[0] is
    // recorded with index 1.
    std::vector<std::pair<SInt32, std::string>> received;
    void InitializeParameter(SInt32 index, const ParameterType& parameter) override
    {
        received.emplace_back(index, parameter.string.str());
    }
};

}   // namespace

// GoogleTest runs suites whose names end in DeathTest ahead of the others, and the "threadsafe"
// style starts the test binary again for the child process.
TEST(TObjectUnitDeathTest, FindClassBeforeAnyRegistrationWarns)
{
    // A fresh process, so that no test has registered a class yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_EXIT matches what the child writes to standard error, while the warning goes to
    // standard output. The child therefore captures its own output and copies it across. The exit
    // code carries the other half of the result: 0 only if both lookups failed.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            const bool found = TObjectUnit::FindClass("TObject") != nullptr;
            const bool registered = TObjectUnit::ClassRegistered("TObject");
            const std::string out = testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "%s", out.c_str());
            std::fflush(stderr);
            _exit(found || registered ? 1 : 0);
        },
        testing::ExitedWithCode(0), "Warning: No classes are registered! The class TObject can not be found.\n");
}

TEST(TObjectUnitTest, CreateAndAllocateFollowTheLifecycle)
{
    Log().clear();
    TProbe* created = TProbe::Create();
    EXPECT_EQ(created->GetRetainCount(), 1);
    EXPECT_TRUE(created->IsInitialized());
    // Classes are compared by address, since each class has a single class object.
    EXPECT_EQ(&created->ClassRef(), &TProbe::Class());
    created->Release();
    // The text after the colon is the probe's tag, which is empty here because Create was given
    // none.
    EXPECT_EQ(Log(), (std::vector<std::string>{"init:", "dealloc:"}));

    // Allocate hands out a counted object on which Initialize hasn't run yet.
    // RequestInitialization makes up for that and may be called repeatedly, as the second call
    // finds the work done and leaves the counter at 1.
    TProbe* allocated = TProbe::Allocate();
    EXPECT_EQ(allocated->GetRetainCount(), 1);
    EXPECT_FALSE(allocated->IsInitialized());
    EXPECT_EQ(allocated->initializeCalls, 0);
    allocated->RequestInitialization();
    allocated->RequestInitialization();
    EXPECT_EQ(allocated->initializeCalls, 1);
    allocated->Release();

    TObject* root = TObject::Create();
    EXPECT_EQ(&root->ClassRef(), &TObject::Class());
    // The root class ends the parent chain with nullptr, so code that walks up the chain has to
    // stop there.
    EXPECT_EQ(TObject::Class().ClassParent(), nullptr);
    EXPECT_EQ(TProbe::Class().ClassParent(), &TObject::Class());
    root->Release();
}

TEST(TObjectUnitTest, ReleaseDeallocatesAtZeroCachedObjectsBeforeTheDelegate)
{
    Log().clear();
    TProbe* owner = TProbe::Make("owner");
    TProbe* cached = TProbe::Make("cached");
    TProbe* delegate = TProbe::Make("delegate");
    // CacheObject returns its argument and takes a reference of its own: 1 from Make plus 1 from
    // the owner gives the 2 checked below.
    EXPECT_EQ(owner->CacheObject(cached), cached);
    owner->SetDelegate(delegate);
    EXPECT_EQ(cached->GetRetainCount(), 2);
    EXPECT_EQ(delegate->GetRetainCount(), 2);
    // With the test's own references gone, the owner holds the last one on each object. Both must
    // then die with the owner and not earlier.
    cached->Release();
    delegate->Release();

    // The count goes from 1 to 2 and back to 1, so this Release must not free the owner.
    owner->Retain();
    owner->Release();
    EXPECT_FALSE(Contains(Log(), "dealloc:owner"));
    Log().clear();
    owner->Release();
    EXPECT_EQ(Log(), (std::vector<std::string>{"dealloc:owner", "dealloc:cached", "dealloc:delegate"}));
}

TEST(TObjectUnitTest, DirectDeallocateOfALiveObjectWarns)
{
    TProbe* probe = TProbe::Create();
    // The count is still 1 at this point, which is what the warning is about. On the regular path
    // Release calls Deallocate only after the count has reached zero.
    const std::string out = CaptureStdout([&] { probe->Deallocate(); });
    EXPECT_EQ(out, "Warning: Trying to deallocate an object with positive retain count\n");
}

TEST(TObjectUnitTest, DrainReleasesEachAutoreleaseOnce)
{
    Log().clear();
    TProbe* probe = TProbe::Make("twice");
    // The second reference pays for the second autorelease below. Without it the drain would have
    // two releases to make and only one reference to spend.
    probe->Retain();
    EXPECT_EQ(probe->Autorelease(), probe);
    EXPECT_TRUE(probe->IsAutoreleasing());
    EXPECT_TRUE(TObjectUnit::AutoreleaseDrainPending());
    const std::string out = CaptureStdout([&] { probe->Autorelease(); });
    EXPECT_THAT(out,
                MatchesRegex("Warning: attempting to double-autorelease an object of class "
                             "TProbe \\([0-9A-F]{8,}\\) #2\n"));
    // The table counts entries, not objects, so one probe queued twice makes 2. Queuing doesn't
    // touch the retain count, which stays at 2 until the drain.
    EXPECT_EQ(TObjectUnit::AutoreleaseTableCount(), 2u);
    EXPECT_EQ(probe->GetRetainCount(), 2);

    ASSERT_TRUE(Drain());
    EXPECT_TRUE(Contains(Log(), "dealloc:twice"));
    EXPECT_EQ(TObjectUnit::AutoreleaseTableCount(), 0u);
    EXPECT_FALSE(TObjectUnit::AutoreleaseDrainPending());
}

TEST(TObjectUnitTest, ObjectsAutoreleasedDuringTheDrainGoInTheSamePass)
{
    Log().clear();
    TProbe* first = TProbe::Make("first");
    TProbe* second = TProbe::Make("second");
    TProbe* third = TProbe::Make("third");
    // Builds a chain: the end of first queues second, and the end of second queues third. Only
    // first is queued by the test itself, so the table grows while the drain is working on it.
    first->autoreleaseWhenDeallocated = second;
    second->autoreleaseWhenDeallocated = third;
    first->Autorelease();

    ASSERT_TRUE(Drain());
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"init:first", "init:second", "init:third", "dealloc:first", "dealloc:second",
                                        "dealloc:third"}));
    // A drain that worked from a snapshot of the table would leave second behind, and this count
    // wouldn't be 0.
    EXPECT_EQ(TObjectUnit::AutoreleaseTableCount(), 0u);
    EXPECT_FALSE(TObjectUnit::AutoreleaseDrainPending());

    // The next autorelease installs a timer of its own.
    TProbe* later = TProbe::Make("later");
    later->Autorelease();
    EXPECT_TRUE(TObjectUnit::AutoreleaseDrainPending());
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(Contains(Log(), "dealloc:later"));
}

TEST(TObjectUnitTest, TheDrainNeverTouchesAnObjectFreedWhileQueued)
{
    Log().clear();
    // Released by hand while queued: the warning, then the drain skips it.
    TProbe* early = TProbe::Make("early");
    early->Autorelease();
    // The count drops from 1 to 0 while the object is still queued. Its entry has to leave the
    // table along with it, or the drain would later release freed memory.
    const std::string out = CaptureStdout([&] { early->Release(); });
    EXPECT_THAT(out,
                MatchesRegex("Warning: Attempted to manually release an object \\(TProbe \\([0-9A-F]{8,}\\) "
                             "#0\\) in the auto-release table!\n"));
    EXPECT_EQ(TObjectUnit::AutoreleaseTableCount(), 0u);

    // Queued twice with one reference: the first entry frees it, the second
    // must not reach it.
    TProbe* overdrawn = TProbe::Make("overdrawn");
    // The result is ignored: the capture just keeps the expected double-autorelease warning out of
    // the test output.
    CaptureStdout([&] {
        overdrawn->Autorelease();
        overdrawn->Autorelease();
    });
    // Queued behind the entry that has gone stale. Its deallocation shows that the drain carries
    // on after skipping that entry.
    TProbe* witness = TProbe::Make("witness");
    witness->Autorelease();
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(Contains(Log(), "dealloc:overdrawn"));
    EXPECT_TRUE(Contains(Log(), "dealloc:witness"));
}

TEST(TObjectUnitTest, CFAutoreleaseReleasesOnTheNextDrain)
{
    CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
    // The extra reference keeps the string alive through the drain, so that its count can still be
    // read afterwards: 2 before and 1 after.
    CFRetain(text);
    EXPECT_EQ(TObjectUnit::CFAutorelease(text), text);
    EXPECT_EQ(CFGetRetainCount(text), 2);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(CFGetRetainCount(text), 1);
    CFRelease(text);

    // Null comes straight back and leaves neither a table entry nor a pending drain, so callers
    // can pass an optional value without checking it. The cast tells the compiler which type to
    // return.
    EXPECT_EQ(TObjectUnit::CFAutorelease(static_cast<CFStringRef>(nullptr)), nullptr);
    EXPECT_EQ(TObjectUnit::AutoreleaseTableCount(), 0u);
    EXPECT_FALSE(TObjectUnit::AutoreleaseDrainPending());
}

TEST(TObjectUnitTest, TypedPropertyGettersNeverFail)
{
    TObject* object = TObject::Create();
    // An empty object answers with defaults: -1, false, an empty string, and false for data. None
    // of these reads creates the property dictionary, as the last check of the group shows.
    EXPECT_EQ(object->GetIntegerProperty("n"), -1);
    EXPECT_FALSE(object->GetBooleanProperty("b"));
    EXPECT_EQ(object->GetStringProperty("s"), ShortString());
    char buffer[8] = {};
    EXPECT_FALSE(object->GetDataProperty("d", buffer, sizeof buffer));
    EXPECT_EQ(object->GetObjectProperties(), nullptr);

    const double fraction = 2.5;
    const SInt32 zero = 0;
    CFNumberRef half = CFNumberCreate(nullptr, kCFNumberFloat64Type, &fraction);
    CFNumberRef nought = CFNumberCreate(nullptr, kCFNumberSInt32Type, &zero);
    object->SetIntegerProperty("seven", 7);
    object->SetTypeProperty("half", half);
    object->SetTypeProperty("zero", nought);
    // The byte 0x8E lies outside ASCII, so the text reads back equal only if storing and reading
    // use the same encoding.
    object->SetStringProperty("text", "caf\x8E");
    object->SetBooleanProperty("no", false);
    // Setting nullptr leaves nothing to read: the integer getter below answers -1 for "nil", the
    // same as for a key that was never set.
    object->SetTypeProperty("nil", nullptr);
    // The object keeps references of its own to the stored values, so the test can drop its
    // references before the values are read.
    CFRelease(half);
    CFRelease(nought);

    struct IntegerCase {
        const char* key;
        SInt32 expected;
    };
    // A value that is present but doesn't fit answers 0, while an absent one answers -1. The
    // number 2.5 isn't rounded to 2; it counts as not fitting and gives 0.
    for (const IntegerCase& c : {IntegerCase{"seven", 7}, IntegerCase{"half", 0}, IntegerCase{"text", 0},
                                 IntegerCase{"missing", -1}, IntegerCase{"nil", -1}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(object->GetIntegerProperty(c.key), c.expected);
    }
    // A stored value that isn't a boolean reads as true, even the number 0. Don't use the boolean
    // getter to test a number.
    EXPECT_TRUE(object->GetBooleanProperty("zero"));
    EXPECT_TRUE(object->GetBooleanProperty("text"));
    EXPECT_FALSE(object->GetBooleanProperty("no"));
    EXPECT_EQ(object->GetStringProperty("text"), ShortString("caf\x8E"));
    // There is no conversion from number to text or data: the 7 reads as an empty string, and the
    // data getter answers false.
    EXPECT_EQ(object->GetStringProperty("seven"), ShortString());
    EXPECT_FALSE(object->GetDataProperty("seven", buffer, sizeof buffer));
    object->Release();
}

TEST(TObjectUnitTest, DataPropertiesNeverOverrunTheBuffer)
{
    TObject* object = TObject::Create();
    const char small[4] = {'a', 'b', 'c', 'd'};
    // Fifteen characters and the terminator make 16 bytes, twice the size of the buffer used
    // below.
    const char large[16] = "0123456789abcde";
    object->SetDataProperty("small", sizeof small, small);
    object->SetDataProperty("large", sizeof large, large);

    char buffer[8];
    // The dashes mark bytes that the getter leaves alone, which makes a short copy or an overrun
    // within the buffer visible.
    std::memset(buffer, '-', sizeof buffer);
    EXPECT_TRUE(object->GetDataProperty("small", buffer, sizeof buffer));
    // Four stored bytes fill the first half of the buffer. The rest is neither cleared nor
    // terminated, so a caller that wants text must see to the terminator.
    EXPECT_EQ(std::string(buffer, 8), "abcd----");
    std::memset(buffer, '-', sizeof buffer);
    EXPECT_FALSE(object->GetDataProperty("large", buffer, sizeof buffer));
    // Data that doesn't fit is refused as a whole. The buffer stays untouched instead of receiving
    // the first 8 of the 16 bytes.
    EXPECT_EQ(std::string(buffer, 8), "--------");

    struct Record {
        SInt32 a;
        SInt32 b;
    } record{};
    const Record stored{3, 4};
    object->SetDataProperty("record", sizeof stored, &stored);
    // No size is passed here: this form takes it from the variable, so the type read must be the
    // type that was stored.
    EXPECT_TRUE(object->GetDataProperty("record", record));
    EXPECT_EQ(record.b, 4);
    object->Release();
}

TEST(TObjectUnitTest, RemovingTheLastPropertyDropsTheDictionary)
{
    TObject* object = TObject::Create();
    object->SetIntegerProperty("only", 1);
    ASSERT_NE(object->GetObjectProperties(), nullptr);
    // Removing a key that isn't there changes nothing, and the dictionary stays because "only" is
    // still in it.
    object->RemoveProperty("absent");
    EXPECT_NE(object->GetObjectProperties(), nullptr);
    object->RemoveProperty("only");
    EXPECT_EQ(object->GetObjectProperties(), nullptr);
    EXPECT_FALSE(object->ContainsProperty("only"));
    EXPECT_NE(object->GetObjectProperties(), nullptr);   // ContainsProperty makes one

    IObjectProperties* properties = object->QueryInterface<IObjectProperties>();
    // The cast matters, because an interface base can sit at another address than the object
    // itself. The pointers are equal only after both have the interface type.
    ASSERT_EQ(properties, static_cast<IObjectProperties*>(object));
    properties->SetStringProperty("via", "interface");
    // A value set through the interface is read back from the object, so both work on the same
    // dictionary.
    EXPECT_EQ(object->GetStringProperty("via"), ShortString("interface"));
    object->Release();
}

TEST(TObjectUnitTest, MethodsByName)
{
    TGreeter* greeter = TGreeter::Create();
    int parameter = 5;
    greeter->RegisterMethod<&TGreeter::Greet>("Greet");
    greeter->RegisterMethod<&TGreeter::Touch>("Touch");
    EXPECT_TRUE(greeter->IsMethodRegistered("Greet"));
    // Method names are case-sensitive: "greet" doesn't find "Greet".
    EXPECT_FALSE(greeter->IsMethodRegistered("greet"));
    EXPECT_EQ(greeter->InvokeMethod("Greet", &parameter), &parameter);
    EXPECT_EQ(greeter->InvokeMethod("Touch"), nullptr);
    // One call of Greet and one of Touch make 2.
    EXPECT_EQ(greeter->calls, 2);

    // A later registration replaces the earlier one.
    greeter->RegisterMethod<&TGreeter::Name>("Greet");
    // Name takes no argument, so the parameter passed here is dropped. Its const char* result
    // travels back as void* and needs the cast.
    EXPECT_STREQ(static_cast<const char*>(greeter->InvokeMethod("Greet", &parameter)), "greeter");
    // A plain function works as a method too. It gets the object as its first argument, and the
    // result checked next shows that this is the object the call was made on.
    greeter->RegisterMethod("Plain", [](TObject* self, void* params) -> void* { return self; });
    EXPECT_EQ(greeter->InvokeMethod("Plain"), greeter);

    // Unknown names go to the named handler, answer nil and write nothing.
    const std::string out = CaptureStdout([&] { EXPECT_EQ(greeter->InvokeMethod("Unknown", &parameter), nullptr); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(greeter->lastHandled, "Unknown");

    // A member method handed to an object of another class does nothing.
    TObject* other = TObject::Create();
    EXPECT_EQ(other->InvokeMethod(TMethodOf<&TGreeter::Greet>, &parameter), nullptr);
    // Registrations belong to one object, not to its class or to the process. The name "Greet" is
    // known to greeter but not to other.
    EXPECT_EQ(other->InvokeMethod("Greet"), nullptr);

    // The delegate's method, result dropped; nothing without a delegate.
    other->InvokeDelegate("Touch");
    other->SetDelegate(greeter);
    other->InvokeDelegate("Touch");
    // The total was 2. The first InvokeDelegate found no delegate and the second reached Touch,
    // which makes 3.
    EXPECT_EQ(greeter->calls, 3);
    other->Release();
    greeter->Release();
}

TEST(TObjectUnitTest, DelegatesAndRetainingSetters)
{
    Log().clear();
    TObject* owner = TObject::Create();
    TProbe* a = TProbe::Make("a");
    TProbe* b = TProbe::Make("b");
    owner->SetDelegate(a);
    owner->SetDelegate(b);
    // Replacing a retained delegate gives back the owner's reference, so a is down to the test's
    // own, while b has one from the test and one from the owner.
    EXPECT_EQ(a->GetRetainCount(), 1);
    EXPECT_EQ(b->GetRetainCount(), 2);
    EXPECT_EQ(owner->ObjectDelegate(), b);

    // Not retained: replacing it releases nothing.
    owner->SetDelegate(a, false);
    EXPECT_EQ(b->GetRetainCount(), 1);
    owner->SetDelegate(b);
    // The owner has to remember how it took each delegate. It never retained a, so releasing it
    // here would take the test's reference and drop the count to 0.
    EXPECT_EQ(a->GetRetainCount(), 1);

    // Setting the delegate already held, when the owner holds its last
    // reference, keeps it alive.
    b->Release();
    // The count must go 1, 2, 1. If the setter released the old delegate before retaining the new
    // one, it would go to 0 and free the object about to be stored.
    owner->SetDelegate(b);
    EXPECT_FALSE(Contains(Log(), "dealloc:b"));
    EXPECT_EQ(b->GetRetainCount(), 1);
    owner->Release();
    EXPECT_TRUE(Contains(Log(), "dealloc:b"));

    // RetainObject: the same rule for object variables.
    TProbe* held = nullptr;
    // The variable starts as nil, so there is nothing to release. The count of a rises to 2 and
    // falls to 1 when the test lets go, which leaves held as the only owner.
    TObjectUnit::RetainObject(held, a);
    a->Release();
    TObjectUnit::RetainObject(held, held);
    EXPECT_FALSE(Contains(Log(), "dealloc:a"));
    EXPECT_EQ(held->GetRetainCount(), 1);
    // Storing nil is a way to let go: held had the last reference, so a is deallocated here. The
    // cast gives the template a type that a bare nullptr wouldn't provide.
    TObjectUnit::RetainObject(held, static_cast<TProbe*>(nullptr));
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(Contains(Log(), "dealloc:a"));
    TObjectUnit::ReleaseObject(held);   // nil: nothing

    TProbe* assigned = TProbe::Make("assigned");
    // Takes over the reference passed in without adding one. The object fresh from Make has a
    // count of 1, so the single ReleaseObject below is enough to free it; with RetainObject it
    // would leak.
    TObjectUnit::AssignObject(assigned, TProbe::Make("replacement"));
    EXPECT_TRUE(Contains(Log(), "dealloc:assigned"));
    TObjectUnit::ReleaseObject(assigned);
    // ReleaseObject also sets the variable to nil, so a second call on it finds nothing to
    // release.
    EXPECT_EQ(assigned, nullptr);
    EXPECT_TRUE(Contains(Log(), "dealloc:replacement"));
}

TEST(TObjectUnitTest, CopyGivesAFreshObjectOfTheSameClass)
{
    TProbe* source = TProbe::Make("source", 9);
    TProbe* delegate = TProbe::Make("delegate");
    source->SetDelegate(delegate);
    source->SetIntegerProperty("p", 1);
    source->RegisterMethod<&TProbe::Retain>("Retain");
    int context = 0;

    auto* copy = static_cast<TProbe*>(source->Copy(&context));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(&copy->ClassRef(), &TProbe::Class());
    EXPECT_EQ(copy->GetRetainCount(), 1);
    EXPECT_TRUE(copy->DidInitializeFromCopying());
    EXPECT_FALSE(source->DidInitializeFromCopying());
    // The pointer given to Copy is kept as it is and not copied, so the context must live as long
    // as the new object may look at it.
    EXPECT_EQ(copy->GetCopyParameters(), &context);
    // Properties, delegate and registered methods stay behind with the source. What does come
    // across are the fields that the class copies itself, here the tag and the number.
    EXPECT_EQ(copy->GetObjectProperties(), nullptr);
    EXPECT_EQ(copy->ObjectDelegate(), nullptr);
    EXPECT_FALSE(copy->IsMethodRegistered("Retain"));
    EXPECT_EQ(copy->tag, "source-copy");
    EXPECT_EQ(copy->numberSeenByInitialize, 9);   // Initialize runs after the copy

    // CopyOfClass and Transform: the given class, no flags.
    TObject* plain = source->CopyOfClass(TObject::Class());
    EXPECT_EQ(&plain->ClassRef(), &TObject::Class());
    EXPECT_FALSE(plain->DidInitializeFromCopying());
    // Transform returns an object that is already autoreleased. The test must not release it, and
    // the drain at the end disposes of it.
    TObject* transformed = TObjectUnit::Transform(source, TProbe::Class());
    EXPECT_TRUE(transformed->IsAutoreleasing());
    EXPECT_EQ(static_cast<TProbe*>(transformed)->number, 9);

    plain->Release();
    copy->Release();
    source->Release();
    delegate->Release();
    ASSERT_TRUE(Drain());
}

TEST(TObjectUnitTest, ClassRegistry)
{
    // Lookups by name need the classes registered first. TGreeter isn't among those registered
    // here, which the Membership test relies on.
    RegisterTestClasses();
    EXPECT_TRUE(TObjectUnit::ClassRegistered("TObject"));
    EXPECT_EQ(TObjectUnit::FindClass("TProbe"), &TProbe::Class());
    EXPECT_EQ(TObjectUnit::FindClass(CFUtilities::CFSTR("TProbe")), &TProbe::Class());

    // The first registration of a name stays.
    TObjectUnit::RegisterClass("Shared", TProbe::Class());
    TObjectUnit::RegisterClass("Shared", TObject::Class());
    EXPECT_EQ(TObjectUnit::FindClass("Shared"), &TProbe::Class());

    struct Case {
        const char* name;
        const char* expected;
    };
    // An empty name gets no special treatment: it is one more unknown name, which explains the two
    // spaces in the message. The second case shows that class names are case-sensitive.
    const Case cases[] = {
        {"", "Warning: The class  is not registered.\n"},
        {"tprobe", "Warning: The class tprobe is not registered.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = CaptureStdout([&] { EXPECT_EQ(TObjectUnit::FindClass(c.name), nullptr); });
        EXPECT_EQ(out, c.expected);
    }

    // One failed AllocateClass warns twice, and the expected text pins that down. A change to the
    // way it looks up the class will show here.
    const std::string twice = CaptureStdout([] { EXPECT_EQ(TObjectUnit::AllocateClass("TMissing"), nullptr); });
    EXPECT_EQ(twice,
              "Warning: The class TMissing is not registered.\nWarning: The class TMissing is not registered.\n");

    TObject* allocated = TObjectUnit::AllocateClass("TProbe");
    ASSERT_NE(allocated, nullptr);
    // AllocateClass stops short of initialization, as Allocate does, so the caller has to request
    // it before using the object.
    EXPECT_FALSE(allocated->IsInitialized());
    allocated->Release();

    TObjectUnit::RegisterClass(TParameterized::Class());
    ParameterArray params(2);
    params[0].string = "first";
    params[1].string = "second";
    auto* parameterized = static_cast<TParameterized*>(TObjectUnit::AllocateClass("TParameterized", params));
    ASSERT_NE(parameterized, nullptr);
    // The parameters have been handed over although Initialize hasn't run. InitializeParameter
    // must therefore not rely on anything that Initialize sets up.
    EXPECT_FALSE(parameterized->IsInitialized());
    EXPECT_EQ(parameterized->received, (std::vector<std::pair<SInt32, std::string>>{{1, "first"}, {2, "second"}}));
    parameterized->Release();
}

TEST(TObjectUnitTest, Membership)
{
    RegisterTestClasses();
    TGreeter* greeter = TGreeter::Create();
    TObject* plain = TObject::Create();
    // Membership covers the object's own class and its ancestors. It doesn't work downwards, so a
    // plain TObject isn't a TProbe.
    EXPECT_TRUE(greeter->IsMember(TProbe::Class()));
    EXPECT_TRUE(greeter->IsMember(TObject::Class()));
    EXPECT_FALSE(plain->IsMember(TProbe::Class()));
    EXPECT_TRUE(greeter->IsMember("TProbe"));
    // Given an object, the question is about that object's class: greeter belongs to TObject, the
    // class of plain, but not the other way round.
    EXPECT_TRUE(greeter->IsMember(plain));
    EXPECT_FALSE(plain->IsMember(greeter));
    EXPECT_TRUE(TObjectUnit::MemberOfClass(greeter, TGreeter::Class()));
    // A nil object belongs to no class and answers false, so callers needn't check for nil first.
    EXPECT_FALSE(TObjectUnit::MemberOfClass(nullptr, TObject::Class()));
    EXPECT_FALSE(TObjectUnit::MemberOfClass(nullptr, "TObject"));

    // The same question by class reference was answered with true above. By name it fails because
    // TGreeter isn't registered, so a false from the name form can also mean an unknown class.
    const std::string out = CaptureStdout([&] { EXPECT_FALSE(greeter->IsMember("TGreeter")); });
    EXPECT_EQ(out, "Warning: The class TGreeter is not registered.\n");
    greeter->Release();
    plain->Release();
}

TEST(TObjectUnitTest, DescriptionsAndMemoryNotes)
{
    TProbe* probe = TProbe::Create();
    // Passing true leaves out the retain count, while the default adds it, as in "#1" for a new
    // object.
    EXPECT_THAT(probe->GetDebugString(true).str(), MatchesRegex("TProbe \\([0-9A-F]{8,}\\)"));
    EXPECT_THAT(probe->GetDebugString().str(), MatchesRegex("TProbe \\([0-9A-F]{8,}\\) #1"));
    CFStringRef description = probe->CopyDescription();
    EXPECT_EQ(CFStringToShortString(description), probe->GetDebugString(false));
    // The description comes from a Copy function, so the caller owns it and has to release it.
    CFRelease(description);
    EXPECT_EQ(TObjectUnit::InstanceVarName(TObject::Class(), "field"), ShortString("TObject.field"));
    // The prefix "TObject." has 8 characters and the field name 255, together 263. The result is
    // cut to 255, the most a ShortString can hold.
    EXPECT_EQ(TObjectUnit::InstanceVarName(TObject::Class(), ShortString(std::string(255, 'x'))).length(), 255u);

    // The switch can only be flipped, not set, so the test has to know that it starts out off. If
    // it were on, the next line would silence the notes instead.
    ASSERT_FALSE(TObjectUnit::MemoryNotesEnabled());
    TObjectUnit::ToggleMemoryNotes();
    const std::string notes = CaptureStdout([&] {
        probe->Retain();
        probe->Release();
    });
    dTDictionary* excluded = nullptr;
    const std::string quiet = CaptureStdout([&] {
        excluded = dTDictionary::Create();
        excluded->Retain();
        excluded->Release();
        // The count goes 1, 2, 1, 0, so the excluded object passes through its whole life,
        // deallocation included, without a note.
        excluded->Release();
    });
    const std::string lifetime = CaptureStdout([] { TObject::Create()->Release(); });
    // Flipped back before the checks, so that the release at the end of this test and the objects
    // of later tests print nothing.
    TObjectUnit::ToggleMemoryNotes();

    EXPECT_THAT(notes, MatchesRegex("\\* retain TProbe \\([0-9A-F]{8,}\\)\n\\* release TProbe \\([0-9A-F]{8,}\\)\n"));
    EXPECT_EQ(quiet, "");
    // The notes follow the order of events: release is written before deallocate, and by then the
    // count shown is #0.
    EXPECT_THAT(lifetime,
                MatchesRegex("\\* alloc TObject \\([0-9A-F]+\\)\n\\* init TObject \\([0-9A-F]+\\)\n"
                             "\\* release TObject \\([0-9A-F]+\\)\n"
                             "\\* deallocate TObject \\([0-9A-F]+\\) #0\n"));
    probe->Release();
}

TEST(TObjectUnitTest, AbstractClassesAnswerNil)
{
    const std::string out = CaptureStdout([] {
        // Both ways to create an object are tried, the static one and the one through the class
        // object. Each has to warn once, which makes the two lines expected below.
        EXPECT_EQ(TAbstractShape::Create(), nullptr);
        EXPECT_EQ(TAbstractShape::Class().Create(), nullptr);
    });
    EXPECT_EQ(out,
              "Warning: The class TAbstractShape is abstract and can not be allocated.\n"
              "Warning: The class TAbstractShape is abstract and can not be allocated.\n");
}

TEST(TObjectUnitTest, CFTypeOwnsItsObject)
{
    CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
    // The second reference keeps the string alive after the wrapper is gone, so that its count can
    // still be checked.
    CFRetain(text);
    TCFType* wrapper = TCFType::Create(static_cast<CFTypeRef>(text));
    EXPECT_EQ(wrapper->GetCFObject(), text);
    EXPECT_EQ(CFGetRetainCount(text), 2);   // taken over, not retained
    wrapper->Release();
    // The wrapper released the one reference it had taken over, which brings the count from 2 to
    // 1. The remaining one belongs to the test.
    EXPECT_EQ(CFGetRetainCount(text), 1);
    CFRelease(text);
}
