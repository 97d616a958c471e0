/*
 * Puts a message into a new alert and chooses by the window pointer between a sheet and a modal
 * run.
 */
#include "Units/Cocoa/NSAlertUtilities.h"

namespace NSAlertUtilities {

NSAlert* alertWithMessage(const NSString* message, NSWindow* window)
{
    NSAlert* alert = NSAlert::alert();
    alert->setMessageText(message);
    if (window)
        alert->beginSheetModalForWindow(window, window, nullptr, nullptr);
    else
        alert->runModal();
    return alert;
}

}   // namespace NSAlertUtilities
