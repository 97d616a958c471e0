/*
 * Puts a Carbon alert request on screen as an NSAlert and turns the pressed button back into a
 * Carbon item number. StandardAlert checks its arguments, copies the Pascal texts into CFStrings,
 * adds the wanted buttons in a fixed order and blocks in runModal. Because the alert answers by
 * position, a list built alongside the buttons maps that position to the Carbon item.
 */
#include "Platform/HIToolbox/Dialogs.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/CoreFoundation/CFString.h"

#include <vector>

namespace {

// The button's title: nil for none, the standard text for -1.
CFStringRef copyButtonTitle(ConstStringPtr text, const char* standard)
{
    if (!text)
        return nullptr;
    // The marker -1 is not an address, so it must be caught before the text is read as a counted
    // string. The three default constants share this value, so only the caller's standard title
    // tells them apart.
    if (text == kAlertDefaultOKText)
        return CFStringCreateWithCString(nullptr, standard, kCFStringEncodingUTF8);
    return CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
}

}   // namespace

OSErr StandardAlert(AlertType inAlertType, const unsigned char* inError, const unsigned char* inExplanation,
                    const AlertStdAlertParamRec* inAlertParam, SInt16* outItemHit)
{
    if (outItemHit)
        *outItemHit = 0;
    if (!inError || inAlertType < kAlertStopAlert || inAlertType > kAlertPlainAlert)
        return paramErr;
    auto* alert = new NSAlert;
    alert->setAlertStyle(inAlertType == kAlertStopAlert          ? NSAlertStyleCritical
                             : inAlertType == kAlertCautionAlert ? NSAlertStyleWarning
                                                                 : NSAlertStyleInformational);
    CFStringRef error = CFStringCreateWithPascalString(nullptr, inError, kCFStringEncodingMacRoman);
    alert->setMessageText(error);
    if (error)
        CFRelease(error);
    if (inExplanation) {
        CFStringRef explanation = CFStringCreateWithPascalString(nullptr, inExplanation, kCFStringEncodingMacRoman);
        alert->setInformativeText(explanation);
        if (explanation)
            CFRelease(explanation);
    }
    const AlertStdAlertParamRec defaults;
    const AlertStdAlertParamRec& param = inAlertParam ? *inAlertParam : defaults;
    // The alert answers by the order buttons were added; remember which
    // Carbon button each is.
    std::vector<SInt16> items;
    const struct {
        ConstStringPtr text;
        const char* standard;
        SInt16 item;
    } buttons[] = {{param.defaultText, "OK", kAlertStdAlertOKButton},
                   {param.cancelText, "Cancel", kAlertStdAlertCancelButton},
                   {param.otherText, "Don't Save", kAlertStdAlertOtherButton}};
    for (const auto& button : buttons) {
        CFStringRef title = copyButtonTitle(button.text, button.standard);
        // A button left out gets no entry in items, which keeps positions in step. With just OK
        // and Don't Save, the second button answers index 1, and items[1] is
        // kAlertStdAlertOtherButton.
        if (!title)
            continue;
        alert->addButtonWithTitle(title);
        CFRelease(title);
        items.push_back(button.item);
    }
    const NSModalResponse response = alert->runModal();
    alert->release();
    const NSModalResponse index = response - NSAlertFirstButtonReturn;
    // An answer that matches no recorded button counts as OK.
    if (outItemHit)
        *outItemHit = index >= 0 && size_t(index) < items.size() ? items[size_t(index)] : kAlertStdAlertOKButton;
    return noErr;
}
