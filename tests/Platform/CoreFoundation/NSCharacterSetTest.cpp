/*
 * Splits strings at the members of a character set and checks membership directly, including
 * characters that take two UTF-16 units.
 */
#include "Platform/CoreFoundation/NSCharacterSet.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns the pieces as UTF-8 so that they compare with plain literals.
std::vector<std::string> Split(const char* text, NSCharacterSet* set)
{
    std::vector<std::string> pieces;
    for (id piece : *NSString::stringWithUTF8String(text)->componentsSeparatedByCharactersInSet(set))
        pieces.push_back(static_cast<NSString*>(piece)->UTF8String());
    return pieces;
}

}   // namespace

TEST(NSCharacterSetTest, SplitsAtEveryMember)
{
    NSCharacterSet* newlines = NSCharacterSet::newlineCharacterSet();
    // CR and LF are separate members, so "\r\n" leaves an empty piece between them.
    EXPECT_EQ(Split("a\nb\r\nc", newlines), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(Split("line\n", newlines), (std::vector<std::string>{"line", ""}));
    EXPECT_EQ(Split("", newlines), (std::vector<std::string>{""}));
    // The separators are U+2028 and U+0085, newlines outside ASCII.
    EXPECT_EQ(Split("x\xE2\x80\xA8y\xC2\x85z", newlines), (std::vector<std::string>{"x", "y", "z"}));

    // A member outside the BMP is one character: its surrogates are never split apart.
    NSCharacterSet* smiley = NSCharacterSet::characterSetWithCharactersInString("\xF0\x9F\x98\x80,"_ns);
    EXPECT_EQ(Split("a\xF0\x9F\x98\x80"
                    "b,c",
                    smiley),
              (std::vector<std::string>{"a", "b", "c"}));
    // U+1F601 and the member U+1F600 both begin with the surrogate 0xD83D, so matching single
    // units would split here.
    EXPECT_EQ(Split("\xF0\x9F\x98\x81", smiley), (std::vector<std::string>{"\xF0\x9F\x98\x81"}))
        << "a character sharing the high surrogate is no member";
    EXPECT_TRUE(smiley->longCharacterIsMember(0x1F600));
    EXPECT_FALSE(smiley->characterIsMember(0xD83D));
    EXPECT_FALSE(NSCharacterSet::characterSetWithCharactersInString(nullptr)->characterIsMember(u'a'));
    // The null set raises although the text is empty.
    EXPECT_THROW(""_ns->componentsSeparatedByCharactersInSet(nullptr), NSException);
}
