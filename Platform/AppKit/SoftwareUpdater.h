// SoftwareUpdater: the shared updater a program configures at launch (feed,
// check interval, system profile) and asks for checks.
//
// On Linux the package manager updates installed programs, so a check
// fetches nothing: a background check only logs that, and a user-invoked
// one (checkForUpdates:) tells the user in an alert. The settings are kept
// as given. Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

class NSURL;

class SoftwareUpdater : public NSObject {
    NS_DECLARE_CLASS(SoftwareUpdater, NSObject)
public:
    static SoftwareUpdater* sharedUpdater();   // immortal

    NSURL* feedURL() const { return m_feedURL; }
    void setFeedURL(NSURL* url);   // retained
    // Seconds between background checks.
    double updateCheckInterval() const { return m_interval; }
    void setUpdateCheckInterval(double seconds) { m_interval = seconds; }
    BOOL sendsSystemProfile() const { return m_sendsProfile; }
    void setSendsSystemProfile(BOOL flag) { m_sendsProfile = flag; }

    // Logs the answer on standard output.
    void checkForUpdatesInBackground();
    // The action "checkForUpdates:": shows the answer in an alert.
    void checkForUpdates(id sender);

    // What every check answers.
    static NSString* packageManagerMessage();

private:
    SoftwareUpdater() = default;

    NSURL* m_feedURL = nullptr;
    double m_interval = 86400;
    BOOL m_sendsProfile = NO;
};
