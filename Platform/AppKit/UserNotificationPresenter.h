// Alerts on screen: CFUserNotification's presenter on Qt dialogs.
//
// Not a platform call. The program's main installs it once its QApplication
// exists; until then (and in programs without widgets) alerts go to
// CoreFoundation's headless presenter (CFUserNotification.h).
//
// Each alert is an application-modal message box that opens without waiting:
// the header is its text, the message its informative text, and its buttons
// stand in the platform's order, the default on the right, the alternate to
// its left, the other at the far left; with no default title it gets "OK".
// The icon is the image at the icon URL when it loads, else the standard icon
// of the alert level (none for the plain level).
#pragma once

namespace AppKitDetail {

// False, and nothing changes, without a QApplication. Installing twice keeps
// the first. The presenter goes away with the application.
bool installUserNotificationPresenter();
// Alerts go back to the headless presenter; open ones are taken down,
// answered as cancelled.
void removeUserNotificationPresenter();

}   // namespace AppKitDetail
