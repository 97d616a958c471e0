/*
 * Builds system alerts, posts them and reads the user's answer. The factories and the Construct
 * overloads that take texts all end in Post, which creates the description dictionary, lets a
 * lambda fill in header, message, button titles and icon, and only then hands it to the platform.
 * The order matters because the alert is created from the dictionary as it stands at that moment.
 * Texts come either from the main bundle's string table, with optional marker replacement, or
 * straight from the caller. GetResponse then blocks on the posted notification.
 */
#include "Units/TUserNotificationUnit.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/Utilities/CFUtilities.h"

#include <QString>
#include <utility>

namespace {

// The question factories all post at this level, so a change here changes the look of every
// question.
constexpr UInt32 kQuestionLevel = kCFUserNotificationCautionAlertLevel;

// Goes into the default button's slot, which is what makes GetQuestionResponse true for "Yes".
// Button titles bypass the string table, so this text is not localised.
CFStringRef YesTitle()
{
    return "Yes"_cf;
}

CFStringRef NoTitle()
{
    return "No"_cf;
}

}   // namespace

// --- Construction ------------------------------------------------------------------

template <class Fill>
void TUserNotification::Post(UInt32 level, Fill&& fill)
{
    // Initialize is inside the try as well, so a throw from it also gives back the reference of
    // the new object.
    try {
        Initialize();
        m_description = TTypeDictionary::Create();
        // Runs before Post returns, so the lambdas may capture their caller's arguments by
        // reference.
        fill(*this);
        // Time-out 0: the alert stays until answered. The error code tells
        // nothing a caller could act on.
        m_notification = CFUserNotificationCreate(nullptr, 0, level, nullptr, m_description->CFType());
    } catch (...) {
        // m_notification is still null here, because its assignment is the last step of the try.
        // Deallocate therefore has to cope with a half-built alert.
        Release();
        throw;
    }
    // Reached only when nothing was thrown; after the catch the reference is already gone and must
    // not be given up twice. A null notification does not throw, so the caller still gets an
    // object, whose answer reads as cancelled.
    Autorelease();
}

// For the static factories, which have no object yet; Construct calls Post directly. The result is
// autoreleased, so a caller that keeps it beyond the current pool must retain it.
template <class Fill>
TUserNotification* TUserNotification::Build(UInt32 level, Fill&& fill)
{
    TUserNotification* alert = Allocate();
    alert->Post(level, std::forward<Fill>(fill));
    return alert;
}

void TUserNotification::StoreValue(CFStringRef dictionaryKey, CFTypeRef value)
{
    // An alert made by the parameterless Create has no description yet.
    if (!m_description)
        m_description = TTypeDictionary::Create();
    // SetLocalizedString and SetApplicationIcon release their own reference right after this call,
    // so the dictionary must hold one of its own.
    m_description->SetValue(dictionaryKey, value);
}

void TUserNotification::StoreText(CFStringRef dictionaryKey, CFStringRef text)
{
    // The key stays absent instead of being stored with a nil value, which is how optional
    // headers, messages and buttons are expressed.
    if (text)
        StoreValue(dictionaryKey, text);
}

// The slot decides the answer: default reads as 0, alternate as 1, other as 2. With "Yes", "No"
// and nil, two entries are stored and a click on "No" gives 1.
void TUserNotification::StoreButtons(CFStringRef defaultTitle, CFStringRef alternateTitle, CFStringRef otherTitle)
{
    StoreText(kCFUserNotificationDefaultButtonTitleKey, defaultTitle);
    StoreText(kCFUserNotificationAlternateButtonTitleKey, alternateTitle);
    StoreText(kCFUserNotificationOtherButtonTitleKey, otherTitle);
}

void TUserNotification::FillLocalized(const ShortString& headerKey, const ShortString& messageKey,
                                      CFStringRef defaultTitle, CFStringRef alternateTitle, CFStringRef otherTitle,
                                      TUserNotificationParameters parameters)
{
    // Header and message share one parameter list, so ^1 means the same text in both. With "Disk"
    // and "3", the header "Erase ^1?" becomes "Erase Disk?" and the message "^2 files on ^1"
    // becomes "3 files on Disk".
    SetLocalizedString(headerKey, kCFUserNotificationAlertHeaderKey, parameters);
    SetLocalizedString(messageKey, kCFUserNotificationAlertMessageKey, parameters);
    StoreButtons(defaultTitle, alternateTitle, otherTitle);
    SetApplicationIcon();
}

// --- Questions -----------------------------------------------------------------------

TUserNotification* TUserNotification::CreateWithQuestion(const ShortString& headerKey, const ShortString& messageKey)
{
    return Build(kQuestionLevel, [&](TUserNotification& alert) {
        // Without a parameter list no markers are replaced: a ^1 in the looked-up text is shown as
        // it stands.
        alert.SetLocalizedString(headerKey, kCFUserNotificationAlertHeaderKey);
        alert.SetLocalizedString(messageKey, kCFUserNotificationAlertMessageKey);
        alert.StoreButtons(YesTitle(), NoTitle(), nullptr);
        alert.SetApplicationIcon();
    });
}

TUserNotification* TUserNotification::CreateWithQuestion(const ShortString& key, TUserNotificationParameters parameters)
{
    // A key "Delete" looks up "DeleteHeader" and "DeleteMessage". The temporary strings live until
    // the call returns, by which time the alert has been posted.
    return CreateWithQuestion(key + "Header", key + "Message", parameters);
}

TUserNotification* TUserNotification::CreateWithQuestion(const ShortString& headerKey, const ShortString& messageKey,
                                                         TUserNotificationParameters parameters)
{
    return Build(kQuestionLevel, [&](TUserNotification& alert) {
        alert.FillLocalized(headerKey, messageKey, YesTitle(), NoTitle(), nullptr, parameters);
    });
}

// GetQuestionResponse is true only for defaultTitle, so the affirmative title belongs there.
TUserNotification* TUserNotification::CreateWithQuestion(CFStringRef header, CFStringRef message,
                                                         CFStringRef defaultTitle, CFStringRef alternateTitle)
{
    return Build(kQuestionLevel, [&](TUserNotification& alert) {
        alert.StoreText(kCFUserNotificationAlertHeaderKey, header);
        alert.StoreText(kCFUserNotificationAlertMessageKey, message);
        alert.StoreButtons(defaultTitle, alternateTitle, nullptr);
        alert.SetApplicationIcon();
    });
}

TUserNotification* TUserNotification::CreateWithQuestion(CFStringRef header, CFStringRef message)
{
    return CreateWithQuestion(header, message, YesTitle(), NoTitle());
}

// --- Localised alerts --------------------------------------------------------------------

TUserNotification* TUserNotification::CreateWithLocalized(UInt32 level, const ShortString& headerKey)
{
    return CreateWithLocalized(level, headerKey, ShortString());
}

TUserNotification* TUserNotification::CreateWithLocalized(UInt32 level, const ShortString& headerKey,
                                                          const ShortString& messageKey)
{
    return Build(level, [&](TUserNotification& alert) {
        // Skips the lookup, so the dictionary gets no entry at all. The header-only overload
        // passes an empty message key and depends on this.
        if (!headerKey.empty())
            alert.SetLocalizedString(headerKey, kCFUserNotificationAlertHeaderKey);
        if (!messageKey.empty())
            alert.SetLocalizedString(messageKey, kCFUserNotificationAlertMessageKey);
        alert.SetApplicationIcon();
    });
}

TUserNotification* TUserNotification::CreateWithLocalized(UInt32 level, const ShortString& headerKey,
                                                          const ShortString& messageKey,
                                                          TUserNotificationParameters parameters)
{
    return CreateWithLocalized(level, headerKey, messageKey, nullptr, nullptr, nullptr, parameters);
}

TUserNotification* TUserNotification::CreateWithLocalized(UInt32 level, const ShortString& headerKey,
                                                          const ShortString& messageKey, CFStringRef defaultTitle,
                                                          CFStringRef alternateTitle,
                                                          TUserNotificationParameters parameters)
{
    return CreateWithLocalized(level, headerKey, messageKey, defaultTitle, alternateTitle, nullptr, parameters);
}

TUserNotification* TUserNotification::CreateWithLocalized(UInt32 level, const ShortString& headerKey,
                                                          const ShortString& messageKey, CFStringRef defaultTitle,
                                                          CFStringRef alternateTitle, CFStringRef otherTitle,
                                                          TUserNotificationParameters parameters)
{
    return Build(level, [&](TUserNotification& alert) {
        alert.FillLocalized(headerKey, messageKey, defaultTitle, alternateTitle, otherTitle, parameters);
    });
}

TUserNotification* TUserNotification::CreateWithLocalized(UInt32 level, const ShortString& key,
                                                          CFStringRef defaultTitle, CFStringRef alternateTitle,
                                                          TUserNotificationParameters parameters)
{
    // Two overloads take six arguments. The CFStringRef in third place selects the single-key one,
    // not the one with separate header and message keys.
    return CreateWithLocalized(level, key, defaultTitle, alternateTitle, nullptr, parameters);
}

TUserNotification* TUserNotification::CreateWithLocalized(UInt32 level, const ShortString& key,
                                                          CFStringRef defaultTitle, CFStringRef alternateTitle,
                                                          CFStringRef otherTitle,
                                                          TUserNotificationParameters parameters)
{
    return CreateWithLocalized(level, key + "Header", key + "Message", defaultTitle, alternateTitle, otherTitle,
                               parameters);
}

TUserNotification* TUserNotification::CreateWithLocalized(UInt32 level, const ShortString& key,
                                                          TUserNotificationParameters parameters)
{
    // The nil in third place still selects the single-key overload: converting nullptr to a
    // pointer ranks above any conversion to ShortString.
    return CreateWithLocalized(level, key, nullptr, nullptr, nullptr, parameters);
}

// --- Alerts of texts as given ------------------------------------------------------------

void TUserNotification::Construct(UInt32 level, CFStringRef header, CFStringRef message)
{
    Construct(level, header, message, nullptr, nullptr);
}

void TUserNotification::Construct(UInt32 level, CFStringRef header, CFStringRef message, CFStringRef defaultTitle)
{
    Construct(level, header, message, defaultTitle, nullptr);
}

void TUserNotification::Construct(UInt32 level, CFStringRef header, CFStringRef message, CFStringRef defaultTitle,
                                  CFStringRef alternateTitle)
{
    // The object already exists, so this is Post without Build's Allocate. Post also initializes
    // and autoreleases, and whoever calls Construct must do neither again.
    Post(level, [&](TUserNotification& alert) {
        alert.StoreText(kCFUserNotificationAlertHeaderKey, header);
        alert.StoreText(kCFUserNotificationAlertMessageKey, message);
        alert.StoreButtons(defaultTitle, alternateTitle, nullptr);
        alert.SetApplicationIcon();
    });
}

// --- Operations ------------------------------------------------------------------------------

UInt32 TUserNotification::GetResponse()
{
    // The platform answers a nil notification, and a wait without an answer,
    // with nothing to read; both count as a cancelled alert.
    CFOptionFlags response = kCFUserNotificationCancelResponse;
    // The alert is normally held only by the autorelease table; while the
    // main loop runs for the answer, nothing that runs meanwhile may free it.
    Retain();
    // The time-out of 0 means no limit. If the platform writes nothing, response keeps the
    // cancelled value set above.
    CFUserNotificationReceiveResponse(m_notification, 0, &response);
    // This may drop the last reference if the pool was drained during the wait, so no member may
    // be touched after it; the answer is in a local.
    Release();
    return static_cast<UInt32>(response);
}

bool TUserNotification::GetQuestionResponse()
{
    // Compares the whole word, not just the button bits. That works because the alerts built here
    // have no check boxes or pop-up menu, whose state the platform would add in higher bits.
    // Answers 1, 2 and 3 all give false, so a cancelled question counts as "No".
    return GetResponse() == kCFUserNotificationDefaultResponse;
}

void TUserNotification::SetLocalizedString(const ShortString& key, CFStringRef dictionaryKey)
{
    CFStringRef name = CFUtilities::CFSTR(key);
    // The name is passed a second time as the fallback value, which is why a key without an entry
    // shows its own text.
    CFStringRef text = CFBundleCopyLocalizedString(CFBundleGetMainBundle(), name, name, nullptr);
    if (!text)
        return;
    StoreValue(dictionaryKey, text);
    CFRelease(text);
}

void TUserNotification::SetLocalizedString(const ShortString& key, CFStringRef dictionaryKey,
                                           TUserNotificationParameters parameters)
{
    CFStringRef name = CFUtilities::CFSTR(key);
    CFStringRef text = CFBundleCopyLocalizedString(CFBundleGetMainBundle(), name, name, nullptr);
    if (!text)
        return;
    // Replacement follows the lookup, since the table is searched by the unreplaced key. A
    // translation may thus reorder its markers, and a key without an entry has the markers in its
    // own text replaced too.
    CFMutableStringRef replaced = TUserNotificationUnit::CreateStringWithParameters(text, parameters);
    StoreValue(dictionaryKey, replaced);
    CFRelease(replaced);
    CFRelease(text);
}

void TUserNotification::SetApplicationIcon()
{
    // The name already carries its extension, so the type argument stays nil. Without the file the
    // icon entry is simply left out.
    CFURLRef icon = CFBundleCopyResourceURL(CFBundleGetMainBundle(), "app.icns"_cf, nullptr, nullptr);
    if (!icon)
        return;
    StoreValue(kCFUserNotificationIconURLKey, icon);
    CFRelease(icon);
}

void TUserNotification::Deallocate()
{
    // Null for an alert that was never posted or whose filling failed, and plain CFRelease must
    // not be given null. The inherited Deallocate comes last because the members are unusable
    // after it.
    CFUtilities::CFReleaseSafe(m_notification);
    TObjectUnit::ReleaseObject(m_description);
    inherited::Deallocate();
}

// --- Markers -------------------------------------------------------------------------------------

namespace TUserNotificationUnit {

CFMutableStringRef CreateStringWithParameters(CFStringRef text, TUserNotificationParameters parameters)
{
    // With the parameters "ten" and nil, "^2 of ^1, ^3" becomes "nil of ten, ^3". The caller owns
    // the result and must release it, as SetLocalizedString does.
    return CFUtilities::CFStringCreateByReplacingMarkers(text, parameters, "nil"_cf);
}

}   // namespace TUserNotificationUnit
