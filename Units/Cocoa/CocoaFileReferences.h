// CocoaUtilities: file references (FSRef) and paths. Every routine answers
// nil, false or the zero reference on any failure.
#pragma once

#include "Units/Cocoa/CocoaUtilities.h"

#include "Platform/Carbon/Files.h"

namespace CocoaUtilities {

// +1 POSIX path of the item the reference names; nil when it names nothing.
CFStringRef FSCopyPath(const FSRef& ref);
// +1 name of the item (its UTF-16 characters); nil when it names nothing.
CFStringRef FSCopyName(const FSRef& ref);
// The reference of the item at the path (links resolved); the zero reference
// for a nil path or nothing at the path.
FSRef FSGetPathRef(CFStringRef path);
// The item's extension names a type that conforms to `type`; false when
// the item, its extension or the type is missing.
Boolean FSConformsToUTIdentifier(const FSRef& ref, CFStringRef type);

}   // namespace CocoaUtilities
