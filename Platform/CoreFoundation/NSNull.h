// NSNull / kCFNull: the one object that stands for "no value" inside containers.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSNull : public NSObject {
    NS_DECLARE_CLASS(NSNull, NSObject)
public:
    constexpr NSNull() = default;

    // The immortal singleton; the same object as kCFNull.
    static NSNull* null();

    NSString* copyDescription() const override;   // "<null>"
    CFTypeID cfTypeID() const override;

protected:
    void dealloc() override;   // immortal: never freed
};

using CFNullRef = const NSNull*;

extern const CFNullRef kCFNull;

CFTypeID CFNullGetTypeID();
