// Globals: what the widget runtime and the application shell share at
// application level. The application's extension finds (and on first use
// makes and seeds) the support folder and its "Bundles", "Workspaces" and
// "Favorites" folders, keeps the set of bundles installed outside "Bundles"
// (user default "InstalledScripts"), announces changes of placed instances
// and names the editor font. Beside it: the view snapshot, the tab-bar
// images and the script-bar items' gloss fill; the search button is in
// ChoosePathButton.h, the instance contracts in ScriptInstanceProtocol.h.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/ATSUnicodeTypes.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Runtime/ScriptInstanceProtocol.h"
#include "Units/Cocoa/Controls/UThemeTabBar.h"

class NSFont;
class NSView;

// "NSApp.scriptInstancesChanged", posted with no object.
extern NSString* const TScriptInstancesChangedNotification;

namespace TQuorvaneApplication {

// The folders are looked up on every call, so one the user deletes while the
// program runs is made or seeded again when next asked for. A folder that
// cannot be made or seeded is fatal: a line on standard output, the error on
// standard error, an alert built from it, and the program exits with status
// 1, saving nothing.

// $XDG_DATA_HOME/Pendrels (the user's application support folder and the
// fixed name, whatever the program file is called); made with its parents
// when nothing is there.
NSString* supportDirectory(const NSApplication* self);
// The support folder's "Bundles", "Workspaces" and "Favorites". When nothing
// is at the path (a plain file counts as something), the main bundle's
// "Built-in Scripts", "Built-in Workspaces" or "Built-in Favorites" is copied
// there and one line says so. An existing folder is never merged or refreshed.
NSString* scriptsDirectory(const NSApplication* self);
NSString* workspacesDirectory(const NSApplication* self);
NSString* favoritesDirectory(const NSApplication* self);

// Paths compare as exact strings: "~/x" and "/home/u/x/" are other members
// than "/home/u/x".
BOOL isScriptInstalled(const NSApplication* self, const NSString* path);
// A new path joins the set, the set's description goes to standard error,
// and the set is stored under "InstalledScripts" (not synchronised). A path
// already there changes nothing and writes nothing.
void addInstalledScript(const NSApplication* self, const NSString* path);

// Posts TScriptInstancesChangedNotification on the default centre; the
// shell saves the active pendspace a second after the last one.
void instancesChanged(const NSApplication* self);
// Script text in the bundle editor and a failed launch's message: Monaco at
// 11 points where it is installed, else the desktop's fixed-pitch font at 11.
// Autoreleased. (So spelled.)
NSFont* edtiorFont(const NSApplication* self);

// startEditing, stopEditing and unloadInstance: (with the instance's Cocoa
// object) sent to the application's delegate with performSelector, which
// raises NSInvalidArgumentException when the delegate does not answer;
// nothing is sent without a delegate.
void startEditing(const NSApplication* self);
void stopEditing(const NSApplication* self);
void unloadInstance(const NSApplication* self, TScriptInstanceProtocol* instance);

}   // namespace TQuorvaneApplication

namespace Globals {

// Start-up: the installed set from "InstalledScripts", less the paths where
// nothing exists now (one line each on standard output; the stored default
// stays as it is until the next addInstalledScript), then the tab-bar
// images. The program calls it once, before the application object exists;
// another call makes the state again from the user default.
void Initialize();

// The seven images of the themed tab bars (the bundle editor's and the
// browser's), owned here for the program's life; a missing file leaves its
// field nil.
extern NSThemeTabBarImages TabBarImages;
// Loads "Tabs/background.png", "Tabs/unselected_left.png" ... from the main
// bundle's resources, replacing what was loaded before.
void LoadTabBarImages();

// The view's current look as encoded image data of the type (a type
// identifier such as kUTTypePNG), its pixel size divided by the scale: the
// view is cached at one pixel per point, so scale 2 gives half its size.
// nil (and nothing reported) when there is no view, the scale is not
// positive, the image would be under a pixel or the type cannot be encoded.
// Autoreleased.
NSData* ViewImageOfType(NSView* view, CFStringRef type, float scale);

// The gloss fill of a script-bar item: a vertical gradient from `start` at
// the rectangle's bottom to `end` at its top, the upper half darkened, a light
// line along the bottom row and a dark one along the top row, all at
// `alpha`; `flipped` mirrors it about the rectangle for a y-down context. The
// overlays start at x 0 whatever the origin: pass the bounds. The colours are
// NSColorUtilities::cgRGB records. The context's state is restored after.
void CGContextDrawGlossGradient(CGContextRef context, CGRect rect, ATSURGBAlphaColor start, ATSURGBAlphaColor end,
                                float alpha, bool flipped);

}   // namespace Globals
