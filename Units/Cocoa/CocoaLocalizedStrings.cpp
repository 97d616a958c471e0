/*
 * Looks texts up in the main bundle and fills their numbered markers from a list of arguments.
 */
#include "Units/Cocoa/CocoaLocalizedStrings.h"

#include "Platform/Foundation/NSBundle.h"
#include "Units/Utilities/CFUtilities.h"

namespace CocoaUtilities {

NSString* NSLocalizedString(const NSString* key)
{
    return NSBundle::mainBundle()->localizedStringForKey(key, NSString::string(), nullptr);
}

NSString* NSLocalizedString(const NSString* key, std::initializer_list<const NSString*> arguments)
{
    NSString* text = NSLocalizedString(key);
    // With no arguments the text found is returned as it is, markers included.
    if (!text || arguments.size() == 0)
        return text;
    return NSAutorelease(CFUtilities::CFStringCreateByReplacingMarkers(text, arguments));
}

}   // namespace CocoaUtilities
