/*
 * Makes the material the shell's tests run on: script bundles on disk that are recorded as
 * installed, the dictionaries that describe them, stored script lists, file drags and a wait for
 * scripts to finish. The path makeScriptBundle returns feeds detailsFor, whose dictionaries
 * setScripts can store under a user defaults key. The application object, the defaults and the
 * preferences are shared by the whole process, so NSApp must exist before a bundle is made, and
 * ScopedShellDefaults clears its keys at both ends of its life.
 */
#include "ApplicationTestSupport.h"

#include "MainLoopTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Globals.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"

#include <sys/stat.h>

namespace ApplicationTest {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

std::string str(const NSString* text)
{
    // Null becomes an empty text, so a comparison with "" cannot tell a missing string from an
    // empty one.
    return text ? std::string(text->UTF8String()) : std::string();
}

std::string makeScriptBundle(const std::string& name, const std::string& script, const std::string& keys)
{
    const std::string bundle = TestEnvironment::makeRealTemporaryFolder("bundle") + "/" + name + ".pendrel";
    ::mkdir(bundle.c_str(), 0755);
    std::string body = "<key>name</key><string>" + name + "</string><key>script</key><string>script.sh</string>";
    // An output key given twice would leave the plist ambiguous, so the default of 2 goes in only
    // when keys brings none of its own.
    if (keys.find("<key>output</key>") == std::string::npos)
        body += "<key>output</key><integer>2</integer>";
    body += keys;
    TestEnvironment::writeFile(bundle + "/info.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\">\n<dict>\n" +
                                   body + "\n</dict>\n</plist>\n");
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\n" + script + "\n");
    ::chmod((bundle + "/script.sh").c_str(), 0755);
    TQuorvaneApplication::addInstalledScript(NSApp, ns(bundle));
    return bundle;
}

NSDictionary* detailsFor(const std::string& bundle)
{
    return NSDictionary::dictionary({{"bundle"_ns, ns(bundle)}});
}

void ScopedShellDefaults::setScripts(const char* key, const std::vector<NSDictionary*>& entries)
{
    auto* array = NSMutableArray::array();
    for (NSDictionary* entry : entries)
        array->addObject(entry);
    NSUserDefaults::standardUserDefaults()->setObject(array, ns(key));
}

void ScopedShellDefaults::clear()
{
    // A key that a test stores through setScripts must be in this list, or it would outlive the
    // object.
    for (const char* key : {"barScripts", "sideBarScripts"})
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(ns(key));
    for (const char* key :
         {"scriptBarSize", "scriptBarMode", "scriptBarStyle", "scriptBarFont.name", "scriptBarFont.size",
          "scriptDrawerEdge", "scriptDrawerRowSpacing", "scriptDrawerBackgroundImage", "scriptDrawerBackgroundColor",
          "scriptDrawerBackgroundColor.red", "scriptDrawerBackgroundColor.green", "scriptDrawerBackgroundColor.blue",
          "scriptDrawerBackgroundColor.alpha", "scriptDrawerBackgroundTransparency", "mouseHoverDelay"})
        TApplication::Prefs()->RemoveValue(key);
}

NSDraggingInfo* newFileDrag(const std::vector<std::string>& paths)
{
    NSPasteboard* board = NSPasteboard::pasteboardWithUniqueName();
    auto* items = NSMutableArray::array();
    for (const std::string& path : paths)
        items->addObject(NSPasteboardItemCommonTypes::itemWithFileURL(NSURL::fileURLWithPath(ns(path))));
    board->writeObjects(items);
    return new NSDraggingInfo(board, nullptr, NSDragOperationCopy, 1);
}

bool waitIdle(const std::vector<TDesktopScript*>& scripts)
{
    return MainLoopTest::runUntil(
        [&] {
            // Null entries count as idle, so an empty list meets the condition on its first check.
            for (TDesktopScript* script : scripts)
                if (script && script->IsRunning())
                    return false;
            return true;
        },
        kDeadline);
}

}   // namespace ApplicationTest
