// The pendrels program: hands its files to the instance already running in
// this session, or starts the modules, loads the main interface file (which
// makes the application controller) and runs the application. Files of the
// command line, and of later starts, reach the controller's
// application:openFiles: once it has launched.
#include "Application/AppController.h"
#include "Application/ModuleStartup.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/SessionInstance.h"
#include "Platform/AppKit/UserNotificationPresenter.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Ctrl-C in the terminal, a logout's SIGTERM or SIGHUP quit as the status
// menu's Quit does: the pendspace is saved and the widgets' scripts end;
// edited bundle documents are asked about (Ctrl-C) or kept (the others).
// Blocked before any thread starts, read on the main loop.
sigset_t quitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void quitOnSignals()
{
    const sigset_t set = quitSignals();
    const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0)
        return;
    // Lives as long as the program.
    CFRunLoopSourceCreateForReadableFileDescriptor(fd, [fd] {
        signalfd_siginfo info;
        bool fromTerminal = false;
        while (read(fd, &info, sizeof info) == sizeof info)
            fromTerminal = info.ssi_signo == SIGINT;
        if (!NSApp || NSApp->isTerminating())
            return;
        // Ctrl-C: someone is at the terminal, and the questions about edited
        // bundles go up as for Quit. SIGTERM and SIGHUP (a logout) have no
        // one to answer: the edits are kept as copies and the program quits.
        TAppController::setTerminatingWithoutUser(!fromTerminal);
        NSApp->terminate(nullptr);
    });
}

}   // namespace

int main(int argc, char** argv)
{
    const sigset_t blocked = quitSignals();
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    NSApplicationDetail::setArguments(argc, argv);
    if (NSApplicationHandOffFiles(argc, argv))
        return 0;
    auto* pool = new NSAutoreleasePool;
    // The widgets application first: the modules load images and fonts.
    NSApplication* application = NSApplication::sharedApplication();
    // Alerts and questions on the screen, from the first one the modules ask.
    AppKitDetail::installUserNotificationPresenter();
    ModuleStartup::Initialize();
    if (!NSBundleNibLoading::loadNibNamed(nullptr, "MainMenu"_ns, application) || !TAppController::sharedController()) {
        std::printf("The main interface file could not be loaded.\n");
        pool->drain();
        return 1;
    }
    application->setDelegate(TAppController::sharedController());
    quitOnSignals();
    pool->drain();
    return NSApplicationMain(argc, argv);
}
