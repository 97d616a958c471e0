// NSDictionaryShortStringHelpers: typed lookups in a dictionary by a counted
// key (made into its constant string once per distinct text).
//
// These dictionaries come from files users install (bundle settings,
// workspaces), so a value of the wrong type is read as a missing one: 0,
// false, the empty counted string. Numbers and strings convert into each
// other for the numeric and Boolean readers, as intValue, floatValue and
// boolValue do on both. A nil dictionary has no keys.
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/ShortString.h"

namespace NSDictionaryShortStringHelpers {

// A value stands under the key (of any type; an empty string counts).
bool isSet(const NSDictionary* self, const ShortString& key);
SInt32 NSDictionaryShortStringHelpers_intForKey(const NSDictionary* self, const ShortString& key);
Float32 NSDictionaryShortStringHelpers_floatForKey(const NSDictionary* self, const ShortString& key);
bool NSDictionaryShortStringHelpers_boolForKey(const NSDictionary* self, const ShortString& key);
// The string value's shortUTF8String; empty for a missing or non-string value.
ShortString NSDictionaryShortStringHelpers_stringForKey(const NSDictionary* self, const ShortString& key);
// The value itself, not retained; nil when absent.
id NSDictionaryShortStringHelpers_objForKey(const NSDictionary* self, const ShortString& key);

}   // namespace NSDictionaryShortStringHelpers
