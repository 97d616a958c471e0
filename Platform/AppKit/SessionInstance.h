// One running application per user session, reached over the session bus.
//
// A program's main calls NSApplicationHandOffFiles before anything else:
// when an instance already runs in this session (it owns the bus name), the
// files of the command line go to it and the caller exits with status 0.
// Otherwise the caller becomes that instance: its launch (NSApplication's
// finishLaunching) takes the bus name, and files that come from later
// starts, and its own command line's, go to the application delegate's
// application:openFiles: (else application:openFile: with each) once
// launched, as absolute paths: a relative one is read against the working
// folder of the start that named it. Only the user's own session bus is
// used, and a call to the instance must carry an array of strings.
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <string>
#include <vector>

class NSArray;

// YES when an instance runs in this session (the caller then exits 0): it
// took the files, or it did not answer in time or refused them (said on
// standard error), and no second instance starts beside it. NO when there is
// none (or no session bus), the files then kept for this process's own launch. Arguments starting with "-" are options,
// not files, up to a "--"; the values of Qt's own options are skipped too.
bool NSApplicationHandOffFiles(int argc, char** argv);

namespace SessionInstanceDetail {
// The files of a command line, as NSApplicationHandOffFiles reads them,
// made absolute against the folder.
std::vector<std::string> filesOfArguments(int argc, char** argv, const std::string& workingFolder);
// The bus name ("org.pendrels.Pendrels"; tests use their own, "" puts it back).
void setServiceNameForTesting(const std::string& name);
std::string serviceName();
// Taken by the application's launch: owns the bus name and delivers the
// kept files. NO when another process owns the name or there is no bus.
BOOL becomeInstance();
// What the launch does next: the kept files go to the delegate.
void applicationDidLaunch();
// Gives the name up again (tests).
void resignInstance();
// Sends the files to the running instance; NO when none answered.
BOOL handOffFiles(const std::vector<std::string>& absolutePaths);
// What the instance does with files that arrive (tests may call it as
// the bus does): kept until the launch, then given to the delegate.
void receiveFiles(const NSArray* paths);
}   // namespace SessionInstanceDetail
