// TUserNotificationUnit: system alerts and yes/no questions through the
// CoreFoundation user-notification service.
//
// Every constructor builds the alert's description, posts it at once and
// answers the alert autoreleased. A caller that wants the answer asks for it
// right away (GetResponse, GetQuestionResponse), which blocks until the user
// clicks; one that does not simply drops it, and the alert stays up until
// dismissed (posted alerts never time out and are never withdrawn).
//
// Texts given as counted strings are keys of the main bundle's default string
// table; a key without an entry shows its own text. Parameters replace the
// markers ^1, ^2, ... of the looked-up text (a nil parameter shows as "nil").
// Texts given as CFStrings, and every button title, are shown as given; nil
// ones are left out. Where no button title is set, the platform shows its own
// single default button. The icon is the main bundle's "app.icns" when there
// is one, else the platform's icon for the alert level.
//
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Units/TDictionaryUnit.h"
#include "Units/TObjectUnit.h"

#include <initializer_list>

// The texts that replace ^1, ^2, ... in order; entries may be nil.
using TUserNotificationParameters = std::initializer_list<CFStringRef>;

class TUserNotification : public TObject {
    T_CLASS(TUserNotification, TObject)
public:
    // Alert levels (the low two bits of the level word): 0 stop, 1 note,
    // 2 caution, 3 plain. The level word goes to the platform unchanged.

    // --- Questions: level 2, "Yes" and "No" unless titles are given.
    static TUserNotification* CreateWithQuestion(const ShortString& headerKey, const ShortString& messageKey);
    // key + "Header" and key + "Message".
    static TUserNotification* CreateWithQuestion(const ShortString& key, TUserNotificationParameters parameters);
    static TUserNotification* CreateWithQuestion(const ShortString& headerKey, const ShortString& messageKey,
                                                 TUserNotificationParameters parameters);
    static TUserNotification* CreateWithQuestion(CFStringRef header, CFStringRef message, CFStringRef defaultTitle,
                                                 CFStringRef alternateTitle);
    static TUserNotification* CreateWithQuestion(CFStringRef header, CFStringRef message);

    // --- Localised alerts.
    // A header and no message at all.
    static TUserNotification* CreateWithLocalized(UInt32 level, const ShortString& headerKey);
    // An empty key sets nothing.
    static TUserNotification* CreateWithLocalized(UInt32 level, const ShortString& headerKey,
                                                  const ShortString& messageKey);
    static TUserNotification* CreateWithLocalized(UInt32 level, const ShortString& headerKey,
                                                  const ShortString& messageKey,
                                                  TUserNotificationParameters parameters);
    static TUserNotification* CreateWithLocalized(UInt32 level, const ShortString& headerKey,
                                                  const ShortString& messageKey, CFStringRef defaultTitle,
                                                  CFStringRef alternateTitle, TUserNotificationParameters parameters);
    static TUserNotification* CreateWithLocalized(UInt32 level, const ShortString& headerKey,
                                                  const ShortString& messageKey, CFStringRef defaultTitle,
                                                  CFStringRef alternateTitle, CFStringRef otherTitle,
                                                  TUserNotificationParameters parameters);
    // key + "Header" and key + "Message".
    static TUserNotification* CreateWithLocalized(UInt32 level, const ShortString& key, CFStringRef defaultTitle,
                                                  CFStringRef alternateTitle, TUserNotificationParameters parameters);
    static TUserNotification* CreateWithLocalized(UInt32 level, const ShortString& key, CFStringRef defaultTitle,
                                                  CFStringRef alternateTitle, CFStringRef otherTitle,
                                                  TUserNotificationParameters parameters);
    static TUserNotification* CreateWithLocalized(UInt32 level, const ShortString& key,
                                                  TUserNotificationParameters parameters);

    // --- Alerts of texts as given: Create(level, header, message), with up to
    // two button titles after them (the Construct overloads below). The
    // parameterless Create makes an alert that posts nothing.

    // Waits without limit for the answer: the response flags (0 default,
    // 1 alternate, 2 other, 3 cancelled). An alert that could not be posted,
    // or a wait that ends without an answer, reads as cancelled.
    virtual UInt32 GetResponse();
    // True exactly for the default button.
    virtual bool GetQuestionResponse();
    // The localised text of the key under the dictionary key; nothing when the
    // lookup gives nil.
    virtual void SetLocalizedString(const ShortString& key, CFStringRef dictionaryKey);
    // The same with the markers replaced.
    virtual void SetLocalizedString(const ShortString& key, CFStringRef dictionaryKey,
                                    TUserNotificationParameters parameters);
    // The URL of the main bundle's "app.icns" as the icon, when there is one.
    virtual void SetApplicationIcon();

    // Releases the notification, then the description.
    void Deallocate() override;

    // The description and the posted notification; borrowed.
    TTypeDictionary* GetDescription() const { return m_description; }
    CFUserNotificationRef GetNotification() const { return m_notification; }

protected:
    // Create(level, header, message[, default title[, alternate title]]):
    // autoreleased, unlike other classes' Create.
    void Construct(UInt32 level, CFStringRef header, CFStringRef message);
    void Construct(UInt32 level, CFStringRef header, CFStringRef message, CFStringRef defaultTitle);
    void Construct(UInt32 level, CFStringRef header, CFStringRef message, CFStringRef defaultTitle,
                   CFStringRef alternateTitle);

private:
    // Initializes, fills and posts this new alert, then autoreleases it; a
    // failure while filling frees the half-built alert and passes on.
    template <class Fill>
    void Post(UInt32 level, Fill&& fill);
    // Allocate, then Post.
    template <class Fill>
    static TUserNotification* Build(UInt32 level, Fill&& fill);
    void StoreValue(CFStringRef dictionaryKey, CFTypeRef value);
    void StoreText(CFStringRef dictionaryKey, CFStringRef text);
    void StoreButtons(CFStringRef defaultTitle, CFStringRef alternateTitle, CFStringRef otherTitle);
    void FillLocalized(const ShortString& headerKey, const ShortString& messageKey, CFStringRef defaultTitle,
                       CFStringRef alternateTitle, CFStringRef otherTitle, TUserNotificationParameters parameters);

    TTypeDictionary* m_description = nullptr;
    CFUserNotificationRef m_notification = nullptr;
};

namespace TUserNotificationUnit {

// The text with each marker ^N (N from 1 up to the number of parameters, in
// decimal) replaced by parameter N, or "nil" for a nil one, in one pass from
// the left: an inserted text is never searched again, and a marker takes all
// the digits that follow the caret, so ^10 is parameter 10, not parameter 1
// and a "0". Markers without a parameter (^0, ^01, ^N beyond the list) stay
// as they are. +1.
CFMutableStringRef CreateStringWithParameters(CFStringRef text, TUserNotificationParameters parameters);

}   // namespace TUserNotificationUnit
