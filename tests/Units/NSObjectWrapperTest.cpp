/*
 * Checks the Cocoa object that carries a TObject through collections, notifications and coders.
 * Retain counts on a probe show who holds it: each non-empty wrapper adds one retain and gives it
 * back when destroyed. The coding test writes a wrapper, reads it back, then feeds in numbers that
 * must not lead to an object. Pool scopes matter throughout, since an autoreleased wrapper keeps
 * its retain until its pool ends.
 */
#include "Units/NSObjectWrapper.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSNotification.h"
#include "Units/TArrayUnit.h"

#include <gtest/gtest.h>

// The count runs 1 from Make, 2 with the first wrapper, 3 with the one from GetCocoaObject and 4
// with the copy. The pool's end takes two away, and releasing the array takes the copy's.
TEST(NSObjectWrapperTest, WrappersHoldOneRetainThroughPoolsAndCopies)
{
    TProbe* probe = TProbe::Make("wrapped");
    ASSERT_EQ(probe->GetRetainCount(), 1);
    NSMutableArray* kept = new NSMutableArray;
    {
        NSAutoreleaseScope pool;
        NSObjectWrapper* wrapper = NSObjectWrapper::wrapperWithObject(probe);
        EXPECT_EQ(probe->GetRetainCount(), 2);
        EXPECT_EQ(wrapper->wrappedObject(), probe);
        NSObjectWrapper* cocoa = probe->GetCocoaObject();
        EXPECT_NE(cocoa, wrapper);
        EXPECT_EQ(probe->GetRetainCount(), 3);

        auto* copy = static_cast<NSObjectWrapper*>(wrapper->copyWithZone(nullptr));
        EXPECT_NE(copy, wrapper);
        EXPECT_EQ(copy->wrappedObject(), probe);
        EXPECT_EQ(probe->GetRetainCount(), 4);
        kept->addObject(copy);   // a collection keeps its wrapper past the pool
        // copyWithZone hands over an owned object. The array has its own retain by now, so giving
        // this one up leaves the wrapper alive.
        copy->release();
    }
    EXPECT_EQ(probe->GetRetainCount(), 2);
    kept->release();
    EXPECT_EQ(probe->GetRetainCount(), 1);
    probe->Release();
}

TEST(NSObjectWrapperTest, MembershipOfTheWrappedObject)
{
    TProbe* probe = TProbe::Make("member");
    NSObjectWrapper* wrapper = NSObjectWrapper::wrapperWithObject(probe);
    NSObjectWrapper* empty = NSObjectWrapper::wrapperWithObject(nullptr);
    // Ancestors count as well: a TProbe answers true for TObject, unlike Cocoa's isMemberOfClass,
    // which wants the exact class.
    EXPECT_TRUE(wrapper->isWrappedObjectMember(TObject::Class()));
    EXPECT_TRUE(wrapper->isWrappedObjectMember(TProbe::Class()));
    EXPECT_FALSE(wrapper->isWrappedObjectMember(TArray::Class()));
    // With nothing wrapped the answer is false even for the root class.
    EXPECT_FALSE(empty->isWrappedObjectMember(TObject::Class()));
    EXPECT_EQ(empty->wrappedObject(), nullptr);
    probe->Release();
}

TEST(NSObjectWrapperTest, NotificationUserInformation)
{
    TProbe* probe = TProbe::Make("notified");
    NSDictionary* info = NSObjectWrapperNotification::wrappedUserObject(probe, "instance");
    ASSERT_EQ(info->count(), 1u);
    NSNotification* note = NSNotification::notificationWithName("changed"_ns, nullptr, info);
    EXPECT_EQ(NSObjectWrapperNotification::wrappedObjectForKey(note, "instance"), probe);
    EXPECT_EQ(NSObjectWrapperNotification::wrappedObjectForKey(note, "other"), nullptr);
    // A notification without user info gives null, just as a missing key does.
    EXPECT_EQ(NSObjectWrapperNotification::wrappedObjectForKey(NSNotification::notificationWithName("bare"_ns, nullptr),
                                                               "instance"),
              nullptr);
    // Something else under the key is no wrapper.
    NSNotification* foreign = NSNotification::notificationWithName(
        "changed"_ns, nullptr, NSDictionary::dictionaryWithObject("text"_ns, "instance"_ns));
    EXPECT_EQ(NSObjectWrapperNotification::wrappedObjectForKey(foreign, "instance"), nullptr);
    probe->Release();
}

TEST(NSObjectWrapperTest, CodedFormNamesOnlyLiveObjectsOfThisProcess)
{
    TProbe* probe = TProbe::Make("coded");
    NSKeyedArchiver* archiver = new NSKeyedArchiver;
    {
        // The pool ends the encoding wrapper here. Without it, its retain could still be counted
        // where 2 is expected below: one from Make, one from the decoded wrapper.
        NSAutoreleaseScope pool;
        NSObjectWrapper::wrapperWithObject(probe)->encodeWithCoder(archiver);
    }

    NSKeyedUnarchiver* reader = new NSKeyedUnarchiver(archiver->encodedValues());
    NSObjectWrapper* decoded = new NSObjectWrapper(reader);
    EXPECT_EQ(decoded->wrappedObject(), probe);
    EXPECT_EQ(probe->GetRetainCount(), 2);
    decoded->release();
    reader->release();

    // The object's own address, or another process's handle, names nothing.
    const UInt64 handle = probe->GetObjectHandle();
    // Asking again gives the same handle, so a handle written earlier still finds its object.
    EXPECT_EQ(probe->GetObjectHandle(), handle);
    EXPECT_EQ(TObjectUnit::FindObjectByHandle(handle), probe);
    // Zero, the full address, its low 32 bits, the real handle with bit 40 flipped, and the number
    // right after the handle.
    const int64_t strangers[] = {0, static_cast<int64_t>(reinterpret_cast<intptr_t>(probe)),
                                 static_cast<int64_t>(static_cast<UInt32>(reinterpret_cast<intptr_t>(probe))),
                                 static_cast<int64_t>(handle ^ (UInt64{1} << 40)), static_cast<int64_t>(handle + 1)};
    for (int64_t value : strangers) {
        SCOPED_TRACE(value);
        NSKeyedArchiver* made = new NSKeyedArchiver;
        // Written under the same key the wrapper reads, so decoding does find a number and has to
        // reject it by its value.
        made->encodeInt64(value, "wrappedObject"_ns);
        NSObjectWrapper* wrapper = new NSObjectWrapper(made);
        EXPECT_EQ(wrapper->wrappedObject(), nullptr);
        wrapper->release();
        made->release();
    }

    // Once the object is gone its handle stays dead, also for objects made later.
    ASSERT_EQ(probe->GetRetainCount(), 1);
    probe->Release();
    TProbe* later = TProbe::Make("later");
    EXPECT_NE(later->GetObjectHandle(), handle);
    // The archiver still holds the handle written at the start, whose object has since been
    // destroyed.
    NSObjectWrapper* stale = new NSObjectWrapper(archiver);
    EXPECT_EQ(stale->wrappedObject(), nullptr);
    EXPECT_EQ(TObjectUnit::FindObjectByHandle(handle), nullptr);
    stale->release();
    archiver->release();
    later->Release();
}
