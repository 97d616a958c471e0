// NSCharacterSet: an immutable set of Unicode code points, and the string
// split at the members of a set.
//
// Covered: a set of the characters of a string, and the newline set (U+000A
// to U+000D, U+0085, U+2028, U+2029, as the platform defines it). Membership
// is by code point, so a character outside the BMP is one member, never two
// surrogate halves.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <vector>

class NSCharacterSet : public NSObject {
    NS_DECLARE_CLASS(NSCharacterSet, NSObject)
public:
    // Autoreleased. A nil string gives the empty set.
    static NSCharacterSet* characterSetWithCharactersInString(const NSString* characters);
    // The shared set, immortal.
    static NSCharacterSet* newlineCharacterSet();

    BOOL characterIsMember(UniChar character) const { return longCharacterIsMember(character); }
    BOOL longCharacterIsMember(UInt32 character) const;

protected:
    ~NSCharacterSet() override;

private:
    explicit NSCharacterSet(std::vector<UInt32> members);
    std::vector<UInt32> m_members;   // sorted, unique
};

using CFCharacterSetRef = const NSCharacterSet*;
