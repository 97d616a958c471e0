// AboutWindowController: TAboutWindowController, the about window (interface
// file "About"): the program's name, its version and what it does. At most
// one exists; it goes when its window closes. Main thread only.
#pragma once

#include "Platform/AppKit/NSWindowController.h"

class NSNotification;
class NSTextField;

class TAboutWindowController : public NSWindowController {
    NS_DECLARE_CLASS(TAboutWindowController, NSWindowController)
public:
    // Activates the application; brings the shared window front, or makes
    // it from the interface file and shows it centred.
    static void open();
    static TAboutWindowController* sharedController();

    // Outlet (the window keeps it).
    void setVersionField(NSTextField* field) { m_versionField = field; }

    // Becomes the window's delegate; the version field shows the version.
    void awakeFromNib();
    // The shared controller lets go of itself.
    void windowWillClose(NSNotification* notification);

protected:
    TAboutWindowController();
    ~TAboutWindowController() override;

private:
    NSTextField* m_versionField = nullptr;
};
