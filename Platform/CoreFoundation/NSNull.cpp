#include "Platform/CoreFoundation/NSNull.h"

#include "Platform/CoreFoundation/NSString.h"

NS_DEFINE_CLASS(NSNull, NSObject)

namespace {

// Constant-initialized so kCFNull is usable from any static initializer, and
// never destroyed (a union member's destructor is not run at exit).
union NullStorage {
    NSNull value;
    constexpr NullStorage() : value() {}
    ~NullStorage() {}
};

constinit NullStorage g_null;

[[maybe_unused]] const bool kNullImmortal = [] {
    g_null.value.makeImmortal();
    return true;
}();

}   // namespace

constinit const CFNullRef kCFNull = &g_null.value;

NSNull* NSNull::null()
{
    return &g_null.value;
}

NSString* NSNull::copyDescription() const
{
    return NSRetain(NSString::stringWithUTF8String("<null>"));
}

CFTypeID NSNull::cfTypeID() const
{
    return kCFTypeIDNull;
}

void NSNull::dealloc() {}

CFTypeID CFNullGetTypeID()
{
    return kCFTypeIDNull;
}
