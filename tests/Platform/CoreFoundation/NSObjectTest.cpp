/*
 * Checks the object base class by watching when objects die and which methods they answer to. A
 * probe class writes its name into a log owned by the test as it is deallocated, so the log shows
 * both that a release reached zero and in what order. The lifetime tests read that log after
 * retains, releases and pool drains; the others send selectors through the registered method
 * tables, look classes up by name, or catch raised exceptions. The log must outlive the probes
 * that point to it, which fixes the order in which a test declares its log and its pool.
 */
#include "Platform/CoreFoundation/NSObject.h"

#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its own end, and can autorelease a companion from its dealloc.
class ObjectProbe : public NSObject {
    NS_DECLARE_CLASS(ObjectProbe, NSObject)
public:
    explicit ObjectProbe(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}

    ObjectProbe* companion = nullptr;   // autoreleased when this one goes

    NSString* name() const { return NSString::stringWithUTF8String(m_name.c_str()); }
    NSString* greet(NSString* who) const { return NSString::stringWithFormat("%s greets %@", m_name.c_str(), who); }
    NSString* join(NSString* a, NSString* b) const { return NSString::stringWithFormat("%@+%@", a, b); }
    int answer() const { return 42; }

protected:
    // The name is logged and the companion handed on first, while the members can still be read;
    // the base dealloc comes last. The companion is autoreleased rather than released, so its own
    // end depends on the pool that is current at that moment.
    void dealloc() override
    {
        m_log->push_back(m_name);
        if (companion)
            companion->autorelease();
        NSObject::dealloc();
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Here name() is not virtual and merely hides the base version, so C++ dispatch through an
// ObjectProbe pointer would not reach it. The override works through the class's own method table,
// which holds just "name"; other selectors are found in the superclass.
class ObjectProbeChild : public ObjectProbe {
    NS_DECLARE_CLASS(ObjectProbeChild, ObjectProbe)
public:
    using ObjectProbe::ObjectProbe;
    NSString* name() const { return NSString::stringWithUTF8String("child"); }
};

// Each entry ties a selector string to a member function, and the colons in the string match its
// arguments: none for "name", one for "greet:", two for "join:with:".
NS_DEFINE_CLASS(ObjectProbe, NSObject, NS_METHOD(ObjectProbe, "name", name), NS_METHOD(ObjectProbe, "greet:", greet),
                NS_METHOD(ObjectProbe, "join:with:", join), NS_METHOD(ObjectProbe, "answer", answer))

NS_DEFINE_CLASS(ObjectProbeChild, ObjectProbe, NS_METHOD(ObjectProbeChild, "name", name))

}   // namespace

TEST(NSObjectTest, RetainAndReleaseCountAndFreeAtZero)
{
    std::vector<std::string> log;
    auto* object = new ObjectProbe(&log, "a");
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_EQ(object->retain(), object);
    EXPECT_EQ(object->retainCount(), 2u);
    object->release();
    EXPECT_TRUE(log.empty());
    // The count goes from 2 to 1 to 0, and this second release ends the object. From here on only
    // the log may be read, not the pointer.
    object->release();
    EXPECT_EQ(log, std::vector<std::string>{"a"});
}

TEST(NSObjectTest, ImmortalObjectsIgnoreRetainAndRelease)
{
    // Static like the object, so that the pointer the probe keeps to its log stays valid after the
    // test body returns.
    static std::vector<std::string> log;
    static ObjectProbe* object = new ObjectProbe(&log, "immortal");   // reachable for good, as constants are
    object->makeImmortal();
    EXPECT_TRUE(object->isImmortal());
    // The count would start at 1, so an ordinary object would be gone after the first of these
    // five releases and the rest would touch freed memory.
    for (int i = 0; i < 5; ++i)
        object->release();
    object->retain();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(object->retainCount(), NSUInteger(UINT_MAX));
}

TEST(NSObjectTest, AutoreleaseReleasesWhenThePoolDrains)
{
    std::vector<std::string> log;
    auto* pool = new NSAutoreleasePool;
    auto* object = new ObjectProbe(&log, "pooled");
    // Raises the count to 2 to pay for the two autoreleases below. The pool then holds the same
    // object twice, and the single log entry shows that it was deallocated once.
    object->retain();
    object->autorelease();
    object->autorelease();   // two autoreleases, two releases
    pool->drain();
    EXPECT_EQ(log, std::vector<std::string>{"pooled"});
}

TEST(NSObjectTest, ObjectsAutoreleasedWhileAPoolDrainsGoWithIt)
{
    std::vector<std::string> log;
    auto* pool = new NSAutoreleasePool;
    auto* first = new ObjectProbe(&log, "first");
    auto* second = new ObjectProbe(&log, "second");
    auto* third = new ObjectProbe(&log, "third");
    first->companion = second;   // first's dealloc autoreleases second, whose dealloc autoreleases third
    second->companion = third;
    first->autorelease();
    // Taken while the pool is open, so the drain must leave exactly one less, even though objects
    // were added to the pool during it.
    size_t depth = NSAutoreleasePool::depth();
    pool->drain();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(NSAutoreleasePool::depth(), depth - 1);
}

TEST(NSObjectTest, DrainingAnOuterPoolDrainsThePoolsAboveIt)
{
    std::vector<std::string> log;
    // Measured before either pool opens, so the checks hold whatever pools the surrounding test
    // program already has.
    size_t depth = NSAutoreleasePool::depth();
    auto* outer = new NSAutoreleasePool;
    (new ObjectProbe(&log, "outer"))->autorelease();
    auto* inner = new NSAutoreleasePool;
    (new ObjectProbe(&log, "inner"))->autorelease();
    EXPECT_EQ(NSAutoreleasePool::depth(), depth + 2);
    outer->drain();   // inner is still open: it goes first
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(NSAutoreleasePool::depth(), depth);
    (void)inner;   // drained and freed by the outer drain
}

TEST(NSObjectTest, EmptyPoolKeepsThePoolOpen)
{
    std::vector<std::string> log;
    auto* pool = new NSAutoreleasePool;
    // This depth includes the new pool, so an unchanged value after emptyPool means that the pool
    // is still on the stack and can take "two".
    size_t depth = NSAutoreleasePool::depth();
    (new ObjectProbe(&log, "one"))->autorelease();
    pool->emptyPool();
    EXPECT_EQ(log, std::vector<std::string>{"one"});
    EXPECT_EQ(NSAutoreleasePool::depth(), depth);
    (new ObjectProbe(&log, "two"))->autorelease();
    pool->drain();
    EXPECT_EQ(log, (std::vector<std::string>{"one", "two"}));
}

TEST(NSObjectTest, PerformSelectorCallsRegisteredMethods)
{
    std::vector<std::string> log;
    // Locals are destroyed in reverse order, so the scope has to be declared after the log that
    // its probes write to.
    NSAutoreleaseScope pool;   // drained before the log goes
    auto* object = NSAutorelease(new ObjectProbe(&log, "t"));
    SEL name = sel_registerName("name");
    EXPECT_EQ(name, sel_registerName("name"));   // interned
    EXPECT_STREQ(sel_getName(name), "name");

    ASSERT_TRUE(object->respondsToSelector(name));
    EXPECT_STREQ(static_cast<NSString*>(object->performSelector(name))->UTF8String(), "t");
    EXPECT_STREQ(static_cast<NSString*>(object->performSelector(sel_registerName("greet:"), "you"_ns))->UTF8String(),
                 "t greets you");
    EXPECT_STREQ(
        static_cast<NSString*>(object->performSelector(sel_registerName("join:with:"), "a"_ns, "b"_ns))->UTF8String(),
        "a+b");
    // An int result travels back in the pointer-sized return value, so it is read by converting
    // the pointer to an integer and must not be dereferenced.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object->performSelector(sel_registerName("answer"))), 42);
}

TEST(NSObjectTest, UnknownSelectorRaisesInvalidArgument)
{
    std::vector<std::string> log;
    NSAutoreleaseScope pool;   // drained before the log goes
    auto* object = NSAutorelease(new ObjectProbe(&log, "t"));
    SEL missing = sel_registerName("noSuchMethod:");
    EXPECT_FALSE(object->respondsToSelector(missing));
    EXPECT_FALSE(object->respondsToSelector(nullptr));
    try {
        object->performSelector(missing, nullptr);
        // FAIL returns from the test instead of throwing, so the handler below cannot mistake it
        // for the expected exception.
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSInvalidArgumentException);
        EXPECT_NE(e.reason().find("noSuchMethod:"), std::string::npos);
    }
}

TEST(NSObjectTest, SubclassesInheritAndOverrideMethods)
{
    std::vector<std::string> log;
    NSAutoreleaseScope pool;   // drained before the log goes
    auto* child = NSAutorelease(new ObjectProbeChild(&log, "c"));
    EXPECT_STREQ(static_cast<NSString*>(child->performSelector(sel_registerName("name")))->UTF8String(), "child");
    EXPECT_TRUE(child->respondsToSelector(sel_registerName("greet:")));
    // The lookup climbs from the given class towards the root: "answer" is missing in
    // ObjectProbeChild but found in ObjectProbe. Starting at NSObject it is not found, since
    // subclasses are not searched.
    EXPECT_TRUE(NSObject::instancesRespondToSelector(ObjectProbeChild::classObject(), sel_registerName("answer")));
    EXPECT_FALSE(NSObject::instancesRespondToSelector(NSObject::classObject(), sel_registerName("answer")));

    EXPECT_TRUE(child->isKindOfClass(ObjectProbe::classObject()));
    EXPECT_TRUE(child->isKindOfClass(NSObject::classObject()));
    EXPECT_TRUE(child->isMemberOfClass(ObjectProbeChild::classObject()));
    EXPECT_FALSE(child->isMemberOfClass(ObjectProbe::classObject()));
    EXPECT_FALSE(child->isKindOfClass(NSString::classObject()));
    EXPECT_FALSE(child->isKindOfClass(nullptr));
    EXPECT_EQ(child->getClass()->superclass(), ObjectProbe::classObject());
}

TEST(NSObjectTest, ClassesAreFoundByName)
{
    EXPECT_EQ(NSClassFromString("ObjectProbe"_ns), ObjectProbe::classObject());
    EXPECT_EQ(NSClassFromString("NSMutableString"_ns), NSMutableString::classObject());
    EXPECT_EQ(NSClassFromString("NoSuchClass"_ns), nullptr);
    EXPECT_EQ(NSClassFromString(nullptr), nullptr);
    EXPECT_TRUE(NSStringFromClass(ObjectProbeChild::classObject())->isEqualToString("ObjectProbeChild"_ns));
    EXPECT_TRUE(NSStringFromSelector(sel_registerName("join:with:"))->isEqualToString("join:with:"_ns));
    EXPECT_EQ(NSSelectorFromString("join:with:"_ns), sel_registerName("join:with:"));
}

TEST(NSObjectTest, DefaultIdentityAndDescription)
{
    std::vector<std::string> log;
    NSAutoreleaseScope pool;   // drained before the log goes
    auto* a = NSAutorelease(new ObjectProbe(&log, "a"));
    auto* b = NSAutorelease(new ObjectProbe(&log, "b"));
    EXPECT_TRUE(a->isEqual(a));
    EXPECT_FALSE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(nullptr));
    // Only the prefix is compared, because the address after it changes from run to run.
    EXPECT_TRUE(a->description()->hasPrefix("<ObjectProbe: 0x"_ns));
}

TEST(NSObjectTest, ExceptionRaiseCarriesNameAndFormattedReason)
{
    try {
        NSException::raise(NSRangeException, "index %d beyond %s", 7, "end");
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSRangeException);
        EXPECT_EQ(e.reason(), "index 7 beyond end");
        EXPECT_STREQ(e.what(), "index 7 beyond end");
    }
    NSException exception(NSGenericException, "plain");
    EXPECT_THROW(exception.raise(), NSException);
}
