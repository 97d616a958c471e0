#include "Platform/CoreFoundation/RetainedSlot.h"

#include "DyingObject.h"

#include <gtest/gtest.h>

namespace {

// Who owns what after each setter: the caller's reference and the slot's.
TEST(RetainedSlotTest, RetainedTakesItsOwnReferenceAndAdoptedTakesTheCallers)
{
    bool freedFirst = false, freedSecond = false;
    auto* first = new Dying(&freedFirst);
    auto* second = new Dying(&freedSecond);
    NSObject* slot = nullptr;

    assignRetained(slot, first);
    EXPECT_EQ(slot, first);
    EXPECT_EQ(first->retainCount(), 2u) << "the caller keeps its reference";

    assignAdopted(slot, second);   // our +1 goes to the slot
    EXPECT_EQ(slot, second);
    EXPECT_EQ(second->retainCount(), 1u);
    EXPECT_EQ(first->retainCount(), 1u) << "the slot let go of the old value";

    first->release();
    EXPECT_TRUE(freedFirst);
    releaseSlot(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(freedSecond);
    releaseSlot(slot);   // nil again: nothing to release
}

// Storing what the slot already holds, when the slot holds the last reference.
TEST(RetainedSlotTest, StoringTheHeldObjectAgainKeepsItAlive)
{
    bool freed = false;
    NSObject* slot = new Dying(&freed);
    assignRetained(slot, slot);
    EXPECT_FALSE(freed);
    EXPECT_EQ(slot->retainCount(), 1u);

    assignAdopted(slot, NSRetain(slot));   // a second +1 on the same object
    EXPECT_FALSE(freed);
    EXPECT_EQ(slot->retainCount(), 1u);

    assignRetained(slot, static_cast<NSObject*>(nullptr));
    EXPECT_TRUE(freed);
    EXPECT_EQ(slot, nullptr);
}

TEST(RetainedSlotTest, CopiedKeepsTheTextAsItWasSet)
{
    NSString* slot = nullptr;
    NSMutableString* text = NSMutableString::stringWithString("draft"_ns);
    assignCopied(slot, text);
    text->appendString(" changed"_ns);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->UTF8String(), "draft");
    EXPECT_FALSE(slot->isKindOfClass(NSMutableString::classObject()));

    assignCopied(slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    assignCopied(slot, nullptr, true);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->UTF8String(), "");
    releaseSlot(slot);
}

}   // namespace
