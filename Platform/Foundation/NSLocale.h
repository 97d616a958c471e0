// NSLocale: a locale identifier ("de_DE") and the current locale of the
// process, backed by ICU.
//
// The current locale follows the POSIX rules for dates and times: LC_ALL,
// else LC_TIME, else LANG, the first one set and not empty. "de_DE.UTF-8" and
// "sr_RS@latin" keep the language and region ("de_DE", "sr_RS"). "C",
// "POSIX", "C.UTF-8" or nothing at all give "en_US_POSIX", the platform's
// fixed English locale. Unlike the platform, which fixes the current locale at
// launch, the environment is read at each call, so a test's setenv counts.
#pragma once

#include "Platform/CoreFoundation/NSString.h"

#include <string>

class NSLocale : public NSObject {
    NS_DECLARE_CLASS(NSLocale, NSObject)
public:
    // "en_US", "de_DE", ... taken as given (no check that ICU has data for it).
    explicit NSLocale(const NSString* identifier);

    // Not owned by the caller; valid until the environment names another locale.
    static NSLocale* currentLocale();
    // Autoreleased.
    static NSLocale* localeWithLocaleIdentifier(const NSString* identifier);

    NSString* localeIdentifier() const { return m_identifier; }

    // The identifier the POSIX locale name stands for (the rule above); the
    // empty name or nil gives "en_US_POSIX".
    static std::string localeIdentifierFromPOSIXName(const char* name);

    NSString* copyDescription() const override;

protected:
    void dealloc() override;

private:
    NSString* m_identifier;
};
