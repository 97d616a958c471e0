/*
 * Runs the editor window of one script bundle: it fills the controls from the document's script
 * model, writes edits back into that model, and manages the bundle's parameters and files. An edit
 * goes from a control's action or delegate call to the model or the document's texts, and then to
 * the document's change count. update() runs the other way, from model to controls, with m_filling
 * set so that filling a field is not taken for typing. The model is fetched through the document
 * at the time of use, and the views exist once the window is loaded, so methods check for both.
 */
#include "Application/DocumentWindowController.h"

#include "Application/ParameterSettingsControllers.h"
#include "Application/ParameterWindowController.h"
#include "Application/ScriptDocument.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Carbon/LaunchServices.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/EditingView.h"
#include "Runtime/Globals.h"
#include "Runtime/OpenLinkPolicy.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptParameters.h"
#include "Runtime/ScriptStyle.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/Controls/TextEditorView.h"
#include "Units/Cocoa/Controls/UFileObjectFieldCell.h"
#include "Units/Cocoa/Controls/UKeyboardDeletableTableView.h"
#include "Units/Cocoa/Controls/UPopoverController.h"
#include "Units/Cocoa/Controls/UTablePaneView.h"
#include "Units/Cocoa/Controls/UThemeTabBar.h"
#include "Units/Cocoa/NSBundleUtilities.h"
#include "Units/Cocoa/NSFileManagerUtilities.h"
#include "Units/Cocoa/NSImageUtilities.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"
#include "Units/UPathMonitor.h"

#include <algorithm>
#include <cstdio>

// The strings are the names by which these methods are reached at run time. An action that is
// given to selector() further down with this controller as its target, such as
// "openSelectedResource:", needs an entry here with the same spelling, colon included. The
// compiler does not notice a mismatch.
NS_DEFINE_CLASS(TDocumentWindowController, NSWindowController,
                NS_METHOD(TDocumentWindowController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TDocumentWindowController, "update", update),
                NS_METHOD(TDocumentWindowController, "textDidChange:", textDidChange),
                NS_METHOD(TDocumentWindowController, "controlTextDidChange:", controlTextDidChange),
                NS_METHOD(TDocumentWindowController, "directoryMonitorPathChanged:", directoryMonitorPathChanged),
                NS_METHOD(TDocumentWindowController, "outputKindChanged:", outputKindChanged),
                NS_METHOD(TDocumentWindowController, "templateChanged:", templateChanged),
                NS_METHOD(TDocumentWindowController, "barKindChanged:", barKindChanged),
                NS_METHOD(TDocumentWindowController, "behaviorOptionChanged:", behaviorOptionChanged),
                NS_METHOD(TDocumentWindowController, "sandboxIncompatibleChanged:", sandboxIncompatibleChanged),
                NS_METHOD(TDocumentWindowController, "aboutChanged:", aboutChanged),
                NS_METHOD(TDocumentWindowController, "refreshKindChanged:", refreshKindChanged),
                NS_METHOD(TDocumentWindowController, "chooseScriptPath:", chooseScriptPath),
                NS_METHOD(TDocumentWindowController, "chooseTemplatePath:", chooseTemplatePath),
                NS_METHOD(TDocumentWindowController, "chooseRefreshPath:", chooseRefreshPath),
                NS_METHOD(TDocumentWindowController, "chooseDefaultStyle:", chooseDefaultStyle),
                NS_METHOD(TDocumentWindowController, "spawn:", spawn),
                NS_METHOD(TDocumentWindowController, "showBundle:", showBundle),
                NS_METHOD(TDocumentWindowController, "popoverControllerShouldClose:", popoverControllerShouldClose),
                NS_METHOD(TDocumentWindowController, "popoverControllerDidClose:", popoverControllerDidClose),
                NS_METHOD(TDocumentWindowController, "parametersTableAddItem:", parametersTableAddItem),
                NS_METHOD(TDocumentWindowController, "parametersTableRemoveItem:", parametersTableRemoveItem),
                NS_METHOD(TDocumentWindowController, "parametersTableDoubleClicked:", parametersTableDoubleClicked),
                NS_METHOD(TDocumentWindowController, "scriptParameterChanged:", scriptParameterChanged),
                NS_METHOD(TDocumentWindowController, "pathCellValueChanged:", pathCellValueChanged),
                NS_METHOD(TDocumentWindowController, "fontCellValueChanged:", fontCellValueChanged),
                NS_METHOD(TDocumentWindowController, "removeSelectedParameter:", removeSelectedParameter),
                NS_METHOD(TDocumentWindowController, "addStandardStylesCommand:", addStandardStylesCommand),
                NS_METHOD(TDocumentWindowController, "addResources:", addResources),
                NS_METHOD(TDocumentWindowController, "openSelectedResource:", openSelectedResource),
                NS_METHOD(TDocumentWindowController, "deleteSelectedResource:", deleteSelectedResource),
                NS_METHOD(TDocumentWindowController, "editScript:", editScript),
                NS_METHOD(TDocumentWindowController, "editTemplate:", editTemplate),
                NS_METHOD(TDocumentWindowController, "editWithApplication:", editWithApplication),
                NS_METHOD(TDocumentWindowController, "validateMenuItem:", validateMenuItem),
                NS_METHOD(TDocumentWindowController, "insertTemplate:", insertTemplate),
                NS_METHOD(TDocumentWindowController, "setTabView:", setTabView),
                NS_METHOD(TDocumentWindowController, "setTabBar:", setTabBar),
                NS_METHOD(TDocumentWindowController, "setEditorView:", setEditorView),
                NS_METHOD(TDocumentWindowController, "setResourcesView:", setResourcesView),
                NS_METHOD(TDocumentWindowController, "setOutputView:", setOutputView),
                NS_METHOD(TDocumentWindowController, "setAboutView:", setAboutView),
                NS_METHOD(TDocumentWindowController, "setParametersView:", setParametersView),
                NS_METHOD(TDocumentWindowController, "setScriptPathField:", setScriptPathField),
                NS_METHOD(TDocumentWindowController, "setTemplatePathField:", setTemplatePathField),
                NS_METHOD(TDocumentWindowController, "setBarKindPopupButton:", setBarKindPopupButton),
                NS_METHOD(TDocumentWindowController, "setOutputPopupButton:", setOutputPopupButton),
                NS_METHOD(TDocumentWindowController, "setRefreshTimeField:", setRefreshTimeField),
                NS_METHOD(TDocumentWindowController, "setRefreshPathField:", setRefreshPathField),
                NS_METHOD(TDocumentWindowController, "setRefreshTabView:", setRefreshTabView),
                NS_METHOD(TDocumentWindowController, "setRefreshNotificationField:", setRefreshNotificationField),
                NS_METHOD(TDocumentWindowController, "setRefreshKindPopupButton:", setRefreshKindPopupButton),
                NS_METHOD(TDocumentWindowController, "setAboutCheckBox:", setAboutCheckBox),
                NS_METHOD(TDocumentWindowController, "setChooseScriptButton:", setChooseScriptButton),
                NS_METHOD(TDocumentWindowController, "setChooseTemplateButton:", setChooseTemplateButton),
                NS_METHOD(TDocumentWindowController, "setTemplateCheckbox:", setTemplateCheckbox),
                NS_METHOD(TDocumentWindowController, "setDescriptionField:", setDescriptionField),
                NS_METHOD(TDocumentWindowController, "setDefaultStyleButton:", setDefaultStyleButton),
                NS_METHOD(TDocumentWindowController, "setSandboxIncompatibleButton:", setSandboxIncompatibleButton),
                NS_METHOD(TDocumentWindowController, "setHideAfterDelayField:", setHideAfterDelayField),
                NS_METHOD(TDocumentWindowController, "setTimeoutAfterDelayField:", setTimeoutAfterDelayField),
                NS_METHOD(TDocumentWindowController,
                          "setRequiresInternetConnectionCheckbox:", setRequiresInternetConnectionCheckbox),
                NS_METHOD(TDocumentWindowController,
                          "setDrawerUserInteractionEnabledCheckbox:", setDrawerUserInteractionEnabledCheckbox),
                NS_METHOD(TDocumentWindowController, "setShowBundleButton:", setShowBundleButton),
                NS_METHOD(TDocumentWindowController, "setActionsPopupButton:", setActionsPopupButton),
                NS_METHOD(TDocumentWindowController, "setOptionsTableView:", setOptionsTableView),
                NS_METHOD(TDocumentWindowController, "setOutputTablePane:", setOutputTablePane),
                NS_METHOD(TDocumentWindowController, "setOtherTablePane:", setOtherTablePane),
                NS_METHOD(TDocumentWindowController, "setRefreshTablePane:", setRefreshTablePane),
                NS_METHOD(TDocumentWindowController, "setBehaviorTablePane:", setBehaviorTablePane),
                NS_METHOD(TDocumentWindowController, "setDescriptionTablePane:", setDescriptionTablePane))

namespace {

// Registering a name that is already known gives back the same SEL, so results can be compared
// with ==, as validateMenuItem() does, and need no cache.
SEL selector(const char* name)
{
    return sel_registerName(name);
}

// Shows the file in the editor as an edited text of the document: the
// editor does not follow the file (it is a template's, not the bundle's).
void loadAsEdited(NSTextEditorView* editor, NSTextField* field, NSString* path)
{
    // Field and editor are handled apart, so a window that lacks one of them still gets the other
    // filled.
    if (field) {
        field->setStringValue(path->lastPathComponent());
        field->setEditable(NO);
    }
    if (!editor)
        return;
    // The order matters: the file is loaded, tracking is switched off, and then didChangeText()
    // reports the text as if it had been typed. That call is what leads to textDidChange(), where
    // the document takes the text over; without it the editor would show the template and the
    // document would know nothing of it.
    editor->setFilePath(path);
    editor->setTrackExternalChanges(NO);
    editor->didChangeText();
}

// Gives nil both for a file that cannot be read as a property list and for one whose root is
// something other than a dictionary, so callers need a single test.
NSDictionary* dictionaryInFile(NSString* path)
{
    return dynamic_cast<NSDictionary*>(NSPropertyListReadFromFile(path, kCFPropertyListImmutable));
}

// A model of a built-in bundle showing what the Darerod names (+1).
TDesktopScript* builtInShowing(const char* bundle, NSString* shown)
{
    NSString* path = NSBundleUtilities::pathForResource(NSBundle::mainBundle(), NSString::stringWithUTF8String(bundle));
    TDesktopScript* model = TDesktopScript::Create(path);
    // The shown file or image travels as the one entry of the model's arguments; the built-in
    // bundle itself stays unchanged.
    model->SetArguments(NSArray::arrayWithObject(shown));
    return model;
}

NSString* ns(const ShortString& text)
{
    return NSStringShortStringUtilities::stringWithShortString(text);
}

// Columns are recognised by identifier and not by position, so the table methods keep working when
// columns are reordered. A null column or an identifier that is not a string matches nothing.
bool isColumn(const NSTableColumn* column, const char* identifier)
{
    auto* name = column ? dynamic_cast<NSString*>(static_cast<NSObject*>(column->identifier())) : nullptr;
    return name && name->isEqualToString(NSString::stringWithUTF8String(identifier));
}

// The dragged parameter rows go on the pasteboard as a property list of
// numbers: only this process reads them back.
void writeIndexes(NSIndexSet* indexes, NSPasteboard* pasteboard, NSString* type)
{
    auto* list = NSMutableArray::array();
    if (indexes)
        indexes->enumerateIndexesUsingBlock(
            [&](NSUInteger index, BOOL*) { list->addObject(NSNumber::numberWithUnsignedInteger(index)); });
    // The type has to be declared before data is stored under it; declaring also drops what the
    // pasteboard held before.
    pasteboard->declareTypes(NSArray::arrayWithObject(type), nullptr);
    pasteboard->setPropertyList(list, type);
}

// Reads back what writeIndexes() stored, and of several rows takes the first. The result is -1
// when the type is absent, the list is empty or the entry is not a number; tableViewAcceptDrop()
// refuses the drop on that value.
NSInteger firstIndex(NSPasteboard* pasteboard, NSString* type)
{
    auto* list = dynamic_cast<NSArray*>(static_cast<NSObject*>(pasteboard->propertyListForType(type)));
    auto* first = list && list->count() ? dynamic_cast<NSNumber*>(list->objectAtIndex(0)) : nullptr;
    return first ? first->integerValue() : -1;
}

// The paths of the pasteboard's file items.
std::vector<NSString*> droppedPaths(NSPasteboard* pasteboard)
{
    // A missing pasteboard, or one without items, gives an empty vector, so callers can loop
    // without a test of their own.
    std::vector<NSString*> paths;
    NSArray* items = pasteboard ? pasteboard->pasteboardItems() : nullptr;
    if (!items)
        return paths;
    for (id entry : *items) {
        auto* item = dynamic_cast<NSPasteboardItem*>(static_cast<NSObject*>(entry));
        if (!item || !NSPasteboardItemCommonTypes::conformsTo(item, NSPasteboardTypeFileURL))
            continue;
        // An item may conform to the type and still yield no path. Such items are left out, so the
        // vector holds no null pointers.
        if (NSString* path = NSPasteboardItemCommonTypes::filePathType(item))
            paths.push_back(path);
    }
    return paths;
}

// Numbers typed into a field are brought into 0 to maximum here, so the model is not handed a
// negative delay. With a maximum of 9999, "12000" gives 9999, "-3" gives 0 and "abc" gives 0.
NSInteger clampedValue(NSTextField* field, NSInteger maximum)
{
    return std::clamp<NSInteger>(DocumentWindowUnit::IntegerValueOfText(field->stringValue()), 0, maximum);
}

// Blocks until the user dismisses the alert. A null error shows nothing, so a failed call can pass
// its error on unchecked.
void showAlertForError(NSError* error)
{
    if (error)
        NSAlert::alertWithError(error)->runModal();
}

}   // namespace

// --- Module routines

bool DocumentWindowUnit::IsPathInFolder(const NSString* path, const NSString* folder)
{
    // An empty folder has to be refused here: it has no components, so the comparison below would
    // find every path inside it.
    if (!path || !folder || path->length() == 0 || folder->length() == 0)
        return false;
    // Standardizing comes first, so that ".." cannot pretend to be inside: "/b/x.pendrel/../y"
    // becomes "/b/y" and is then found to lie outside "/b/x.pendrel".
    NSArray* inner = path->stringByStandardizingPath()->pathComponents();
    NSArray* outer = folder->stringByStandardizingPath()->pathComponents();
    // A trailing "/" is a component of its own in some spellings.
    auto count = [](NSArray* components) {
        NSUInteger n = components->count();
        // Stops at one component, because for the root folder the "/" is the path itself and must
        // stay.
        while (n > 1 && static_cast<NSString*>(components->objectAtIndex(n - 1))->isEqualToString("/"_ns))
            --n;
        return n;
    };
    const NSUInteger outerCount = count(outer);
    if (count(inner) < outerCount)
        return false;
    // Whole components are compared, not text prefixes: "/a/b/c" lies in "/a/b", while "/a/bc"
    // does not. A path equal to the folder passes too, so a caller that wants strictly inner paths
    // has to exclude that case, as panelShouldEnableURL() does. The comparison is case-sensitive.
    for (NSUInteger i = 0; i < outerCount; ++i)
        if (!static_cast<NSString*>(inner->objectAtIndex(i))
                 ->isEqualToString(static_cast<NSString*>(outer->objectAtIndex(i))))
            return false;
    return true;
}

NSString* DocumentWindowUnit::PathRelativeToFolder(const NSString* path, const NSString* folder)
{
    // From here on the leading components of both paths are known to agree, so the folder's part
    // can be dropped by count alone.
    if (!IsPathInFolder(path, folder))
        return nullptr;
    NSArray* inner = path->stringByStandardizingPath()->pathComponents();
    NSArray* outer = folder->stringByStandardizingPath()->pathComponents();
    // Counts the folder's own components, a trailing "/" aside. For "/b/x.pendrel" these are "/",
    // "b" and "x.pendrel", so skipped is 3, and "/b/x.pendrel/sub/index.html" leaves "sub" and
    // "index.html", joined to "sub/index.html".
    NSUInteger skipped = outer->count();
    while (skipped > 1 && static_cast<NSString*>(outer->objectAtIndex(skipped - 1))->isEqualToString("/"_ns))
        --skipped;
    auto* parts = NSMutableArray::array();
    for (NSUInteger i = skipped; i < inner->count(); ++i)
        if (auto* component = static_cast<NSString*>(inner->objectAtIndex(i)); !component->isEqualToString("/"_ns))
            parts->addObject(component);
    // Nothing is left when the path is the folder itself; that gives nil, the same answer as for a
    // path outside.
    return parts->count() ? NSString::pathWithComponents(parts) : nullptr;
}

// Reads leading blanks, one sign and then digits, and ignores what follows: " 12 s" gives 12 and
// "-5" gives -5. Text without leading digits gives 0, as does nil, so the caller cannot tell "0"
// from nonsense.
NSInteger DocumentWindowUnit::IntegerValueOfText(const NSString* text)
{
    if (!text)
        return 0;
    const std::string chars = text->UTF8String();
    size_t at = 0;
    while (at < chars.size() && (chars[at] == ' ' || chars[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < chars.size() && (chars[at] == '-' || chars[at] == '+'))
        negative = chars[at++] == '-';
    long long value = 0;
    // The cap is applied after each digit and not at the end. The value going into the next
    // multiplication is therefore at most 2 to the power 40, and times ten plus a digit that fits
    // a long long however many digits were typed.
    for (; at < chars.size() && chars[at] >= '0' && chars[at] <= '9'; ++at)
        value = std::min<long long>(value * 10 + (chars[at] - '0'), 1LL << 40);
    return NSInteger(negative ? -value : value);
}

// Prepares a menu item for opening the file: title, icon and a dictionary with the file's path and
// the chosen application. openDescription() reads that dictionary when the item is picked, so the
// two key names must stay the same in both places. NO means the file or an application was not
// found, and the item is then left as it was.
BOOL DocumentWindowUnit::EditInExternalEditorForMenuItem(NSURL* url, const NSString* title, NSMenuItem* item)
{
    NSString* path = url ? url->path() : nullptr;
    if (!path || !item || !NSFileManager::defaultManager()->fileExistsAtPath(path))
        return NO;
    NSString* application = NSUserDefaults::standardUserDefaults()->stringForKey("ExternalEditor"_ns);
    NSString* applicationName = nullptr;
    // An empty setting counts as unset, so clearing it brings back the application the desktop
    // prefers.
    if (application && application->length() == 0)
        application = nullptr;
    if (application) {
        applicationName = NSStringPathUtilities::lastPathComponentWithoutExtension(application);
    } else {
        // The application the desktop opens this type with, by the name its menus show.
        CFURLRef found = nullptr;
        if (LSGetApplicationForURL(url, kLSRolesViewer | kLSRolesEditor, nullptr, &found) != noErr || !found)
            return NO;
        // The lookup hands over a reference of ours; adopting it at once releases it on each way
        // out of this block.
        auto entry = CFRef<CFURLRef>::adopt(found);
        application = entry->path();
        CFStringRef name = nullptr;
        // A failed name lookup is no reason to refuse the item: the application's file name,
        // without extension, stands in. The copied name is owned by this code, hence the
        // autorelease.
        if (LSCopyDisplayNameForURL(entry, &name) == noErr && name)
            applicationName = NSAutorelease(const_cast<NSString*>(static_cast<const NSString*>(name)));
        else
            applicationName = NSStringPathUtilities::lastPathComponentWithoutExtension(application);
    }
    auto* description = NSMutableDictionary::dictionary();
    description->setObject(path, "path"_ns);
    description->setObject(application, "preferredApplication"_ns);
    item->setRepresentedObject(description);
    // Callers that know the role of the file pass a title, giving for example "Edit Script in" and
    // the application's name. Without one the file's own display name is quoted.
    if (title)
        item->setTitle(NSString::stringWithFormat("Edit %@ in %@", title, applicationName));
    else
        item->setTitle(
            NSString::stringWithFormat("Edit \"%@\" in %@", NSStringPathUtilities::displayName(path), applicationName));
    item->setImage(NSStringFileObjectUtilities::fileImage(path, NSMakeSize(16, 16)));
    return YES;
}

// There are three routes: without an application the desktop chooses, a ".desktop" entry goes
// through Launch Services, and anything else is taken as a program's name or path. The result
// tells whether the launch was accepted, not whether the application could read the file.
BOOL DocumentWindowUnit::OpenFileWithApplication(const NSString* path, const NSString* application)
{
    if (!path || path->length() == 0)
        return NO;
    if (!application)
        return NSWorkspace::sharedWorkspace()->openFile(path);
    if (application->hasSuffix(".desktop"_ns)) {
        LSLaunchURLSpec spec{};
        spec.itemURLs = NSArray::arrayWithObject(NSURL::fileURLWithPath(path));
        spec.appURL = NSURL::fileURLWithPath(application);
        return LSOpenFromURLSpec(&spec, nullptr) == noErr ? YES : NO;
    }
    // The program is looked up first, so a setting that names something not installed ends in NO
    // without a launch attempt. The file's path is handed over as one argument of its own, so
    // blanks in it do not split it.
    const std::string program = LaunchServicesDetail::findProgram(application->UTF8String());
    if (program.empty())
        return NO;
    return LaunchServicesDetail::launchProgram(program, {path->UTF8String()}) ? YES : NO;
}

// --- Life

TDocumentWindowController::TDocumentWindowController() : NSWindowController("ScriptDocument"_ns) {}

// The monitor, the tables and the editors were all given this object to call back. Those links are
// cut here, since any of them may outlive the controller and would then call into freed memory.
// The monitor's delegate goes before our reference to it does.
TDocumentWindowController::~TDocumentWindowController()
{
    if (m_bundleMonitor) {
        m_bundleMonitor->SetDelegate(nullptr);
        m_bundleMonitor->Release();
    }
    for (NSTableView* table : {static_cast<NSTableView*>(m_parametersView), static_cast<NSTableView*>(m_resourcesView)})
        if (table) {
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
        }
    for (NSTextEditorView* editor : {m_editorView, m_outputView, m_aboutView})
        if (editor)
            editor->setDelegate(nullptr);
}

// Null while no document is attached, and also for a document of another class.
TScriptDocument* TDocumentWindowController::scriptDocument() const
{
    return dynamic_cast<TScriptDocument*>(document());
}

// Looked up through the document each time and not kept in a member, because the document can
// exchange its model, as loadDarerod() makes it do with setScript().
TDesktopScript* TDocumentWindowController::script() const
{
    TScriptDocument* owner = scriptDocument();
    return owner ? owner->script() : nullptr;
}

// Nil for a document that has no file URL yet. Methods that work on the bundle's files use this as
// their test for a saved document.
NSString* TDocumentWindowController::bundlePath() const
{
    TScriptDocument* owner = scriptDocument();
    return owner && owner->fileURL() ? owner->fileURL()->path() : nullptr;
}

void TDocumentWindowController::changeDone()
{
    if (TScriptDocument* owner = scriptDocument())
        owner->updateChangeCount(NSChangeDone);
}

// Marks the model's properties as modified besides raising the document's change count. It serves
// edits such as SetValue() on a parameter or a reordering of the list, which do not pass through a
// setter of the model; for those that do, changeDone() is called by itself.
void TDocumentWindowController::recordEdit()
{
    if (TDesktopScript* model = script())
        model->SetPropertiesModified(true);
    changeDone();
}

// --- Window

void TDocumentWindowController::awakeFromNib()
{
    NSWindow* shown = window();
    if (shown) {
        // As wide as the Options page's rows, whose check boxes' labels were
        // cut ("Use an HTI") in a narrower window.
        shown->setContentMinSize(NSMakeSize(545, 275));
        shown->setHidesOnDeactivate(NO);
        // Window frames are remembered under the bundle's folder name. A new document has none
        // yet; it gets a fixed size at the end of this method and its name in documentSaved().
        if (NSString* folder = bundlePath()) {
            // The frame it had last time, when that is on the screen; else
            // the interface file's size, centred (its place was the screen's
            // bottom left, half of it below the screen's edge).
            NSString* name = folder->lastPathComponent();
            NSScreen* screen = NSScreen::mainScreen();
            const NSRect visible = screen ? screen->visibleFrame() : NSZeroRect;
            // The result is kept apart from the frame: a name seen for the first time restores
            // nothing, and the window then has to be centred even if it happens to lie on the
            // screen.
            const bool restored = shown->setFrameUsingName(name);
            const NSRect frame = shown->frame();
            // The frame must lie wholly within the visible area; one that overlaps an edge counts
            // as off screen. Without a known screen there is nothing to compare with, so the frame
            // is accepted.
            const bool onScreen = NSIsEmptyRect(visible) ||
                (NSMinX(frame) >= NSMinX(visible) && NSMinY(frame) >= NSMinY(visible) &&
                 NSMaxX(frame) <= NSMaxX(visible) && NSMaxY(frame) <= NSMaxY(visible));
            if (!restored || !onScreen) {
                // A window too tall for the screen is shortened before it is centred. With 760
                // points visible, a height of 800 exceeds 720 and becomes 720. With 300 visible
                // the result would be 260, but 275, the minimum content height set above, is the
                // floor.
                if (!NSIsEmptyRect(visible) && NSHeight(frame) > NSHeight(visible) - 40) {
                    NSRect fitted = frame;
                    fitted.size.height = std::max<CGFloat>(275, NSHeight(visible) - 40);
                    shown->setFrame(fitted, NO);
                }
                shown->center();
            }
            // Named last, so that the corrections above are finished before the window starts to
            // record its frame under this name.
            shown->setFrameAutosaveName(name);
        }
    }
    if (m_defaultStyleButton && ScriptInstanceStyleImage)
        m_defaultStyleButton->setImage(ScriptInstanceStyleImage);
    if (m_tabBar) {
        m_tabBar->setTabView(m_tabView);
        m_tabBar->setArrangingRequiresEditMode(YES);
        // Loaded once at start; reloading here freed the images every other
        // window's bar was still drawing from.
        if (!Globals::TabBarImages.background)
            Globals::LoadTabBarImages();
        m_tabBar->setImages(Globals::TabBarImages);
        // The second argument is the identifier that setTabShown() and selectItemWithIdentifier()
        // use. Identifiers do not follow the order on the bar: Parameters is "6" and stands before
        // Help, which is "5".
        m_tabBar->addItem(NSAutorelease(new NSThemeTabBarItem("Script"_ns, "1"_ns)));
        m_tabBar->addItem(NSAutorelease(new NSThemeTabBarItem("Template"_ns, "2"_ns)));
        m_tabBar->addItem(NSAutorelease(new NSThemeTabBarItem("Resources"_ns, "3"_ns)));
        m_tabBar->addItem(NSAutorelease(new NSThemeTabBarItem("Options"_ns, "4"_ns)));
        m_tabBar->addItem(NSAutorelease(new NSThemeTabBarItem("Parameters"_ns, "6"_ns)));
        m_tabBar->addItem(NSAutorelease(new NSThemeTabBarItem("Help"_ns, "5"_ns)));
        m_tabBar->setItemMargin(-1);
        m_tabBar->setItemOffset(NSMakePoint(20, 0));
        // Template and Help begin hidden, as they depend on the model; update() shows them when
        // the bundle has these parts. The selection falls on Options, which is not hidden here.
        setTabShown("2", false);
        setTabShown("5", false);
        m_tabBar->selectItemWithIdentifier("4"_ns);
        m_tabBar->arrangeItems();
    }
    for (NSTextEditorView* editor : {m_editorView, m_outputView}) {
        if (!editor)
            continue;
        // Script and template are plain text in the application's editor font, which is why the
        // font panel is off for them. The Help editor below is set to rich text and keeps its own
        // fonts.
        editor->setFont(TQuorvaneApplication::edtiorFont(NSApp));
        editor->setDelegate(this);
        editor->setEnableLineNumbers(YES);
        editor->setUsesFontPanel(NO);
        editor->setUsesFindBar(YES);
    }
    if (m_aboutView) {
        m_aboutView->setRichText(YES);
        m_aboutView->setDelegate(this);
    }
    if (m_parametersView) {
        m_parametersView->setDataSource(this);
        m_parametersView->setDelegate(this);
        // The table's double click and its add and delete commands are sent to this controller by
        // name, so the three selectors must match entries in the method table above.
        m_parametersView->setTarget(this);
        m_parametersView->setDoubleAction(selector("parametersTableDoubleClicked:"));
        m_parametersView->setAddAction(selector("parametersTableAddItem:"));
        m_parametersView->setDeleteAction(selector("parametersTableRemoveItem:"));
        // This is the type under which dragged rows are written to the pasteboard; the table
        // accepts a drag of its own rows through it and, with no other type registered, no files.
        m_parametersView->registerForDraggedTypes(NSArray::arrayWithObject(TScriptParameter::DragType()));
    }
    // Called here because it needs the pop-up button from the interface file. The menu is filled
    // once for each window.
    setUpActionsButton();
    for (NSTextField* field : {m_refreshTimeField, m_refreshPathField, m_hideAfterDelayField, m_timeoutAfterDelayField,
                               m_refreshNotificationField, m_descriptionField})
        if (field)
            field->setDelegate(this);
    // The last column shows files with their icons, so its plain cell is replaced by a file cell.
    // Drops are limited to file URLs, the same kind droppedPaths() looks for.
    if (m_resourcesView) {
        if (NSTableColumn* last = static_cast<NSTableColumn*>(m_resourcesView->tableColumns()->lastObject())) {
            auto cell = CFRef<NSFileObjectFieldCell*>::adopt(new NSFileObjectFieldCell);
            cell->setFont(NSFont::systemFontOfSize(11));
            cell->setFlippedImage(YES);
            last->setDataCell(cell);
        }
        m_resourcesView->setDataSource(this);
        m_resourcesView->setDelegate(this);
        m_resourcesView->registerForDraggedTypes(NSArray::arrayWithObject(NSPasteboardTypeFileURL));
        m_resourcesView->setTarget(this);
        m_resourcesView->setDoubleAction(selector("openSelectedResource:"));
        m_resourcesView->setDeleteAction(selector("deleteSelectedResource:"));
    }
    if (m_optionsTableView) {
        // Panes missing from the interface file are left out, as an array cannot hold a null
        // entry.
        auto* panes = NSMutableArray::array();
        for (NSView* pane :
             {m_refreshTablePane, m_outputTablePane, m_behaviorTablePane, m_descriptionTablePane, m_otherTablePane})
            if (pane)
                panes->addObject(pane);
        m_optionsTableView->setPanes(panes);
        m_optionsTableView->reloadData();
    }
    // The controls are filled only after delegates, data sources and tabs are in place, since
    // update() reloads the tables and shows or hides tabs. Without a bundle this step is left out.
    if (bundlePath())
        update();
    if (m_optionsTableView)
        m_optionsTableView->scrollRowToVisible(0);
    // The case of a new document: nothing is stored under its name yet, so it starts at a fixed
    // size in the middle of the screen.
    if (shown && !bundlePath()) {
        shown->setFrame(NSMakeRect(0, 0, 560, 420), NO);
        shown->center();
    }
}

void TDocumentWindowController::setUpActionsButton()
{
    if (!m_actionsPopupButton)
        return;
    // One image for every editor window, kept for the program's life.
    static NSImage* actionsImage = nullptr;
    // Retained on purpose, because the static pointer outlives the autorelease pool of this call.
    // If loading fails the pointer stays null, and the next window tries again.
    if (!actionsImage) {
        actionsImage = NSRetain(NSImageUtilities::imageWithResource(ShortString("Actions.png")));
        if (actionsImage) {
            actionsImage->setTemplate(YES);
            actionsImage->setSize(NSMakeSize(16, 16));
        }
    }
    if (m_actionsPopupButton->numberOfItems() == 0)
        m_actionsPopupButton->addItemWithTitle(NSString::string());
    // Item 0 is the face of the button and not a command, so one is added when the menu comes
    // empty. The commands follow it, starting at index 1.
    NSMenuItem* face = m_actionsPopupButton->itemAtIndex(0);
    face->setImage(actionsImage);
    face->setTitle(NSString::string());
    NSMenu* menu = m_actionsPopupButton->menu();
    auto add = [&](const char* title, const char* action) {
        menu->addItem(
            NSMenuItemUtilities::itemWithTitle(NSString::stringWithUTF8String(title), selector(action), this));
    };
    // The document's commands, as a desktop editor's File menu has them: the
    // button stands at the window's top right, over every tab, so they are in
    // sight wherever the user is; the Ctrl keys reach them through the
    // application's main menu. No target: the window's chain passes them on
    // to the document.
    auto command = [&](const char* title, const char* action, const char* key) {
        // An upper-case key letter stands for the Shift key as well: "s" saves and "S" is Save As.
        // An empty key leaves the command without a shortcut.
        auto* item = NSAutorelease(new NSMenuItem(NSString::stringWithUTF8String(title), selector(action),
                                                  NSString::stringWithUTF8String(key)));
        item->setKeyEquivalentModifierMask(NSEventModifierFlagCommand);
        menu->addItem(item);
    };
    command("Save", "saveDocument:", "s");
    command("Save As\u2026", "saveDocumentAs:", "S");
    command("Revert to Saved", "revertDocumentToSaved:", "");
    command("Close", "performClose:", "w");
    menu->addItem(NSMenuItem::separatorItem());
    // These titles are starting values. For the three edit commands, validateMenuItem() puts in
    // the file and application names before the menu is shown.
    add("Edit Script", "editScript:");
    add("Edit Template", "editTemplate:");
    add("Edit in Another Application", "editWithApplication:");
    menu->addItem(NSMenuItem::separatorItem());
    add("Add Files\u2026", "addResources:");
    add("Place on Desktop", "spawn:");
    add("Show Bundle", "showBundle:");
    NSMenu* templates = templateMenu();
    // The submenu is left out when the application has no templates, so no empty menu appears.
    if (templates->numberOfItems() > 0) {
        auto* item = NSAutorelease(new NSMenuItem("Insert HTML Template"_ns, nullptr, ""_ns));
        item->setSubmenu(templates);
        menu->addItem(item);
    }
}

// Changes visibility alone. The bar is laid out again by arrangeItems(), which callers run once
// after their last change. An identifier that is not on the bar is ignored.
void TDocumentWindowController::setTabShown(const char* identifier, bool shown)
{
    if (!m_tabBar)
        return;
    if (NSTabBarItem* item = m_tabBar->itemWithIdentifier(NSString::stringWithUTF8String(identifier)))
        item->setHidden(!shown);
}

// Copies the whole model into the controls, and may run again at any time, as several commands
// below do after changing the model. It writes nothing back and does not raise the change count.
void TDocumentWindowController::update()
{
    TDesktopScript* model = script();
    if (!model)
        return;
    // While this is set, controlTextDidChange() ignores what it is told. There must be no return
    // between here and the end, or the flag would stay set and typing in the fields would no
    // longer reach the model.
    m_filling = true;
    NSFileManager* files = NSFileManager::defaultManager();
    // An editor is pointed at its file only when that file exists; otherwise it keeps what it
    // shows. The call with true gives the path that is opened, while the call with false gives the
    // stored form shown in the fields further down.
    if (NSString* path = model->GetScriptPath(true); path && files->fileExistsAtPath(path) && m_editorView) {
        m_editorView->setFilePath(path);
        m_editorView->setTrackExternalChanges(YES);
    }
    if (NSString* path = model->GetTemplatePath(true); path && files->fileExistsAtPath(path) && m_outputView) {
        m_outputView->setFilePath(path);
        m_outputView->setTrackExternalChanges(YES);
    }
    // The Help tab follows the model: it is there as long as a path for the text is set. Both
    // branches set the tab, so clearing the check box hides it again.
    if (model->GetAboutPath(false)) {
        setTabShown("5", true);
        if (m_aboutView) {
            m_aboutView->setFilePath(model->GetAboutPath(true));
            m_aboutView->setTrackExternalChanges(YES);
        }
    } else {
        setTabShown("5", false);
    }
    if (m_scriptPathField) {
        m_scriptPathField->setStringValue(model->GetScriptPath(false) ? model->GetScriptPath(false) : ""_ns);
        m_scriptPathField->setEditable(NO);
    }
    if (m_templatePathField) {
        m_templatePathField->setStringValue(model->GetTemplatePath(false) ? model->GetTemplatePath(false) : ""_ns);
        m_templatePathField->setEditable(NO);
    }
    if (m_outputPopupButton)
        m_outputPopupButton->selectItemWithTag(model->GetOutput());
    if (m_templateCheckbox)
        m_templateCheckbox->setState(model->GetTemplateEnabled() ? NSControlStateValueOn : NSControlStateValueOff);
    if (m_barKindPopupButton)
        m_barKindPopupButton->selectItemWithTag(model->GetBarKind());
    if (m_aboutCheckBox)
        m_aboutCheckBox->setState(model->GetAboutPath(false) ? NSControlStateValueOn : NSControlStateValueOff);
    if (m_sandboxIncompatibleButton)
        m_sandboxIncompatibleButton->setState(model->IsSandboxIncompatible() ? NSControlStateValueOn
                                                                             : NSControlStateValueOff);
    // Description, refresh path and notification may be unset in the model. The field is then left
    // alone, since it cannot take a null string.
    if (m_descriptionField && model->GetDescription())
        m_descriptionField->setStringValue(model->GetDescription());
    if (m_refreshTimeField)
        m_refreshTimeField->setStringValue(NSString::stringWithFormat("%d", int(model->GetRefreshRate())));
    if (m_refreshPathField && model->GetRefreshPath(false))
        m_refreshPathField->setStringValue(model->GetRefreshPath(false));
    if (m_refreshNotificationField && model->GetRefreshNotification())
        m_refreshNotificationField->setStringValue(model->GetRefreshNotification());
    if (m_refreshKindPopupButton)
        m_refreshKindPopupButton->selectItemWithTag(model->GetRefreshKind());
    // The pages of this tab view carry the refresh kind's number as their identifier, so a new
    // kind needs a page with the same number as its tag in the pop-up button.
    if (m_refreshTabView)
        m_refreshTabView->selectTabViewItemWithIdentifier(
            NSString::stringWithFormat("%d", int(model->GetRefreshKind())));
    if (m_hideAfterDelayField)
        m_hideAfterDelayField->setStringValue(NSString::stringWithFormat("%d", int(model->GetInactivityHideDelay())));
    if (m_timeoutAfterDelayField)
        m_timeoutAfterDelayField->setStringValue(
            NSString::stringWithFormat("%lld", (long long)model->GetTimeoutDelay()));
    if (m_requiresInternetConnectionCheckbox)
        m_requiresInternetConnectionCheckbox->setState(model->GetRequiresInternetConnection() ? NSControlStateValueOn
                                                                                              : NSControlStateValueOff);
    if (m_drawerUserInteractionEnabledCheckbox)
        m_drawerUserInteractionEnabledCheckbox->setState(
            model->GetDrawerUserInteractionEnabled() ? NSControlStateValueOn : NSControlStateValueOff);
    if (m_resourcesView) {
        // The table lists the bundle's files, so without a saved bundle it is disabled and not
        // reloaded.
        m_resourcesView->setEnabled(bundlePath() ? YES : NO);
        if (bundlePath())
            m_resourcesView->reloadData();
    }
    if (m_parametersView)
        m_parametersView->reloadData();
    // Called on each update because the bundle's folder may have changed; it returns early when
    // that folder is already being watched.
    startMonitor();

    const SInt32 output = model->GetOutput();
    // Tabs and panes are arranged for HTML output and for kind 2. With another kind they stay as
    // they were last set.
    if (output == TDesktopScript::kHTMLOutput || output == 2) {
        if (m_aboutCheckBox)
            m_aboutCheckBox->setEnabled(YES);
        // A template goes with HTML output alone, so for kind 2 the box is greyed out whatever its
        // state.
        if (m_templateCheckbox)
            m_templateCheckbox->setEnabled(output == TDesktopScript::kHTMLOutput ? YES : NO);
        if (m_optionsTableView) {
            auto* panes = NSMutableArray::array();
            for (NSView* pane :
                 {m_outputTablePane, m_refreshTablePane, m_behaviorTablePane, m_descriptionTablePane, m_otherTablePane})
                if (pane)
                    panes->addObject(pane);
            m_optionsTableView->setPanes(panes);
            m_optionsTableView->reloadData();
        }
        setTabShown("1", true);
        // Two conditions are needed: HTML output and an enabled template. The template setting is
        // kept when the output kind changes, so switching back to HTML brings the tab back.
        setTabShown("2", output == TDesktopScript::kHTMLOutput && model->GetTemplateEnabled());
        setTabShown("3", true);
    }
    if (m_tabBar)
        m_tabBar->arrangeItems();
    m_filling = false;
}

// Can be called repeatedly: it does nothing for an unsaved document or when the right folder is
// watched, and otherwise points the single monitor at the new folder. The monitor is created once
// and released in the destructor.
void TDocumentWindowController::startMonitor()
{
    NSString* folder = bundlePath();
    if (!folder)
        return;
    // After a save as the folder is another one: watch that.
    if (m_bundleMonitor && m_bundleMonitor->GetPath() && m_bundleMonitor->GetPath()->isEqualToString(folder))
        return;
    if (!m_bundleMonitor) {
        m_bundleMonitor = TDirectoryMonitor::Create();
        m_bundleMonitor->SetDelegate(this);
    }
    m_bundleMonitor->Start(folder, 1.0, 0);
}

// Files added, removed or renamed in the bundle by this window or by another program show up
// through this call. That is why deleteSelectedResource() does not reload the table itself.
void TDocumentWindowController::directoryMonitorPathChanged(id)
{
    if (m_resourcesView)
        m_resourcesView->reloadData();
}

// Three editors share this delegate method, and the notification's object tells which one was
// edited. The document receives the text at once, so a save does not have to ask the editors.
void TDocumentWindowController::textDidChange(NSNotification* notification)
{
    TScriptDocument* owner = scriptDocument();
    if (!owner || !notification)
        return;
    id editor = notification->object();
    if (editor == m_editorView && m_editorView) {
        // The encoding goes along with the text, so the document can write the file in the
        // encoding in which the editor holds it.
        owner->setScriptText(m_editorView->string(), m_editorView->textEncoding());
        // The font is set again after each change, so that inserted text takes on the editor font
        // too.
        m_editorView->setFont(TQuorvaneApplication::edtiorFont(NSApp));
    } else if (editor == m_outputView && m_outputView) {
        owner->setTemplateText(m_outputView->string(), m_outputView->textEncoding());
        m_outputView->setFont(TQuorvaneApplication::edtiorFont(NSApp));
    } else if (editor == m_aboutView && m_aboutView) {
        // The Help text is handed over as its text storage and not as a string, because the fonts
        // and styles are part of it.
        owner->setAboutText(m_aboutView->textStorage());
    } else {
        // An unknown sender must leave before the change count is raised, or the document would
        // appear edited.
        return;
    }
    // An edited text is an edit of the document: it can be saved and the
    // window asks before it closes.
    owner->updateChangeCount(NSChangeDone);
}

// Called while the user types, not when the field is left, so half-typed numbers reach the model
// as well: typing "250" stores 2, then 25, then 250.
void TDocumentWindowController::controlTextDidChange(NSNotification* notification)
{
    TDesktopScript* model = script();
    if (!model || !notification || m_filling)
        return;
    id field = notification->object();
    // The second test keeps a missing field from matching: a null member would otherwise equal a
    // null object in the notification.
    if (field == m_hideAfterDelayField && field) {
        // Numbers are limited for the model only; the field keeps the typed text. With "12000" the
        // field goes on showing that, while the model holds 9999, and the next update() shows the
        // stored value.
        model->SetInactivityHideDelay(SInt32(clampedValue(m_hideAfterDelayField, 9999)));
    } else if (field == m_timeoutAfterDelayField && field) {
        model->SetTimeoutDelay(double(clampedValue(m_timeoutAfterDelayField, 9999)));
    } else if (field == m_refreshTimeField && field) {
        model->SetRefreshRate(SInt32(clampedValue(m_refreshTimeField, 100000)));
    } else if (field == m_refreshPathField && field) {
        NSString* text = m_refreshPathField->stringValue();
        model->SetRefreshPath(text);
        if (text->length() == 0)
            return;
    } else if (field == m_refreshNotificationField && field) {
        NSString* text = m_refreshNotificationField->stringValue();
        model->SetRefreshNotification(text);
        if (text->length() == 0)
            return;
    } else if (field == m_descriptionField && field) {
        model->SetDescription(m_descriptionField->stringValue());
    } else {
        return;
    }
    changeDone();
}

// Called after a save to bring the window in line with the folder on disk. The first save fills
// all controls, since until then there was no bundle to show; later ones need just the monitor, in
// case the document went to another folder.
void TDocumentWindowController::documentSaved(BOOL firstSave)
{
    TScriptDocument* owner = scriptDocument();
    if (!owner || !owner->fileURL())
        return;
    NSString* folder = owner->fileURL()->path();
    // A window opened for a new document had no folder to be named after, so the name is given
    // now. A name that is already set is kept.
    if (NSWindow* shown = window(); shown && (!shown->frameAutosaveName() || shown->frameAutosaveName()->length() == 0))
        shown->setFrameAutosaveName(folder->lastPathComponent());
    // The model learns its folder before update(), which resolves the script and template paths
    // through the model.
    script()->SetBundle(folder);
    if (firstSave)
        update();
    else
        startMonitor();
    // The placed instances of this bundle show the saved state.
    TWorkspace* workspace = TWorkspace::SharedWorkspace();
    TObjectArray* instances = workspace ? workspace->InstancesForPath(folder) : nullptr;
    if (!instances)
        return;
    // Held during the loop because ReloadBundle() runs while the array is being walked, and the
    // array must outlast those calls.
    instances->Retain();
    for (SInt32 i = 0; i < instances->Count(); ++i) {
        auto* instance = dynamic_cast<TScriptInstance*>(static_cast<TObject*>(instances->GetValue(i)));
        // Instances that are not loaded are passed over; there is nothing of theirs on show to
        // refresh.
        if (!instance || !instance->IsLoaded())
            continue;
        instance->ReloadBundle();
    }
    instances->Release();
}

// --- Options commands

void TDocumentWindowController::outputKindChanged(id sender)
{
    if (!script() || !m_outputPopupButton)
        return;
    script()->SetOutput(SInt32(m_outputPopupButton->selectedTag()));
    // The kind decides which tabs, panes and check boxes are available, so the whole window is
    // filled again and not just this control.
    update();
    // Without a sender the call comes from code and not from the user, and the document is then
    // not marked as changed.
    if (sender)
        changeDone();
}

// The tab is switched here directly, with no full update(), as nothing else in the window depends
// on this setting.
void TDocumentWindowController::templateChanged(id)
{
    if (!script() || !m_templateCheckbox)
        return;
    const bool on = m_templateCheckbox->state() == NSControlStateValueOn;
    script()->SetTemplateEnabled(on);
    setTabShown("2", on);
    if (m_tabBar)
        m_tabBar->arrangeItems();
    changeDone();
}

// The value stored is the selected item's tag and not its position, so the menu's items can be
// reordered without changing what bundles mean.
void TDocumentWindowController::barKindChanged(id sender)
{
    auto* button = dynamic_cast<NSPopUpButton*>(static_cast<NSObject*>(sender));
    if (!script() || !button)
        return;
    script()->SetBarKind(SInt32(button->selectedTag()));
    changeDone();
}

// Two check boxes share this action and are told apart by the pointer that sent it. A further box
// needs its own branch here as well as a line in update() that shows its state.
void TDocumentWindowController::behaviorOptionChanged(id sender)
{
    auto* box = dynamic_cast<NSButton*>(static_cast<NSObject*>(sender));
    if (!script() || !box)
        return;
    const bool on = box->state() == NSControlStateValueOn;
    if (box == m_requiresInternetConnectionCheckbox)
        script()->SetRequiresInternetConnection(on);
    else if (box == m_drawerUserInteractionEnabledCheckbox)
        script()->SetDrawerUserInteractionEnabled(on);
    changeDone();
}

void TDocumentWindowController::sandboxIncompatibleChanged(id sender)
{
    auto* box = dynamic_cast<NSButton*>(static_cast<NSObject*>(sender));
    if (!script() || !box)
        return;
    script()->SetSandboxIncompatible(box->state() == NSControlStateValueOn);
    changeDone();
}

void TDocumentWindowController::aboutChanged(id)
{
    if (!script() || !m_aboutCheckBox)
        return;
    // The box stands for a file name: on stores the fixed name "about.rtf", off stores nil. A
    // bundle that had another name for this text gets "about.rtf" once the box is cleared and set
    // again.
    script()->SetAboutPath(m_aboutCheckBox->state() == NSControlStateValueOn ? "about.rtf"_ns : nullptr);
    update();
    changeDone();
}

// The page for the kind is selected even if the kind stays the same, but the document counts as
// changed only if it differs. The comparison has to be made before the setter, which overwrites
// the old value.
void TDocumentWindowController::refreshKindChanged(id)
{
    if (!script() || !m_refreshKindPopupButton)
        return;
    const SInt32 kind = SInt32(m_refreshKindPopupButton->selectedTag());
    const bool differed = kind != script()->GetRefreshKind();
    script()->SetRefreshKind(kind);
    if (m_refreshTabView)
        m_refreshTabView->selectTabViewItemWithIdentifier(NSString::stringWithFormat("%d", int(kind)));
    if (differed)
        changeDone();
}

void TDocumentWindowController::chooseScriptPath(id)
{
    chooseBundleFile(true);
}

void TDocumentWindowController::chooseTemplatePath(id)
{
    chooseBundleFile(false);
}

// Serves both the script and the template. This controller is the panel's delegate, so the three
// panel methods below run while the panel is open and keep the choice inside the bundle.
void TDocumentWindowController::chooseBundleFile(bool isScript)
{
    NSString* folder = bundlePath();
    TDesktopScript* model = script();
    if (!model)
        return;
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(NO);
    panel->setAllowsMultipleSelection(NO);
    panel->setCanCreateDirectories(NO);
    if (folder)
        panel->setDirectoryURL(NSURL::fileURLWithPath(folder));
    panel->setDelegate(this);
    // The panel is limited by content type: source code for the script, HTML for the template.
    panel->setAllowedFileTypes(NSArray::arrayWithObject(isScript ? "public.source-code"_ns : "public.html"_ns));
    if (panel->runModal() != NSModalResponseOK || panel->URLs()->count() == 0)
        return;
    NSString* chosen = static_cast<NSURL*>(panel->URLs()->objectAtIndex(0))->path();
    // Only what the panel let through is taken, whatever answered it.
    if (!panelValidateURL(panel, NSURL::fileURLWithPath(chosen), nullptr))
        return;
    // Relative to the bundle, also from a sub-folder: the bundle may move
    // (installing does), and the runtime runs nothing outside it.
    NSString* stored = folder ? DocumentWindowUnit::PathRelativeToFolder(chosen, folder) : nullptr;
    // Nil here means the bundle folder itself was chosen or there is no folder; neither can be
    // stored as a file, and the model is left as it was.
    if (!stored)
        return;
    if (isScript) {
        model->SetScriptPath(stored);
        if (m_scriptPathField)
            m_scriptPathField->setStringValue(stored);
    } else {
        model->SetTemplatePath(stored);
        if (m_templatePathField)
            m_templatePathField->setStringValue(stored);
    }
    // The model is set first, then update() loads the chosen file into its editor, and the
    // document is marked as changed last.
    update();
    changeDone();
}

// Decides which entries the panel lets the user pick. The bundle folder needs its own test,
// because IsPathInFolder() counts a folder as lying in itself.
BOOL TDocumentWindowController::panelShouldEnableURL(NSSavePanel*, NSURL* url)
{
    NSString* folder = bundlePath();
    NSString* path = url ? url->path() : nullptr;
    if (!folder || !path || !DocumentWindowUnit::IsPathInFolder(path, folder) ||
        NSStringPathUtilities::comparePaths(path, folder))
        return NO;
    TDesktopScript* model = script();
    // When the bundle names a shell, the new script must end like the old one, so that the same
    // shell can run it: with "run.py" stored, "other.py" is offered and "other.rb" is not. A
    // bundle without that property, or without a stored script, takes files of any ending.
    if (model && model->IsPropertyDefined("shell")) {
        NSString* stored = model->GetScriptPath(false);
        NSString* extension = stored ? stored->pathExtension() : nullptr;
        if (extension && !path->hasSuffix(extension))
            return NO;
    }
    return YES;
}

// Browsing out of the bundle is answered by sending the panel back to the bundle's folder. Its
// sub-folders count as inside, so the user can move about in them.
void TDocumentWindowController::panelDidChangeToDirectoryURL(NSSavePanel* sender, NSURL* url)
{
    NSString* folder = bundlePath();
    if (sender && folder && url && !DocumentWindowUnit::IsPathInFolder(url->path(), folder))
        sender->setDirectoryURL(NSURL::fileURLWithPath(folder));
}

// Without a bundle folder the answer is NO. chooseBundleFile() calls this itself too, once the
// panel has returned.
BOOL TDocumentWindowController::panelValidateURL(NSSavePanel*, NSURL* url, NSError**)
{
    NSString* folder = bundlePath();
    return folder && url && DocumentWindowUnit::IsPathInFolder(url->path(), folder) ? YES : NO;
}

// Unlike script and template, the path watched for refreshing may be a folder and may lie
// anywhere. It is therefore stored as chosen, in full, and the panel gets no delegate to restrict
// it.
void TDocumentWindowController::chooseRefreshPath(id)
{
    if (!script())
        return;
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(YES);
    panel->setAllowsMultipleSelection(NO);
    panel->setCanCreateDirectories(YES);
    if (panel->runModal() != NSModalResponseOK || panel->URLs()->count() == 0)
        return;
    NSString* chosen = static_cast<NSURL*>(panel->URLs()->objectAtIndex(0))->path();
    // Access to the chosen path is started before the path is stored in the model.
    SandboxUtilities::StartAccessingBookmark(chosen);
    script()->SetRefreshPath(chosen);
    if (m_refreshPathField)
        m_refreshPathField->setStringValue(chosen);
    changeDone();
}

void TDocumentWindowController::chooseDefaultStyle(id sender)
{
    auto* button = dynamic_cast<NSView*>(static_cast<NSObject*>(sender));
    if (!script() || !button)
        return;
    // The style controller edits the model's own style, so there is nothing to copy back when the
    // popover closes. Adopting both objects balances the reference that new gave.
    auto style = CFRef<TScriptStyleController*>::adopt(new TScriptStyleController(script()));
    style->setRestoreDefaultsButtonEnabled(NO);
    auto popover = CFRef<NSPopoverController*>::adopt(new NSPopoverController(style));
    popover->setDelegate(this);
    popover->showRelativeToRect(button->bounds(), button, NSMaxYEdge);
}

// The font and colour panels belong to what is being edited in the popover, but working in one
// takes the key status away from the window. While one of them is key the popover stays open.
// Asking whether a panel exists first avoids creating it just for the comparison.
BOOL TDocumentWindowController::popoverControllerShouldClose(id)
{
    NSWindow* key = NSApp ? NSApp->keyWindow() : nullptr;
    if (key && NSFontPanel::sharedFontPanelExists() && key == NSFontPanel::sharedFontPanel())
        return NO;
    if (key && NSColorPanel::sharedColorPanelExists() && key == NSColorPanel::sharedColorPanel())
        return NO;
    return YES;
}

void TDocumentWindowController::popoverControllerDidClose(id)
{
    if (NSColorPanel::sharedColorPanelExists()) {
        // The shared colour panel is cut off from the popover's controls before it is closed, so
        // that a later colour change is not sent to a control that has gone. The font manager
        // below is treated in the same way.
        NSColorPanel* colors = NSColorPanel::sharedColorPanel();
        colors->setTarget(nullptr);
        colors->setAction(nullptr);
        colors->close();
    }
    NSFontManager* fonts = NSFontManager::sharedFontManager();
    fonts->setTarget(nullptr);
    fonts->setAction(nullptr);
    if (NSFontPanel::sharedFontPanelExists())
        NSFontPanel::sharedFontPanel()->close();
    // What was done in the popover is not known here, so the document counts as changed each time
    // one closes.
    changeDone();
}

void TDocumentWindowController::spawn(id)
{
    // An unsaved document has no folder from which an instance could run, so it cannot be placed
    // on the desktop.
    if (!bundlePath() || !script())
        return;
    TWorkspace* workspace = TWorkspace::SharedWorkspace();
    if (!workspace || !workspace->Instantiate(script()))
        return;
    id delegate = NSApp ? NSApp->delegate() : nullptr;
    // Editing mode is started only if the application's delegate offers it; the notice of the
    // changed instances that follows is sent either way.
    if (delegate && delegate->respondsToSelector(selector("startEditing")))
        TQuorvaneApplication::startEditing(NSApp);
    TQuorvaneApplication::instancesChanged(NSApp);
}

void TDocumentWindowController::showBundle(id)
{
    // Selecting a file within the bundle makes the file viewer open the bundle's folder; selecting
    // the folder itself would show its parent.
    if (NSString* folder = bundlePath())
        NSWorkspace::sharedWorkspace()->activateFileViewerSelectingURLs(
            NSArray::arrayWithObject(NSURL::fileURLWithPath(folder->stringByAppendingPathComponent("info.plist"_ns))));
}

// --- Parameters page

TScriptParameter* TDocumentWindowController::parameterAtRow(NSInteger row) const
{
    // The one place where a table row becomes a parameter. Rows out of range give null, among them
    // -1, the table's value for no selection or no clicked row, so callers test the result and not
    // the row.
    TDesktopScript* model = script();
    if (!model || row < 0 || row >= NSInteger(model->GetParameters()->Count()))
        return nullptr;
    return model->GetParameter(SInt32(row));
}

void TDocumentWindowController::parametersTableAddItem(id)
{
    TParameterWindowController::open(this);
}

void TDocumentWindowController::addParameter(NSInteger tag)
{
    TDesktopScript* model = script();
    if (!model || !m_parametersView)
        return;
    const NSInteger count = NSInteger(model->GetParameters()->Count());
    NSInteger selected = m_parametersView->selectedRow();
    // Without a usable selection the last row stands in, so the new parameter goes to the end.
    // With three parameters and none selected, selected becomes 2 and the insertion index 3; in an
    // empty list it becomes -1 and the index 0. With row 0 selected the new one gets index 1.
    if (selected < 0 || selected >= count)
        selected = count - 1;
    TScriptParameter* made = nullptr;
    const ShortString name("Untitled");
    // The tag chooses the kind of parameter. An unknown tag leaves before the model is touched.
    switch (tag) {
    case 1:
        made = TScriptTextParameter::Parameter(name);
        break;
    case 2:
        made = TScriptCheckBoxParameter::Parameter(name);
        break;
    case 3:
        made = TScriptSliderParameter::Parameter(name);
        break;
    case 4:
        made = TScriptPopupParameter::Parameter(name);
        break;
    case 5:
        made = TScriptPathParameter::Parameter(name);
        break;
    case 6:
        made = TScriptSectionHeaderParameter::Parameter(name);
        break;
    case 7:
        made = TScriptColorParameter::Parameter(name);
        break;
    case 8:
        made = TScriptFontParameter::Parameter(name);
        break;
    default:
        return;
    }
    model->InsertParameter(made, SInt32(selected + 1));
    // The reload has to come before the selection, as the table does not know the new row until
    // then.
    m_parametersView->reloadData();
    m_parametersView->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(selected + 1)), NO);
    // The details open at once on the new row, since "Untitled" is just a starting name. This
    // controller is the delegate, so that changes come back through scriptParameterChanged().
    auto details = CFRef<TParameterDetailsController*>::adopt(new TParameterDetailsController(made));
    details->setDelegate(this);
    NSPopoverTableViewHelpers::showRelativeToTableView(details, m_parametersView, 0, selected + 1);
    changeDone();
}

// Appends a group of parameters under a "Style" heading. The second name in each call is the one a
// script sees as the key, and existing parameters are neither checked nor replaced: calling this
// twice gives two groups.
void TDocumentWindowController::addStandardStyles()
{
    TDesktopScript* model = script();
    if (!model)
        return;
    // The count is read afresh for each call, so the parameters end up in the order of the calls
    // below.
    auto append = [model](TScriptParameter* parameter) {
        model->InsertParameter(parameter, SInt32(model->GetParameters()->Count()));
    };
    append(TScriptSectionHeaderParameter::Parameter(ShortString("Style")));
    append(TScriptFontParameter::Parameter(ShortString("Font"), ShortString("font"), nullptr));
    append(TScriptColorParameter::Parameter(ShortString("Text Color"), ShortString("color"), NSColor::blackColor()));
    append(TScriptColorParameter::Parameter(ShortString("Background Color"), ShortString("bgcolor"),
                                            NSColor::clearColor()));
    TScriptSliderParameter* radius =
        TScriptSliderParameter::Parameter(ShortString("Border Radius"), ShortString("br"), nullptr);
    radius->SetMinimumValue(0);
    radius->SetMaximumValue(12);
    radius->SetTickMarks(12);
    radius->SetOnlyStopAtTickMarks(true);
    append(radius);
    if (m_parametersView)
        m_parametersView->reloadData();
    changeDone();
}

void TDocumentWindowController::addStandardStylesCommand(id)
{
    addStandardStyles();
}

void TDocumentWindowController::parametersTableRemoveItem(id sender)
{
    // The command may come from the table itself or from another control. If the sender is no
    // table, the parameters table is used.
    auto* table = dynamic_cast<NSTableView*>(static_cast<NSObject*>(sender));
    if (!table)
        table = m_parametersView;
    TDesktopScript* model = script();
    if (!model || !table)
        return;
    if (TScriptParameter* parameter = parameterAtRow(table->selectedRow()))
        model->RemoveParameter(parameter);
    // The rows below a removed one move up, so the whole table is reloaded and not a single row.
    table->reloadData();
    recordEdit();
}

void TDocumentWindowController::removeSelectedParameter(id)
{
    parametersTableRemoveItem(m_parametersView);
}

void TDocumentWindowController::parametersTableDoubleClicked(id sender)
{
    auto* table = dynamic_cast<NSTableView*>(static_cast<NSObject*>(sender));
    if (!table)
        return;
    TScriptParameter* parameter = parameterAtRow(table->clickedRow());
    if (!parameter)
        return;
    // The clicked column decides: 0 opens the name and key details, 1 the settings of the
    // parameter's kind, and 2 edits the default value in place. A click below the rows has already
    // been dropped, as it gives no parameter.
    switch (table->clickedColumn()) {
    case 0: {
        auto details = CFRef<TParameterDetailsController*>::adopt(new TParameterDetailsController(parameter));
        details->setDelegate(this);
        NSPopoverTableViewHelpers::showRelativeToClickedCell(details, table);
        break;
    }
    case 1: {
        TScriptParameterSettingsController* settings =
            TScriptParameterSettingsController::controllerForParameter(parameter);
        // Not all kinds of parameter have settings of their own; for the others the double click
        // does nothing.
        if (!settings)
            return;
        settings->setDelegate(this);
        NSPopoverTableViewHelpers::showRelativeToClickedCell(settings, table);
        break;
    }
    case 2:
        table->editColumn(2, table->clickedRow(), nullptr, YES);
        break;
    default:
        break;
    }
}

// Details and settings can alter the name, the description or the value, so all columns are
// reloaded.
void TDocumentWindowController::scriptParameterChanged(id)
{
    if (m_parametersView)
        m_parametersView->reloadData();
    recordEdit();
}

// The cell reports just its new value and not the row, so the selected row is taken as the one
// being edited. With no selection the value is dropped.
void TDocumentWindowController::pathCellValueChanged(id value)
{
    const NSInteger row = m_parametersView ? m_parametersView->selectedRow() : -1;
    TScriptParameter* parameter = parameterAtRow(row);
    if (!parameter)
        return;
    parameter->SetValue(value);
    // Redraws the one cell that changed: column 2 holds the default value.
    m_parametersView->reloadDataForRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)),
                                              NSIndexSet::indexSetWithIndex(2));
    recordEdit();
}

// A font manager passes on a change, such as bolder or larger, and not a finished font. The new
// font comes from applying that change to the parameter's present font, so the value has to be
// read before it is set.
void TDocumentWindowController::fontCellValueChanged(id fontManager)
{
    const NSInteger row = m_parametersView ? m_parametersView->selectedRow() : -1;
    TScriptParameter* parameter = parameterAtRow(row);
    auto* manager = dynamic_cast<NSFontManager*>(static_cast<NSObject*>(fontManager));
    if (!parameter || !manager)
        return;
    parameter->SetValue(manager->convertFont(dynamic_cast<NSFont*>(static_cast<NSObject*>(parameter->GetValue()))));
    m_parametersView->reloadDataForRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(row)),
                                              NSIndexSet::indexSetWithIndex(2));
    recordEdit();
}

// --- Resources page

BOOL TDocumentWindowController::addResource(NSString* path)
{
    // Copies one dropped file or folder into the top level of the bundle, under its own name. A
    // failure, for example because that name is taken there, is printed, shown in an alert and
    // answered with NO; the existing file is not replaced.
    NSString* folder = bundlePath();
    if (!folder || !path)
        return NO;
    // Stays null unless one of the two branches below sets it, and showAlertForError() shows
    // nothing for null.
    NSError* error = nullptr;
    // A folder that holds the bundle would be copied into itself.
    if (DocumentWindowUnit::IsPathInFolder(folder, path)) {
        error = NSError::errorWithDomain(
            NSCocoaErrorDomain, 0,
            NSDictionary::dictionaryWithObject(
                NSString::stringWithFormat("\u201C%@\u201D holds the bundle and cannot be copied into it.",
                                           path->lastPathComponent()),
                NSLocalizedDescriptionKey));
    } else if (NSFileManager::defaultManager()->copyItemAtPath(
                   path, folder->stringByAppendingPathComponent(path->lastPathComponent()), &error)) {
        return YES;
    }
    std::printf("Failed to copy resource %s\n", NSStringShortStringUtilities::shortUTF8String(path).str().c_str());
    std::fflush(stdout);
    showAlertForError(error);
    return NO;
}

void TDocumentWindowController::addResources(id)
{
    NSString* folder = bundlePath();
    if (!folder)
        return;
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(YES);
    panel->setAllowsMultipleSelection(YES);
    panel->setCanCreateDirectories(NO);
    if (panel->runModal() == NSModalResponseOK) {
        // A failed entry shows its own alert and the loop goes on with the next, so one bad choice
        // does not hold up the others.
        for (id entry : *panel->URLs()) {
            NSString* path = static_cast<NSURL*>(entry)->path();
            NSError* error = nullptr;
            if (DocumentWindowUnit::IsPathInFolder(folder, path))
                error = NSError::errorWithDomain(
                    NSCocoaErrorDomain, 0,
                    NSDictionary::dictionaryWithObject(
                        NSString::stringWithFormat("\u201C%@\u201D holds the bundle and cannot be copied into it.",
                                                   path->lastPathComponent()),
                        NSLocalizedDescriptionKey));
            else if (NSFileManager::defaultManager()->copyItemAtPath(
                         path, folder->stringByAppendingPathComponent(path->lastPathComponent()), &error))
                continue;
            showAlertForError(error);
        }
    }
    // Reloaded at once, also after a cancel, without waiting for the monitor to notice the new
    // files.
    if (m_resourcesView)
        m_resourcesView->reloadData();
}

void TDocumentWindowController::openSelectedResource(id sender)
{
    auto* table = dynamic_cast<NSTableView*>(static_cast<NSObject*>(sender));
    TDesktopScript* model = script();
    // A double click on the header or on empty space has no row and gives -1.
    if (!table || !model || table->clickedRow() < 0)
        return;
    NSArray* contents = model->GetBundleContents(false);
    // The list can have become shorter since the table was drawn, so the row is checked again
    // before it is used.
    if (!contents || table->clickedRow() >= NSInteger(contents->count()))
        return;
    // A bundle from elsewhere may hold anything: only documents are handed to the desktop.
    auto* path = static_cast<NSString*>(contents->objectAtIndex(NSUInteger(table->clickedRow())));
    const OpenLinkPolicy::Verdict verdict = OpenLinkPolicy::judgeDocument(path);
    if (verdict.allowed) {
        NSWorkspace::sharedWorkspace()->openFile(path);
        return;
    }
    // A refused file is not opened in another way; the reason is printed and the user hears a
    // beep.
    std::printf("%s\n", verdict.message.c_str());
    std::fflush(stdout);
    NSBeep();
}

void TDocumentWindowController::deleteSelectedResource(id sender)
{
    auto* table = dynamic_cast<NSTableView*>(static_cast<NSObject*>(sender));
    // A menu command sends no table, so the resources table stands in. Here the selected row
    // counts, while opening by double click goes by the clicked one.
    if (!table)
        table = m_resourcesView;
    TDesktopScript* model = script();
    NSArray* contents = model ? model->GetBundleContents(false) : nullptr;
    const NSInteger row = table ? table->selectedRow() : -1;
    if (!contents || row < 0 || row >= NSInteger(contents->count()))
        return;
    auto* path = static_cast<NSString*>(contents->objectAtIndex(NSUInteger(row)));
    // The property list holds the bundle's settings, and the bundle cannot be read without it, so
    // it may not be removed here. The comparison ignores case, so "Info.plist" is protected as
    // well.
    if (path->lastPathComponent()->caseInsensitiveCompare("info.plist"_ns) == NSOrderedSame) {
        NSBeep();
        return;
    }
    NSAlert* alert = NSAutorelease(new NSAlert);
    alert->setMessageText(
        NSString::stringWithFormat("Are you sure you want to move \"%@\" to the trash?", path->lastPathComponent()));
    alert->addButtonWithTitle("Yes"_ns);
    alert->addButtonWithTitle("No"_ns);
    // The first button is "Yes"; another answer leaves the file where it is.
    if (alert->runModal() != NSAlertFirstButtonReturn)
        return;
    // The file goes to the trash and can be taken back from there. The table follows when the
    // monitor reports the changed folder.
    NSWorkspace::sharedWorkspace()->recycleURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(path)), nullptr);
}

namespace {

// The file to open is the one recorded in the menu item at its last validation, not one worked out
// now. An item that was not validated has no dictionary, and nothing happens.
void openDescription(id sender)
{
    auto* item = dynamic_cast<NSMenuItem*>(static_cast<NSObject*>(sender));
    auto* description = item ? dynamic_cast<NSDictionary*>(static_cast<NSObject*>(item->representedObject())) : nullptr;
    if (!description)
        return;
    DocumentWindowUnit::OpenFileWithApplication(
        dynamic_cast<NSString*>(static_cast<NSObject*>(description->objectForKey("path"_ns))),
        dynamic_cast<NSString*>(static_cast<NSObject*>(description->objectForKey("preferredApplication"_ns))));
}

// Lets a path that may be nil be passed straight on; the preparation of the menu item answers a
// nil URL with NO.
NSURL* fileURLOrNil(NSString* path)
{
    return path ? NSURL::fileURLWithPath(path) : nullptr;
}

}   // namespace

// The three edit commands act alike, because the difference lies in the dictionary that
// validateMenuItem() attached to each item. They stay separate so that each can be validated by
// its own action.
void TDocumentWindowController::editScript(id sender)
{
    openDescription(sender);
}

void TDocumentWindowController::editTemplate(id sender)
{
    openDescription(sender);
}

void TDocumentWindowController::editWithApplication(id sender)
{
    openDescription(sender);
}

// Does more than enable items: for the edit commands it also sets the title, the icon and the file
// to open. That keeps them up to date with the model, as validation takes place before the menu is
// shown.
BOOL TDocumentWindowController::validateMenuItem(NSMenuItem* item)
{
    TDesktopScript* model = script();
    if (!item || !model)
        return YES;
    const SEL action = item->action();
    if (action == selector("editScript:"))
        return DocumentWindowUnit::EditInExternalEditorForMenuItem(fileURLOrNil(model->GetScriptPath(true)),
                                                                   "Script"_ns, item);
    if (action == selector("editTemplate:")) {
        // Without a template the item is hidden and not merely greyed out, and it must be shown
        // again explicitly once there is one.
        if (!model->IsTemplateAvailable()) {
            item->setHidden(YES);
            return NO;
        }
        item->setHidden(NO);
        return DocumentWindowUnit::EditInExternalEditorForMenuItem(fileURLOrNil(model->GetTemplatePath(true)),
                                                                   "Template"_ns, item);
    }
    if (action == selector("editWithApplication:")) {
        NSWindow* shown = window();
        auto* editor =
            shown ? dynamic_cast<NSTextEditorView*>(static_cast<NSObject*>(shown->firstResponder())) : nullptr;
        // The command applies to the editor that has the focus. The class must match exactly, so
        // views derived from the text editor are not accepted, and neither is a field or a table.
        if (!editor || editor->classObject() != NSTextEditorView::classObject())
            return NO;
        return DocumentWindowUnit::EditInExternalEditorForMenuItem(editor->fileURL(), nullptr, item);
    }
    return YES;
}

// Builds a menu with one item for each file in the application's "HTML Templates" folder, titled
// with the file's name without extension. If the folder is missing the menu is empty but not null,
// so the caller can ask for its item count.
NSMenu* TDocumentWindowController::templateMenu()
{
    auto* menu = NSAutorelease(new NSMenu(NSString::string()));
    NSString* folder = NSBundleUtilities::pathForResource(NSBundle::mainBundle(), "HTML Templates"_ns);
    if (!folder)
        return menu;
    for (id entry : *NSFileManagerUtilities::directoryContents(NSFileManager::defaultManager(), folder)) {
        auto* path = static_cast<NSString*>(entry);
        NSMenuItem* item = NSMenuItemUtilities::itemWithTitle(
            NSStringPathUtilities::lastPathComponentWithoutExtension(path), selector("insertTemplate:"), this);
        // The full path stays with the item, as the title has lost the folder and the extension
        // that insertTemplate() needs.
        item->setRepresentedObject(path);
        menu->addItem(item);
    }
    return menu;
}

void TDocumentWindowController::insertTemplate(id sender)
{
    auto* item = dynamic_cast<NSMenuItem*>(static_cast<NSObject*>(sender));
    auto* path = item ? dynamic_cast<NSString*>(static_cast<NSObject*>(item->representedObject())) : nullptr;
    NSString* text = path ? NSString::stringWithContentsOfFile(path, NSUTF8StringEncoding) : nullptr;
    // Checked before the editor is touched: a template that cannot be read as UTF-8 leaves the
    // present text as it is.
    if (!text || !m_outputView)
        return;
    // As typing would: the document hears of the new text.
    const NSRange whole = NSMakeRange(0, m_outputView->string()->length());
    // The range covers the whole text, so the chosen template replaces what is there and is not
    // added to it. didChangeText() then brings the new text to the document by way of
    // textDidChange().
    m_outputView->setSelectedRange(whole);
    m_outputView->replaceCharactersInRange(whole, text);
    m_outputView->didChangeText();
}

// --- Tables

NSInteger TDocumentWindowController::numberOfRowsInTableView(NSTableView* tableView)
{
    TDesktopScript* model = script();
    if (!model)
        return 0;
    if (tableView == m_parametersView)
        return NSInteger(model->GetParameters()->Count());
    if (tableView == m_resourcesView) {
        // The count asks for the contents with true, the other table methods with false. Rows are
        // indexes into this list, so all of them have to see the same order.
        NSArray* contents = model->GetBundleContents(true);
        return contents ? NSInteger(contents->count()) : 0;
    }
    return 0;
}

// Supplies the cell values of both tables. In the resources table the value is a file path, which
// the file cell set in awakeFromNib() draws; in the parameters table it depends on the column.
id TDocumentWindowController::tableViewObjectValueForTableColumnRow(NSTableView* tableView, NSTableColumn* column,
                                                                    NSInteger row)
{
    TDesktopScript* model = script();
    if (!model)
        return nullptr;
    if (tableView == m_resourcesView) {
        NSArray* contents = model->GetBundleContents(false);
        // The folder can change between counting and drawing, so the row is checked against the
        // present list and a missing one gives nil.
        return contents && row >= 0 && row < NSInteger(contents->count()) ? contents->objectAtIndex(NSUInteger(row))
                                                                          : nullptr;
    }
    if (tableView != m_parametersView)
        return nullptr;
    TScriptParameter* parameter = parameterAtRow(row);
    if (!parameter)
        return nullptr;
    if (isColumn(column, "name"))
        return ns(parameter->GetName());
    if (isColumn(column, "value"))
        return ns(parameter->GetDescription());
    // Returned as the object it is, be it text, number, colour or font, because the parameter's
    // own cell from tableColumnDataCellForRow() draws it.
    if (isColumn(column, "defaultValue"))
        return parameter->GetValue();
    return nullptr;
}

void TDocumentWindowController::tableViewSetObjectValueForTableColumnRow(NSTableView* tableView, id value,
                                                                         NSTableColumn* column, NSInteger row)
{
    TScriptParameter* parameter = tableView == m_parametersView ? parameterAtRow(row) : nullptr;
    // Only the default value is changed within the table. Names and descriptions are edited in the
    // popovers that a double click opens.
    if (!parameter || !isColumn(column, "defaultValue"))
        return;
    parameter->SetValue(value);
    recordEdit();
}

BOOL TDocumentWindowController::tableViewIsGroupRow(NSTableView* tableView, NSInteger row)
{
    if (tableView != m_parametersView || !script())
        return NO;
    // Section headings are drawn as group rows. For a row out of range the parameter is null, the
    // cast gives null as well, and the answer is NO.
    return dynamic_cast<TScriptSectionHeaderParameter*>(parameterAtRow(row)) ? YES : NO;
}

NSCell* TDocumentWindowController::tableColumnDataCellForRow(NSCustomTableColumn* column, SInt32 row)
{
    // The default value's column needs a different control for each row, such as a check box or a
    // slider, so the parameter provides its cell. All other cells come from the column.
    if (isColumn(column, "defaultValue"))
        if (TScriptParameter* parameter = parameterAtRow(row))
            return parameter->GetDataCell();
    return column ? column->dataCell() : nullptr;
}

BOOL TDocumentWindowController::tableViewWriteRowsWithIndexesToPasteboard(NSTableView* tableView, NSIndexSet* rows,
                                                                          NSPasteboard* pasteboard)
{
    // Rows of the parameters table can be dragged to reorder them. The resources table refuses, so
    // its files cannot be dragged out.
    if (tableView != m_parametersView)
        return NO;
    writeIndexes(rows, pasteboard, TScriptParameter::DragType());
    return YES;
}

NSDragOperation TDocumentWindowController::tableViewValidateDrop(NSTableView* tableView, NSDraggingInfo* info,
                                                                 NSInteger, NSTableViewDropOperation operation)
{
    if (!bundlePath())
        return NSDragOperationNone;
    // Parameters are dropped between rows, since the drop sets an order; a drop onto a row has no
    // meaning here.
    if (tableView == m_parametersView)
        return operation == NSTableViewDropAbove ? NSDragOperationEvery : NSDragOperationNone;
    if (tableView != m_resourcesView || !info)
        return NSDragOperationNone;
    // If one of the dragged files is already in the bundle the whole drop is refused, which also
    // covers a file dragged from the bundle's own folder.
    NSArray* contents = script()->GetBundleContents(false);
    for (NSString* path : droppedPaths(info->draggingPasteboard()))
        if (contents && contents->containsObject(path))
            return NSDragOperationNone;
    return operation == NSTableViewDropAbove ? NSDragOperationCopy : NSDragOperationNone;
}

BOOL TDocumentWindowController::tableViewAcceptDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                                                    NSTableViewDropOperation)
{
    if (!info)
        return NO;
    NSPasteboard* pasteboard = info->draggingPasteboard();
    if (tableView == m_parametersView) {
        TDesktopScript* model = script();
        const NSInteger from = firstIndex(pasteboard, TScriptParameter::DragType());
        const NSInteger count = model ? NSInteger(model->GetParameters()->Count()) : 0;
        // Covers a pasteboard without our type, where the index is -1, and a row that no longer
        // exists.
        if (from < 0 || from >= count)
            return NO;
        // The drop row counts the gaps while the dragged row is still in place; once it is taken
        // out, the rows after it move up by one. With five parameters, row 1 dropped at gap 4 goes
        // to index 3, and at gap 5 to index 4, while row 3 dropped at gap 1 goes to index 1.
        const NSInteger to = std::min(row > from ? row - 1 : row, count - 1);
        model->GetParameters()->Reorder(SInt32(from), SInt32(to));
        recordEdit();
        tableView->reloadData();
        return YES;
    }
    if (tableView != m_resourcesView)
        return NO;
    BOOL added = NO;
    for (NSString* path : droppedPaths(pasteboard))
        added = addResource(path);
    if (added)
        tableView->reloadData();
    return added;
}

// --- New documents

BOOL TDocumentWindowController::loadTemplate(NSString* path)
{
    TScriptDocument* owner = scriptDocument();
    if (!owner || !path)
        return NO;
    // Asking for the window loads the interface file, so that the editors and fields used below
    // exist.
    window();
    NSArray* entries = NSFileManagerUtilities::directoryContents(NSFileManager::defaultManager(), path);
    // The document is given the template's files before the settings are read.
    owner->setTemplateFiles(entries);
    NSDictionary* settings = dictionaryInFile(path->stringByAppendingPathComponent("info.plist"_ns));
    // A folder without a readable property list is no template: the reason is printed and NO
    // returned, with the model unchanged.
    if (!settings) {
        std::printf("template has no info.plist!\n");
        std::fflush(stdout);
        return NO;
    }
    TDesktopScript* model = script();
    // The template's settings are added to the model that the new document already has; the model
    // is not replaced.
    model->AddProperties(settings);
    auto* scriptName = dynamic_cast<NSString*>(settings->objectForKey("script"_ns));
    auto* templateName = dynamic_cast<NSString*>(settings->objectForKey("template"_ns));
    for (id entry : *entries) {
        auto* file = static_cast<NSString*>(entry);
        NSString* name = file->lastPathComponent();
        // The settings name the script and the template file, and the names are matched without
        // regard to case, so "Index.html" is found for "index.html". The comparison is with the
        // last path component, so a name with a folder in it finds nothing.
        if (scriptName && name->compare(scriptName, NSCaseInsensitiveSearch) == NSOrderedSame)
            loadAsEdited(m_editorView, m_scriptPathField, file);
        if (templateName && name->compare(templateName, NSCaseInsensitiveSearch) == NSOrderedSame)
            loadAsEdited(m_outputView, m_templatePathField, file);
    }
    return YES;
}

BOOL TDocumentWindowController::loadDarerod(NSString* path)
{
    TScriptDocument* owner = scriptDocument();
    NSDictionary* settings = path ? dictionaryInFile(path) : nullptr;
    // A missing path, an unreadable file and a document of another kind all end here, before the
    // window is loaded.
    if (!owner || !settings)
        return NO;
    window();
    TDesktopScript* model = nullptr;
    // Holds the one model being built and releases the one it replaces, so that several keys in
    // the same file do not leak. Later keys win: an "ImageURL" replaces a model made for
    // "FilePath" or "Command".
    auto decide = [&model](TDesktopScript* made) {
        if (model)
            model->Release();
        model = made;
    };
    if (auto* command = dynamic_cast<NSString*>(settings->objectForKey("Command"_ns))) {
        decide(TDesktopScript::Create());
        model->ImportDarerodProperties(settings);
        // A command that does not name its interpreter is run by bash: "date" becomes
        // "#!/bin/bash", a new line and "date". One that begins with "#!" is taken as it stands.
        NSString* text = command->hasPrefix("#!"_ns) ? command : NSString::stringWithFormat("#!/bin/bash\n%@", command);
        if (m_editorView) {
            m_editorView->setString(text);
            m_editorView->didChangeText();
        }
    }
    if (auto* file = dynamic_cast<NSString*>(settings->objectForKey("FilePath"_ns))) {
        // A file or an image has no script of its own to edit, so a built-in bundle is used that
        // receives the path or address as its argument.
        decide(builtInShowing("Generic File", file));
        model->ImportDarerodProperties(settings);
    }
    if (auto* image = dynamic_cast<NSString*>(settings->objectForKey("ImageURL"_ns))) {
        decide(builtInShowing("Generic Image", image));
        model->ImportDarerodProperties(settings);
    }
    // None of the three keys was there, so the document keeps the model it had.
    if (!model)
        return NO;
    owner->setScript(model);
    // Gives up the reference from creation, but only after the document has been handed the model;
    // released sooner, the model could be gone before the call.
    model->Release();
    return YES;
}
