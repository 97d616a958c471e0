#include "Units/Cocoa/CocoaFileReferences.h"

#include "Units/Utilities/FSUtilities.h"

// The foundation library's file-reference routines do the same work; these
// are their names in this unit.
namespace CocoaUtilities {

CFStringRef FSCopyPath(const FSRef& ref)
{
    return FSUtilities::FSCopyPath(ref);
}

CFStringRef FSCopyName(const FSRef& ref)
{
    return FSUtilities::FSCopyName(ref);
}

FSRef FSGetPathRef(CFStringRef path)
{
    return FSUtilities::FSGetPathRef(path);
}

Boolean FSConformsToUTIdentifier(const FSRef& ref, CFStringRef type)
{
    return FSUtilities::FSConformsToUTIdentifier(ref, type);
}

}   // namespace CocoaUtilities
