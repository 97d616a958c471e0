/*
 * Answers each update check with one fixed message, on standard output or in an alert, and stores
 * the feed URL without fetching from it.
 */
#include "Platform/AppKit/SoftwareUpdater.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <cstdio>

NS_DEFINE_CLASS(SoftwareUpdater, NSObject, NS_METHOD(SoftwareUpdater, "checkForUpdates:", checkForUpdates))

SoftwareUpdater* SoftwareUpdater::sharedUpdater()
{
    static SoftwareUpdater* updater = new SoftwareUpdater;
    return updater;
}

void SoftwareUpdater::setFeedURL(NSURL* url)
{
    // Retaining first keeps the URL alive when it is the one already held.
    NSRetain(url);
    NSRelease(m_feedURL);
    m_feedURL = url;
}

NSString* SoftwareUpdater::packageManagerMessage()
{
    return "Updates come from the package manager."_ns;
}

void SoftwareUpdater::checkForUpdatesInBackground()
{
    std::printf("%s\n", packageManagerMessage()->UTF8String());
    // Flushed so the line shows at once even when standard output is a pipe.
    std::fflush(stdout);
}

void SoftwareUpdater::checkForUpdates(id)
{
    NSAlert* alert = NSAutorelease(new NSAlert);
    alert->setMessageText("No update check here"_ns);
    alert->setInformativeText(packageManagerMessage());
    alert->runModal();
}
