// What the shell's tests share: bundles whose script prints a given text,
// made installed so their widgets run without a question; the user defaults
// and preferences the bar and the drawer read, put back after each test;
// and drags of files.
#pragma once

#include "Platform/AppKit/NSDragging.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Runtime/DesktopScript.h"

#include <string>
#include <vector>

namespace ApplicationTest {

// Seconds any single wait may take before the test fails.
constexpr double kDeadline = 10;

NSString* ns(const std::string& text);
std::string str(const NSString* text);

// A bundle "NAME.pendrel" in a fresh folder whose script.sh runs `script`,
// with the plist keys given (text output unless they say otherwise);
// recorded as installed.
std::string makeScriptBundle(const std::string& name, const std::string& script, const std::string& keys = "");

// The script details of a bundle: "bundle" alone.
NSDictionary* detailsFor(const std::string& bundle);

// Clears the user defaults and preferences of the bar and the drawer now
// and again when it goes.
class ScopedShellDefaults {
public:
    ScopedShellDefaults() { clear(); }
    ~ScopedShellDefaults() { clear(); }
    ScopedShellDefaults(const ScopedShellDefaults&) = delete;
    ScopedShellDefaults& operator=(const ScopedShellDefaults&) = delete;
    void setScripts(const char* key, const std::vector<NSDictionary*>& entries);

private:
    static void clear();
};

// A drag whose pasteboard holds one file URL per path; +1.
NSDraggingInfo* newFileDrag(const std::vector<std::string>& paths);

// Runs the loop until no instance of the models runs any more.
bool waitIdle(const std::vector<TDesktopScript*>& scripts);

}   // namespace ApplicationTest
