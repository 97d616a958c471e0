/*
 * Holds a locale identifier and works out the current one from the environment. currentLocale
 * picks the variable, localeIdentifierFromPOSIXName cuts its value down to an identifier, and the
 * locale made from that is cached per thread.
 */
#include "Platform/Foundation/NSLocale.h"

#include <cstdlib>
#include <cstring>

NS_DEFINE_CLASS(NSLocale, NSObject)

NSLocale::NSLocale(const NSString* identifier) : m_identifier(identifier ? identifier->copy() : new NSString()) {}

void NSLocale::dealloc()
{
    NSRelease(m_identifier);
    NSObject::dealloc();
}

NSLocale* NSLocale::localeWithLocaleIdentifier(const NSString* identifier)
{
    return NSAutorelease(new NSLocale(identifier));
}

std::string NSLocale::localeIdentifierFromPOSIXName(const char* name)
{
    static const char* const kPOSIX = "en_US_POSIX";
    if (!name || !*name)
        return kPOSIX;
    // language[_territory][.codeset][@modifier]
    std::string id(name, std::strcspn(name, ".@"));
    // Tested after the cut, so "C.UTF-8" has become "C" and a name that starts with "@" is empty.
    if (id.empty() || id == "C" || id == "POSIX")
        return kPOSIX;
    return id;
}

NSLocale* NSLocale::currentLocale()
{
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    const std::string id = localeIdentifierFromPOSIXName(name);
    // Kept per thread while the environment names the same locale: formatters ask per date.
    thread_local NSLocale* current = nullptr;
    if (!current || id != current->localeIdentifier()->UTF8String()) {
        // The old locale loses the cache's reference here, so a caller that keeps it across an
        // environment change must retain it.
        NSRelease(current);
        current = new NSLocale(NSString::stringWithUTF8String(id.c_str()));
    }
    return current;
}

NSString* NSLocale::copyDescription() const
{
    return NSRetain(m_identifier);
}
