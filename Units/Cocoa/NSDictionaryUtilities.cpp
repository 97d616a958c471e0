/*
 * Tests for a key by looking up its value, with nil arguments answered first.
 */
#include "Units/Cocoa/NSDictionaryUtilities.h"

namespace NSDictionaryUtilities {

bool containsKey(const NSDictionary* self, const NSObject* key)
{
    return self && key && self->objectForKey(key) != nullptr;
}

}   // namespace NSDictionaryUtilities
