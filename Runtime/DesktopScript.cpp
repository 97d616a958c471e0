/*
 * Keeps a desktop widget's settings as keyed properties, with its parameters and per-display
 * window positions held beside them as object lists. Loading decodes the lists from archives
 * inside the properties, and serializing encodes them back, so an edit to a list reaches the
 * properties only through the save methods. Setters end in SetProperty, which also notes the value
 * under "customProperties" while recording is switched on. Reload reads the bundle again and lays
 * those values and the parameters' values over it. The refresh path, display name and icon are
 * worked out from this state on request.
 */
#include "Runtime/DesktopScript.h"
#include "Runtime/UUIDString.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSFontUtilities.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/TArchiverUnit.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

using NSStringShortStringUtilities::constantString;
using NSStringShortStringUtilities::shortUTF8String;
using NSStringShortStringUtilities::stringWithShortString;

namespace {

// Copies the string into UTF-16 units, so that searching and comparing work on the same units
// NSString counts. A character outside the basic plane takes two of them.
std::u16string charactersOf(const NSString* text)
{
    std::u16string units(text->length(), u'\0');
    if (!units.empty())
        text->getCharacters(reinterpret_cast<UniChar*>(units.data()), NSMakeRange(0, text->length()));
    return units;
}

// A parameter's marker in a refresh path: "$" and the key.
struct RefreshMarker {
    std::u16string key;   // never empty
    // Borrowed, not retained: the markers must not outlive the parameters they were gathered from.
    NSString* value;
};

// The path with every "$" that a marker's key follows replaced by its value,
// in one pass over the path as it is stored: at each "$" the first marker in
// list order whose key follows wins (so a key that begins a longer one is
// replaced inside it too), and what a value brings in is never searched
// again (a value "$a$a" for the key "a" would double the path at each step).
NSString* expandMarkers(NSString* path, const std::vector<RefreshMarker>& markers)
{
    // The candidates by their key's first unit, in list order; a later
    // marker with a key already listed can never win.
    std::unordered_map<char16_t, std::vector<const RefreshMarker*>> byFirstUnit;
    // Holds the keys seen so far; insert reports false for a repeat, which keeps the first marker
    // of a key and drops the later ones.
    std::unordered_set<std::u16string> listed;
    for (const RefreshMarker& marker : markers)
        if (listed.insert(marker.key).second)
            byFirstUnit[marker.key.front()].push_back(&marker);

    // With key "1" and value "xy", "a$1b" first yields "a$"; the match then drops the "$", adds
    // "xy" and steps over the "1", and the last round adds "b", giving "axyb".
    const std::u16string text = charactersOf(path);
    std::u16string expanded;
    expanded.reserve(text.size());
    bool replaced = false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t dollar = text.find(u'$', at);
        // A "$" in the last place has no key after it, so the tail is copied as it stands. Past
        // this test text[at] is a real unit of the path.
        if (dollar == std::u16string::npos || dollar + 1 == text.size()) {
            expanded.append(text, at, std::u16string::npos);
            break;
        }
        // The "$" is copied along with the text before it and taken off again only on a match, so
        // an unmatched one needs no further care.
        expanded.append(text, at, dollar + 1 - at);
        at = dollar + 1;
        const auto bucket = byFirstUnit.find(text[at]);
        // The search resumes right after the "$", not after the next unit, so in "$$1" the first
        // "$" stays and the second still starts a marker.
        if (bucket == byFirstUnit.end())
            continue;
        // List order decides, not length: with "1" = "a" before "10" = "b", "$10" becomes "a0";
        // with the two swapped it becomes "b".
        for (const RefreshMarker* marker : bucket->second) {
            // compare stops at the end of the text, so a key longer than what is left fails to
            // match and reads nothing beyond it.
            if (text.compare(at, marker->key.size(), marker->key) != 0)
                continue;
            expanded.pop_back();
            expanded += charactersOf(marker->value);
            at += marker->key.size();
            replaced = true;
            break;
        }
    }
    // Without a match the caller gets the very string it passed in, not a copy.
    if (!replaced)
        return path;
    return NSString::stringWithCharacters(reinterpret_cast<const UniChar*>(expanded.data()), expanded.size());
}

NSArray* colorValue(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return ColorUtilities::components(ColorUtilities::colorWithRed(red, green, blue, alpha));
}

// The style's colours that a new widget has black; its background is clear.
constexpr const char* kBlackByDefault[] = {"textColor", "textShadowColor", "borderColor", "backgroundShadowColor",
                                           "backgroundInnerShadowColor"};

// Both the stored defaults and MissingColor ask this, so a colour that was never stored looks the
// same as one restored to its default.
bool isBlackByDefault(const ShortString& key)
{
    for (const char* black : kBlackByDefault)
        if (key == ShortString(black))
            return true;
    return false;
}

NSArray* defaultColorValue(const ShortString& key)
{
    // The two differ only in alpha: opaque black for the listed keys, fully clear for the rest.
    return isBlackByDefault(key) ? colorValue(0, 0, 0, 1) : colorValue(0, 0, 0, 0);
}

// The screen that holds the point, nil when none does.
NSScreen* screenContaining(NSPoint point)
{
    NSArray* screens = NSScreen::screens();
    for (NSUInteger i = 0; i < screens->count(); ++i) {
        auto* screen = static_cast<NSScreen*>(screens->objectAtIndex(i));
        if (NSPointInRect(point, screen->frame()))
            return screen;
    }
    return nullptr;
}

}   // namespace

// --- Life ------------------------------------------------------------------------------------

void TDesktopScript::Initialize()
{
    inherited::Initialize();
    // Other methods walk m_parameters without a null check, so a list must exist from here on. One
    // that the inherited step already put in place is kept.
    if (!m_parameters)
        m_parameters = TObjectArray::Create();
}

void TDesktopScript::Deallocate()
{
    TObjectUnit::ReleaseObject(m_parameters);
    TObjectUnit::ReleaseObject(m_configurations);
    DeleteStyleSheet();
    NSRelease(m_composedStyles);
    m_composedStyles = nullptr;
    NSRelease(m_composedStylesInputs);
    m_composedStylesInputs = nullptr;
    inherited::Deallocate();
}

// Gives the copy list objects of its own, so adding or removing an entry in one widget leaves the
// other's list alone. A list the source lacks leaves this object's list as it was. The style sheet
// path and the composed styles are not copied here.
void TDesktopScript::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    auto* other = dynamic_cast<TDesktopScript*>(source);
    if (!other)
        return;
    if (other->m_parameters)
        TObjectUnit::AssignObject(m_parameters, static_cast<TObjectArray*>(other->m_parameters->Copy()));
    if (other->m_configurations)
        TObjectUnit::AssignObject(m_configurations, static_cast<TObjectArray*>(other->m_configurations->Copy()));
}

void TDesktopScript::SetStyleSheetPath(NSString* path)
{
    // Copied before the old string is released, so passing in the string already held works. The
    // copy belongs to this object; null clears the path.
    NSString* copy = path ? path->copy() : nullptr;
    if (m_styleSheetPath)
        m_styleSheetPath->release();
    m_styleSheetPath = copy;
}

// --- Properties and custom properties --------------------------------------------------------

void TDesktopScript::SetProperty(id value, const ShortString& key)
{
    // The value is stored first because SetCustomInstanceProperty takes only the key and reads the
    // value back.
    inherited::SetProperty(value, key);
    if (m_customPropertySetters && !m_inCustomSetter)
        SetCustomInstanceProperty(key);
}

// Mirrors the current value of one property into "customProperties". A property that no longer has
// a value is removed there, so Reload does not bring it back.
void TDesktopScript::SetCustomInstanceProperty(const ShortString& key)
{
    const bool recording = m_inCustomSetter;
    // Writing "customProperties" below goes through SetProperty again. Without this flag that
    // write would be recorded as a custom property in its turn, and so on without end.
    m_inCustomSetter = true;
    auto* stored = dynamic_cast<NSDictionary*>(GetProperty("customProperties"));
    // A mutable copy is edited and then stored whole, so the dictionary already in the properties
    // is not changed under anyone holding it.
    NSMutableDictionary* custom = stored ? stored->mutableCopy() : new NSMutableDictionary;
    if (id value = GetProperty(key))
        custom->setObject(value, constantString(key));
    else
        custom->removeObjectForKey(constantString(key));
    SetProperty(custom, "customProperties");
    custom->release();
    // The earlier state is put back rather than false, so a nested call does not end the guard of
    // the outer one.
    m_inCustomSetter = recording;
}

bool TDesktopScript::HasCustomProperties() const
{
    auto* custom = dynamic_cast<NSDictionary*>(GetProperty("customProperties"));
    return custom && custom->count() > 0;
}

void TDesktopScript::RestoreBundleProperties()
{
    // Cleared before the reload, which would otherwise lay the custom values over the bundle's
    // again. Parameter values are still carried across.
    SetProperty(nullptr, "customProperties");
    Reload();
}

void TDesktopScript::Reload()
{
    auto* stored = dynamic_cast<NSDictionary*>(GetProperty("customProperties"));
    // Reload works from its own copy, which stays whole while the properties are read again and
    // while SetProperty runs in the loop further down.
    NSDictionary* custom = stored ? stored->copy() : nullptr;
    // The stored forms, by uuid: every kind takes its own stored form back.
    // Kept in list order, retained, with the uuids as plain text: interning
    // them would keep every uuid ever reloaded for the program's life.
    std::vector<std::pair<std::string, id>> values;
    values.reserve(size_t(m_parameters->Count()));
    for (TObject* object : m_parameters->Elements<TObject>()) {
        auto* parameter = static_cast<TScriptParameter*>(object);
        // A parameter without an archivable value is left out and so takes whatever the bundle
        // gives it.
        if (id value = parameter->GetArchivableValue())
            values.emplace_back(parameter->GetUUID().str(), value->retain());
    }

    // Parameter pointers taken before this call may be stale after it, since loading can replace
    // the whole list. Only uuids and retained values are carried over.
    inherited::Reload();

    // The first parameter of each uuid, as GetParameter finds it, looked up
    // once per value rather than by walking the list for each.
    std::unordered_map<std::string, TScriptParameter*> byUUID;
    byUUID.reserve(size_t(m_parameters->Count()));
    for (TObject* object : m_parameters->Elements<TObject>()) {
        auto* parameter = static_cast<TScriptParameter*>(object);
        // emplace leaves an existing entry alone, which is what keeps the first parameter. If two
        // saved values share a uuid, both are set on that one and the later value stays.
        byUUID.emplace(parameter->GetUUID().str(), parameter);
    }
    for (auto& [uuid, value] : values) {
        if (auto found = byUUID.find(uuid); found != byUUID.end())
            found->second->SetValue(value);
        // Balances the retain made while collecting, also for a value whose parameter is gone from
        // the reloaded bundle.
        value->release();
    }
    if (custom && custom->count()) {
        // Each custom value is set as a property again, then the dictionary itself is stored, so
        // the next Reload finds the same set.
        for (id key : *custom)
            SetProperty(custom->objectForKey(key), shortUTF8String(static_cast<NSString*>(key)));
        SetProperty(custom, "customProperties");
    }
    if (custom)
        custom->release();
    // As a copy is: a bundle that names no transparency is opaque, not
    // invisible (a missing number reads as 0).
    if (!IsPropertyDefined("transparency"))
        inherited::SetProperty(NSNumber::numberWithFloat(1.0f), "transparency");
}

// The inherited step must come first, as it brings in the properties the lists are decoded from. A
// key that is absent leaves the list already held untouched.
void TDesktopScript::LoadBundle()
{
    inherited::LoadBundle();
    if (GetProperty("parameters")) {
        TObjectArray* list = DecodeList("parameters", TScriptParameter::Class());
        // An archive that does not decode leaves the widget without
        // parameters, never without a list.
        TObjectUnit::AssignObject(m_parameters, list ? list : TObjectArray::Create());
    }
    // A failed decode leaves this list null, unlike the parameters; the window frame methods then
    // build one through LoadConfigurations.
    if (GetProperty("configurations"))
        TObjectUnit::AssignObject(m_configurations, DecodeList("configurations", TScreenFrameConfiguration::Class()));
    // The bundle's own template switch is kept (the bundle editor saves it);
    // the model counts as changed once loaded, as the editor's first save of
    // an opened bundle expects.
    if (GetProperties())
        SetPropertiesModified(true);
}

// Returns a new list that the caller owns, or null when the property is missing, is no dictionary
// or does not decode. An archive with only foreign objects gives an empty list, not null.
TObjectArray* TDesktopScript::DecodeList(const ShortString& key, const TObjectClass& element)
{
    auto* archive = dynamic_cast<NSDictionary*>(GetProperty(key));
    if (!archive)
        return nullptr;
    TArchiver* archiver = TArchiver::CreateWithDictionary(archive);
    TObjectArray* decoded = TObjectUnit::AllocateFromArchiveAs<TObjectArray>(archiver);
    archiver->Release();
    if (!decoded)
        return nullptr;
    // Only objects of the expected kind: the archive comes from a file.
    TObjectArray* list = TObjectArray::Create();
    // Callers cast the elements with static_cast and no check, so an object of another class must
    // not get past this point.
    for (TObject* object : decoded->Elements<TObject>())
        if (object->ClassRef().InheritsFrom(element))
            list->AppendValue(object);
    decoded->Release();
    return list;
}

void TDesktopScript::StoreList(TObjectArray* list, const ShortString& key)
{
    // No list means it was not loaded, so the archive already stored under the key stays as it is.
    if (!list)
        return;
    TArchiver* archive = list->CopyArchive();
    SetProperty(archive->CFType(), key);
    archive->Release();
}

void TDesktopScript::RestoreDefaults()
{
    // Runs first so that the values below win over the inherited defaults.
    inherited::RestoreDefaults();
    SetFlag("wrapping", false);
    SetNumber("padding", 0);
    // Stored as a float directly, because SetNumber takes whole numbers only.
    SetProperty(NSNumber::numberWithFloat(1.0f), "transparency");
    SetProperty(NSFontUtilities::fontInfo(NSFont::systemFontOfSize(12)), "textFont");
    SetProperty(defaultColorValue("textColor"), "textColor");
    SetNumber("textAlignment", 0);
    SetProperty(defaultColorValue("textShadowColor"), "textShadowColor");
    SetNumber("textShadowBlur", 0);
    SetNumber("textShadowOffsetX", 0);
    SetNumber("textShadowOffsetY", 0);
    SetProperty(defaultColorValue("backgroundColor"), "backgroundColor");
    SetNumber("backgroundRadius", 0);
    SetNumber("borderWidth", 0);
    SetProperty(defaultColorValue("borderColor"), "borderColor");
    SetProperty(defaultColorValue("backgroundShadowColor"), "backgroundShadowColor");
    SetNumber("backgroundShadowBlur", 0);
    SetNumber("backgroundShadowOffsetX", 0);
    SetNumber("backgroundShadowOffsetY", 0);
    SetProperty(defaultColorValue("backgroundInnerShadowColor"), "backgroundInnerShadowColor");
    SetNumber("backgroundInnerShadowBlur", 0);
    SetNumber("backgroundInnerShadowOffsetX", 0);
    SetNumber("backgroundInnerShadowOffsetY", 0);
    // A new identifier on each call, so widgets set up from defaults do not share one.
    SetUUID(RuntimeDetail::newUUIDString());
    SetOutput(kTextOutput);
    SetRefreshRate(0);
    SetRefreshKind(1);
    // The marker that GetRefreshPath replaces: by the file's path for file output, otherwise by
    // the value of the parameter whose key is "1".
    SetRefreshPath("$1"_ns);
    SetBarKind(1);
    SetInactivityHideDelay(0);
    SetTimeoutDelay(3600);
    SetRequiresInternetConnection(false);
    SetDrawerUserInteractionEnabled(false);
    SetTemplateEnabled(false);
    SetDescription(NSString::string());
    SetSandboxIncompatible(false);
}

NSColor* TDesktopScript::MissingColor(const ShortString& key) const
{
    return isBlackByDefault(key) ? NSColor::blackColor() : inherited::MissingColor(key);
}

void TDesktopScript::HandleWillSerializeData()
{
    inherited::HandleWillSerializeData();
    // The lists are live objects while the properties hold their archives. Without these two
    // calls, list edits made since the last save would be missing from the serialized data.
    SaveConfigurations();
    SaveParameters();
}

// --- Settings --------------------------------------------------------------------------------

void TDesktopScript::SetNumber(const ShortString& key, SInt32 value)
{
    // Like SetFlag, this goes through SetProperty, so typed settings are recorded as custom values
    // whenever recording is on.
    SetProperty(NSNumber::numberWithInt(value), key);
}

void TDesktopScript::SetFlag(const ShortString& key, bool flag)
{
    SetProperty(NSNumber::numberWithBool(flag), key);
}

NSString* TDesktopScript::GetDescription() const
{
    return dynamic_cast<NSString*>(GetProperty("description"));
}

void TDesktopScript::SetDescription(NSString* description)
{
    SetProperty(description, "description");
}

void TDesktopScript::SetOutput(SInt32 kind)
{
    SetNumber("output", kind);
}

void TDesktopScript::SetRefreshRate(SInt32 seconds)
{
    SetNumber("refresh", seconds);
}

void TDesktopScript::SetRefreshKind(SInt32 kind)
{
    SetNumber("refreshKind", kind);
}

// Returns the stored path as it is, or with its markers filled in. File output replaces "$1"
// alone, by the first parameter's path, and leaves other markers; if there is no such path it
// falls through to the general case.
NSString* TDesktopScript::GetRefreshPath(bool expand)
{
    auto* path = dynamic_cast<NSString*>(GetProperty("refreshPath"));
    if (!expand || !path || path->length() == 0)
        return path;
    // A plain text replacement: with the file "/tmp/a", the path "$1" becomes "/tmp/a" and "$10"
    // becomes "/tmp/a0".
    if (IsFile())
        if (NSString* file = GetFileOutputPath())
            return path->stringByReplacingOccurrencesOfString("$1"_ns, file);
    // Spares gathering markers and copying characters for a path that has nothing to replace.
    if (!path->containsString("$"_ns))
        return path;
    std::vector<RefreshMarker> markers;
    for (TObject* object : m_parameters->Elements<TObject>()) {
        auto* parameter = static_cast<TScriptParameter*>(object);
        // Only string values take part; the marker of a parameter holding another kind of value
        // stays in the path as written.
        auto* value = dynamic_cast<NSString*>(parameter->GetValue());
        // A parameter without a key (a section header, a positional
        // argument) would turn every "$" of the path into its value.
        if (value && !parameter->GetKey().empty())
            markers.push_back({charactersOf(stringWithShortString(parameter->GetKey())), value});
    }
    return expandMarkers(path, markers);
}

void TDesktopScript::SetRefreshPath(NSString* path)
{
    SetProperty(path, "refreshPath");
}

NSString* TDesktopScript::GetRefreshNotification() const
{
    return dynamic_cast<NSString*>(GetProperty("refreshNotification"));
}

void TDesktopScript::SetRefreshNotification(NSString* name)
{
    SetProperty(name, "refreshNotification");
}

void TDesktopScript::SetBarKind(SInt32 kind)
{
    SetNumber("barKind", kind);
}

void TDesktopScript::SetInactivityHideDelay(SInt32 seconds)
{
    SetNumber("inactivityHideDelay", seconds);
}

void TDesktopScript::SetRequiresInternetConnection(bool flag)
{
    SetFlag("requiresInternetConnection", flag);
}

void TDesktopScript::SetDrawerUserInteractionEnabled(bool flag)
{
    SetFlag("drawerUserInteractionEnabled", flag);
}

void TDesktopScript::SetSandboxIncompatible(bool flag)
{
    SetFlag("sandboxIncompatible", flag);
}

void TDesktopScript::SetTemplateEnabled(bool flag)
{
    SetFlag("templateEnabled", flag);
}

void TDesktopScript::SetDefaultFont(bool flag)
{
    SetFlag("defaultFont", flag);
}

void TDesktopScript::SetParametersLocked(bool flag)
{
    SetFlag("parametersLocked", flag);
}

void TDesktopScript::SetHidden(bool flag)
{
    // Recording is on just for this write, so the hidden state lands in "customProperties" and
    // outlasts a Reload.
    SetCustomPropertySetters(true);
    SetFlag("hidden", flag);
    SetCustomPropertySetters(false);
}

NSString* TDesktopScript::GetAboutPath(bool expand) const
{
    auto* about = dynamic_cast<NSString*>(GetProperty("about"));
    if (!expand)
        return about;
    return GetBundleFilePath(about, "help file");
}

void TDesktopScript::SetAboutPath(NSString* path)
{
    SetProperty(path, "about");
}

NSString* TDesktopScript::GetUUID() const
{
    auto* uuid = dynamic_cast<NSString*>(GetProperty("uuid"));
    // Callers get a string even when the property is missing or is not text.
    return uuid ? uuid : "????"_ns;
}

void TDesktopScript::SetUUID(NSString* uuid)
{
    SetProperty(uuid, "uuid");
}

// --- Window frames per display ---------------------------------------------------------------

NSRect TDesktopScript::GetWindowFrame(NSWindow* window)
{
    // The size comes from this string in every case; a display's configuration replaces the origin
    // only. A stored {{10, 20}, {300, 200}} with the position (500, 40) gives {{500, 40}, {300,
    // 200}}.
    NSRect frame = NSRectFromString(dynamic_cast<NSString*>(GetProperty("windowFrame")));
    NSScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = NSScreen::mainScreen();
    if (!screen)
        return frame;
    if (!m_configurations)
        LoadConfigurations();
    // A display ID of 0 marks a configuration not yet tied to a display. It is bound to this
    // screen before the active one is chosen.
    for (TObject* object : m_configurations->Elements<TObject>()) {
        auto* configuration = static_cast<TScreenFrameConfiguration*>(object);
        if (configuration->GetDisplayID() == 0)
            configuration->SetScreen(screen);
    }
    TScreenFrameConfiguration* active = TScreenFrameConfiguration::ActiveConfiguration(screen, m_configurations);
    // A configuration that was never given a position must not move the window, so the stored
    // origin stands.
    if (active && active->HasDefinedPosition())
        frame.origin = active->GetPosition();
    return frame;
}

void TDesktopScript::SetWindowFrame(NSRect frame, NSWindow* window)
{
    // The display the frame is read back for: writing the main display's
    // position instead would move a window on another display there.
    NSScreen* screen = window ? window->screen() : nullptr;
    // The centre decides, not the corner: a 400 by 300 frame at (1500, 100) has its centre at
    // (1700, 250), so it counts for a display that starts at x = 1600.
    if (!screen)
        screen = screenContaining(NSMakePoint(NSMidX(frame), NSMidY(frame)));
    if (!screen)
        screen = GetConfigurationScreen();
    if (screen) {
        if (!m_configurations)
            LoadConfigurations();
        for (TObject* object : m_configurations->Elements<TObject>()) {
            auto* configuration = static_cast<TScreenFrameConfiguration*>(object);
            if (configuration->GetDisplayID() == 0)
                configuration->SetScreen(screen);
        }
        TScreenFrameConfiguration::ActiveConfiguration(screen, m_configurations);
        // Each configuration defined for this screen takes the origin, so whichever of them is
        // picked on reading gives the same place.
        for (TObject* object : m_configurations->Elements<TObject>()) {
            auto* configuration = static_cast<TScreenFrameConfiguration*>(object);
            if (configuration->IsDefinedForScreen(screen))
                configuration->SetPosition(frame.origin);
        }
    }
    // Written even when no screen was found, and the only place the size is kept.
    SetProperty(NSStringFromRect(frame), "windowFrame");
}

// --- Derived ---------------------------------------------------------------------------------

bool TDesktopScript::IsStyleEditable()
{
    // HTML and text output can be styled. File output can be only if the file exists, is no folder
    // and is of none of the types listed below: "notes.txt" passes, "photo.png" does not.
    const SInt32 kind = GetOutput();
    if (kind == kHTMLOutput || kind == kTextOutput)
        return true;
    if (kind != kFileOutput)
        return false;
    NSString* path = GetFileOutputPath();
    BOOL folder = NO;
    // The order matters: folder has its answer only after fileExistsAtPath has run, so it is
    // tested last.
    if (!path || !NSFileManager::defaultManager()->fileExistsAtPath(path, &folder) || folder)
        return false;
    NSArray* shown = NSArray::arrayWithObjects({kUTTypeRTF, kUTTypeRTFD, kUTTypeImage, kUTTypePDF, kUTTypeVideo});
    return !NSStringFileObjectUtilities::conformsToUTIdentifiers(path, shown, false);
}

NSString* TDesktopScript::GetFileOutputPath()
{
    if (!IsFile())
        return nullptr;
    // The file is whichever parameter stands first, so inserting or removing one at index 0
    // changes which file is shown. The cast selects the lookup by index, not the one by uuid.
    TScriptParameter* first = GetParameter(SInt32(0));
    return first ? first->GetStringValue() : nullptr;
}

NSString* TDesktopScript::GetDisplayName()
{
    // File output is named after its file, "/tmp/a.txt" giving "a.txt"; without a path it falls
    // back to the widget's own name.
    if (IsFile())
        if (NSString* path = GetFileOutputPath())
            return path->lastPathComponent();
    return GetName();
}

// Uses the bundle's icon, or for file output the file's own image, and a system icon when the file
// yields none. The result can still be null.
NSImage* TDesktopScript::GetDisplayImage(NSSize size)
{
    if (!IsFile())
        return NSStringFileObjectUtilities::fileImage(GetBundle(), size);
    NSString* path = GetFileOutputPath();
    if (NSImage* image = path ? NSStringFileObjectUtilities::fileImage(path, size) : nullptr)
        return image;
    const bool picture = path && NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypeImage);
    IconRef icon = nullptr;
    // The system's picture-clipping and URL icons.
    const OSType type = picture ? FOUR_CHAR_CODE("clpp") : FOUR_CHAR_CODE("gurl");
    if (GetIconRef(0, FOUR_CHAR_CODE("macs"), type, &icon) != noErr || !icon)
        return nullptr;
    NSImage* image = NSImage::initWithIconRef(icon);
    // GetIconRef hands over a reference that must be given back, whether or not an image came of
    // it.
    ReleaseIconRef(icon);
    if (!image)
        return nullptr;
    image->setSize(size);
    // The image was made here and is owned, so autorelease lets the caller use it without having
    // to release it.
    image->autorelease();
    return image;
}

// --- Parameters ------------------------------------------------------------------------------

TScriptParameter* TDesktopScript::GetParameter(SInt32 index) const
{
    return static_cast<TScriptParameter*>(m_parameters->GetValue(index));
}

// Walks the list in order, so of several parameters with the same uuid the first is returned, and
// null when none matches.
TScriptParameter* TDesktopScript::GetParameter(const ShortString& uuid) const
{
    for (TObject* object : m_parameters->Elements<TObject>()) {
        auto* parameter = static_cast<TScriptParameter*>(object);
        if (parameter->GetUUID() == uuid)
            return parameter;
    }
    return nullptr;
}

TScriptParameter* TDesktopScript::AddParameter(TScriptParameter* parameter)
{
    // The list takes its own reference, so a caller that created the parameter still has to
    // release its own. The archive under "parameters" stays old until SaveParameters.
    m_parameters->AppendValue(parameter);
    SetPropertiesModified(true);
    return parameter;
}

TScriptParameter* TDesktopScript::InsertParameter(TScriptParameter* parameter, SInt32 index)
{
    m_parameters->InsertValue(index, parameter);
    SetPropertiesModified(true);
    return parameter;
}

void TDesktopScript::RemoveParameter(TScriptParameter* parameter)
{
    // Matches by address, not by uuid. The list's reference may have been the last, so the pointer
    // should not be used afterwards unless the caller holds one.
    m_parameters->RemoveValue(static_cast<const void*>(parameter));
    SetPropertiesModified(true);
}

void TDesktopScript::SetParameters(TObjectArray* list)
{
    // A null argument is swapped for a list object, because the lookups and loops here use
    // m_parameters unchecked.
    TObjectUnit::RetainObject(m_parameters, list ? list : TObjectArray::Instance());
}

// Rebuilds the list from the stored archive. Edits not yet saved are lost, and pointers to the old
// parameters may no longer be valid.
void TDesktopScript::LoadParameters()
{
    TObjectUnit::ReleaseObject(m_parameters);
    m_parameters = GetProperty("parameters") ? DecodeList("parameters", TScriptParameter::Class()) : nullptr;
    if (!m_parameters)
        m_parameters = TObjectArray::Create();
}

void TDesktopScript::SaveParameters()
{
    StoreList(m_parameters, "parameters");
}

// --- Screen configurations -------------------------------------------------------------------

void TDesktopScript::LoadConfigurations()
{
    // With nothing stored, the test further down reads this pointer again, so the code relies on
    // ReleaseObject setting it to null.
    TObjectUnit::ReleaseObject(m_configurations);
    if (GetProperty("configurations"))
        m_configurations = DecodeList("configurations", TScreenFrameConfiguration::Class());
    // A missing, undecodable or empty list is replaced by one with a single configuration for the
    // main screen, so callers have at least one entry to work with.
    if (!m_configurations || m_configurations->Count() == 0) {
        TObjectUnit::ReleaseObject(m_configurations);
        m_configurations = TObjectArray::Create();
        TScreenFrameConfiguration* first = TScreenFrameConfiguration::Create(GetConfigurationScreen());
        m_configurations->AppendValue(first);
        // The list holds its own reference by now; this drops the one from Create.
        first->Release();
    }
}

void TDesktopScript::SaveConfigurations()
{
    StoreList(m_configurations, "configurations");
}

NSScreen* TDesktopScript::GetConfigurationScreen() const
{
    // Serves as the last resort in SetWindowFrame and as the screen of a first configuration.
    return NSScreen::mainScreen();
}

// --- Module ----------------------------------------------------------------------------------

void DesktopScriptUnit::Initialize()
{
    // The inherited unit comes first, then the units of the two element classes that LoadBundle
    // passes to DecodeList.
    ScriptUnit::Initialize();
    ScriptParameters::Initialize();
    UScreenFrameConfiguration::Initialize();
}
