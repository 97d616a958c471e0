#include "Units/Utilities/CarbonUtilities.h"

#include "Platform/Carbon/AppleEvents.h"
#include "Platform/Carbon/Gestalt.h"
#include "Platform/Carbon/LaunchServices.h"
#include "Platform/Carbon/Processes.h"
#include "Platform/Carbon/Sound.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/HIToolbox/Dialogs.h"
#include "Platform/HIToolbox/MacWindows.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/FSUtilities.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace CarbonUtilities {

SInt32 Err = 0;

namespace {

// The system-sound action of the sound file registered last; 0: none.
SystemSoundActionID g_alertSound = 0;

constexpr OSType kUnknownCode = FOUR_CHAR_CODE("????");

SInt32 blockSize(const void* block)
{
    return IsPointerAllocated(block) ? ToolboxAll::GetPtrSize(block) : -1;
}

IconRef registerFile(OSType creator, OSType iconType, const FSRef& file)
{
    IconRef icon = nullptr;
    return RegisterIconRefFromFSRef(creator, iconType, &file, &icon) == noErr ? icon : nullptr;
}

// Registers the file of the URL, which is released; nil when any step fails.
IconRef registerURL(OSType creator, OSType iconType, CFURLRef url)
{
    if (!url)
        return nullptr;
    FSRef file{};
    const bool found = CFURLGetFSRef(url, &file);
    CFRelease(url);
    return found ? registerFile(creator, iconType, file) : nullptr;
}

void playFile(const FSRef& file)
{
    if (g_alertSound != 0) {
        SystemSoundRemoveActionID(g_alertSound);
        g_alertSound = 0;
    }
    if (SystemSoundGetActionID(&file, &g_alertSound) == noErr)
        AlertSoundPlayCustomSound(g_alertSound);
    else
        g_alertSound = 0;
}

Boolean isTrue(CFDictionaryRef dictionary, CFStringRef key)
{
    auto value = static_cast<CFTypeRef>(CFDictionaryGetValue(dictionary, key));
    return value && CFGetTypeID(value) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

// Walks the process list from its start until one matches.
template <class Matches>
Boolean findProcess(ProcessSerialNumber& process, Matches&& matches)
{
    process = ProcessSerialNumber{0, kNoProcess};
    while (GetNextProcess(&process) == noErr) {
        if (matches(process))
            return true;
    }
    process = ProcessSerialNumber{0, kNoProcess};
    return false;
}

}   // namespace

void Initialize()
{
    // The same clock seed as ToolboxAll's; the random-number routines of this
    // unit must not depend on which unit started first.
    ToolboxAll::Initialize();
}

// --- Memory blocks

Boolean IsPointerAllocated(const void* address)
{
    return address && ToolboxAll::IsPointerValid(address);
}

Boolean IsObjectValid(const void* address)
{
    return address != nullptr;
}

void ReleaseHandle(Handle& variable)
{
    if (IsHandleValid(variable)) {
        DisposeHandle(variable);
        variable = nullptr;
    }
}

Ptr NewPtrCopy(const void* address, SInt32 count)
{
    if (count < 0 || (count > 0 && !address))
        return nullptr;
    Ptr block = ToolboxAll::NewPtr(UInt32(count));
    if (block)
        BlockMove(address, block, count);
    return block;
}

Ptr NewPtrCopyRange(const void* block, SInt32 offset, SInt32 count)
{
    const SInt32 size = blockSize(block);
    if (size < 0 || offset < 0 || count < 0 || offset > size || count > size - offset)
        return nullptr;
    return NewPtrCopy(static_cast<const char*>(block) + offset, count);
}

Ptr CloneObject(const void* block)
{
    const SInt32 size = blockSize(block);
    return size < 0 ? nullptr : NewPtrCopy(block, size);
}

Ptr CopyPointer(const void* block)
{
    return CloneObject(block);
}

void WriteByteRange(void* destination, const void* source, SInt32 offset, SInt32 count)
{
    const SInt32 size = blockSize(destination);
    if (size < 0 || offset < 0 || count <= 0 || offset >= size || !source)
        return;
    BlockMove(source, static_cast<char*>(destination) + offset, std::min(count, size - offset));
}

void CopyByteRange(const void* source, SInt32 offset, SInt32 count, void* destination)
{
    const SInt32 size = blockSize(source);
    if (size < 0 || offset < 0 || count <= 0 || offset >= size || !destination)
        return;
    count = std::min(count, size - offset);
    if (const SInt32 room = blockSize(destination); room >= 0)
        count = std::min(count, room);
    BlockMove(static_cast<const char*>(source) + offset, destination, count);
}

// --- Numbers, text and codes

float StringToFloat(const ShortString& text)
{
    const std::string_view all = text.view().substr(0, 31);
    size_t at = 0;
    while (at < all.size() && (all[at] == ' ' || all[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < all.size() && (all[at] == '+' || all[at] == '-'))
        negative = all[at++] == '-';
    float value = 0;
    const char* begin = all.data() + at;
    if (std::from_chars(begin, all.data() + all.size(), value).ec != std::errc())
        return 0;
    return negative ? -value : value;
}

ShortString GetMemoryString(SInt32 byteCount)
{
    if (byteCount < 1024)
        return NSTR(byteCount) + 'b';
    SInt32 n = byteCount / 1024;
    if (n > 1024)
        return NSTR(n / 1024) + 'M';
    return NSTR(n) + 'k';
}

SInt32 GetRandomNumber(SInt32 minimum, SInt32 maximum)
{
    if (minimum > maximum)
        std::swap(minimum, maximum);
    // Uniform over the whole span (up to 2^32 values) from 62 random bits of
    // the C library's generator (31 a call), drawing again above the last
    // whole multiple of the span so that no value is favoured.
    const UInt64 span = UInt64(SInt64(maximum) - SInt64(minimum)) + 1;
    constexpr UInt64 kBits = UInt64(1) << 62;
    const UInt64 limit = kBits - kBits % span;
    UInt64 r;
    do {
        r = (UInt64(unsigned(std::rand()) & 0x7FFFFFFFu) << 31) | (unsigned(std::rand()) & 0x7FFFFFFFu);
    } while (r >= limit);
    return SInt32(SInt64(minimum) + SInt64(r % span));
}

float RoundDown(float value)
{
    return float(std::nearbyint(double(value) * 2) / 2);
}

Boolean FloatEquals(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

UInt32 FCCToInteger(const ShortString& code)
{
    UInt32 value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | (i < code.length() ? UInt32(code[i + 1]) : 0u);
    return value;
}

ShortString FCCToString(UInt32 code)
{
    const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return ShortString(bytes, 4);
}

CFRange CFDataGetRange(CFDataRef data)
{
    return CFRange{0, data ? CFDataGetLength(data) : 0};
}

UniChar* CreateUnicodeString(CFStringRef string)
{
    if (!string)
        return nullptr;
    const CFIndex length = CFStringGetLength(string);
    if (length > INT32_MAX / 2)
        return nullptr;
    auto* characters = reinterpret_cast<UniChar*>(ToolboxAll::NewPtr(UInt32(length * 2)));
    if (characters)
        CFStringGetCharacters(string, CFRange{0, length}, characters);
    return characters;
}

Ptr CreateUnicodeStringP(const ShortString& text, CFStringEncoding encoding)
{
    CFStringRef string = CFStringCreateWithPascalString(nullptr, text.pascal(), encoding);
    if (!string)
        return nullptr;
    Ptr block = reinterpret_cast<Ptr>(CreateUnicodeString(string));
    CFRelease(string);
    return block;
}

ShortString UnicodeStringToShortString(const void* block)
{
    const SInt32 size = blockSize(block);
    if (size < 0)
        return ShortString();
    CFStringRef string = CFStringCreateWithCharacters(nullptr, static_cast<const UniChar*>(block), size / 2);
    if (!string)
        return ShortString();
    const ShortString text = CFStringToShortString(string);
    CFRelease(string);
    return text;
}

// --- Colours

RGBColor SetRGBColor(SInt32 red, SInt32 green, SInt32 blue)
{
    return RGBColor{UInt16(red), UInt16(green), UInt16(blue)};
}

Boolean CompareRGBColor(RGBColor a, RGBColor b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

ATSURGBAlphaColor RGBColorToATSUColor(RGBColor color)
{
    return ATSURGBAlphaColor{float(color.red / 65535.0), float(color.green / 65535.0), float(color.blue / 65535.0),
                             1.0f};
}

namespace {

// Truncated toward zero, low 16 bits; a value no integer holds gives 0.
UInt16 component16(float value)
{
    const double scaled = std::trunc(double(value) * 65535.0);
    if (!(std::fabs(scaled) < 9.0e18))
        return 0;
    return UInt16(UInt64(SInt64(scaled)));
}

}   // namespace

RGBColor ATSUColorToRGBColor(ATSURGBAlphaColor color)
{
    return RGBColor{component16(color.red), component16(color.green), component16(color.blue)};
}

// --- System information, logging and modal alerts

SInt32 MacOSVersion()
{
    SInt32 minor = 0;
    return Gestalt(gestaltSystemVersionMinor, &minor) == noErr ? minor : 0;
}

SInt32 MacOSVersion(SInt16 major, SInt16 minor)
{
    return SInt32(major) + minor;
}

SInt32 MacOSFullVersion()
{
    SInt32 major = 0;
    if (Gestalt(gestaltSystemVersionMajor, &major) != noErr)
        major = 0;
    return major + MacOSVersion();
}

void WriteLog(const ShortString& text)
{
    CFShow(CFSTR(text));
}

void UserNotificationDialog(const ShortString& text)
{
    SInt16 hit = 0;
    Err = StandardAlert(kAlertStopAlert, ShortString("Alert").pascal(), text.pascal(), nullptr, &hit);
}

void ShowError(const ShortString& text)
{
    SInt16 hit = 0;
    StandardAlert(kAlertCautionAlert, text.pascal(), ShortString(" ").pascal(), nullptr, &hit);
}

// --- Launch Services

OSStatus LSOpenURL(CFStringRef url)
{
    CFURLRef made = url ? CFURLCreateWithString(nullptr, url, nullptr) : nullptr;
    if (!made)
        return -1;
    const OSStatus status = LSOpenCFURLRef(made, nullptr);
    CFRelease(made);
    return status;
}

OSStatus LSOpenURL(const ShortString& url)
{
    return LSOpenURL(CFSTR(url));
}

namespace {

// Opens the item (released here) with the application.
OSStatus openWith(CFURLRef item, const FSRef& application)
{
    if (!item)
        return -1;
    CFMutableArrayRef items = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(items, item);
    CFRelease(item);
    CFURLRef app = CFURLCreateFromFSRef(nullptr, &application);
    const LSLaunchURLSpec spec{app, items, nullptr, 0, nullptr};
    const OSStatus status = LSOpenFromURLSpec(&spec, nullptr);
    CFRelease(items);
    if (app)
        CFRelease(app);
    return status;
}

}   // namespace

OSStatus LSOpenWithApplication(const FSRef& document, const FSRef& application)
{
    return openWith(CFURLCreateFromFSRef(nullptr, &document), application);
}

OSStatus LSOpenURLWithApplication(CFStringRef url, const FSRef& application)
{
    return openWith(url ? CFURLCreateWithString(nullptr, url, nullptr) : nullptr, application);
}

OSStatus LSGetLoginItemFSRef(const ShortString& name, FSRef& ref)
{
    OSStatus status = fnfErr;
    CFURLRef bundle = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    if (!bundle)
        return fnfErr;
    FSRef bundleRef{};
    if (CFURLGetFSRef(bundle, &bundleRef)) {
        ref = bundleRef;
        status = FSUtilities::FSGetPathRef(bundleRef, ShortString("Contents/Library/LoginItems/") + name, ref);
    }
    CFRelease(bundle);
    return status;
}

// --- Processes

ProcessSerialNumber GetCurrentProcess()
{
    ProcessSerialNumber process{0, kNoProcess};
    if (::GetCurrentProcess(&process) != noErr)
        process = ProcessSerialNumber{0, kNoProcess};
    return process;
}

ProcessSerialNumber FindProcessWithPID(UInt32 pid)
{
    ProcessSerialNumber process{0, kNoProcess};
    GetProcessForPID(pid_t(pid), &process);
    return process;
}

Boolean CompareProcess(const ProcessSerialNumber& a, const ProcessSerialNumber& b)
{
    Boolean same = false;
    return SameProcess(&a, &b, &same) == noErr && same;
}

Boolean ProcessIsFront(const ProcessSerialNumber& process)
{
    ProcessSerialNumber front{0, kNoProcess};
    GetFrontProcess(&front);
    return CompareProcess(front, process);
}

Boolean ProcessIsRunning(const ProcessSerialNumber& process)
{
    pid_t pid = 0;
    return GetProcessPID(&process, &pid) == noErr;
}

Boolean ProcessIsBackground(const ProcessSerialNumber& process)
{
    CFDictionaryRef info = ProcessInformationCopyDictionary(&process, kProcessDictionaryIncludeAllInformationMask);
    if (!info)
        return false;
    const Boolean background = isTrue(info, "LSBackgroundOnly"_cf) || isTrue(info, "LSUIElement"_cf);
    CFRelease(info);
    return background;
}

Boolean ProcessIsHidden(const ProcessSerialNumber& process)
{
    CFDictionaryRef info = ProcessInformationCopyDictionary(&process, kProcessDictionaryIncludeAllInformationMask);
    if (!info)
        return false;
    const Boolean hidden = isTrue(info, "IsHiddenAttr"_cf);
    CFRelease(info);
    return hidden;
}

Boolean FindProcessWithBundle(const FSRef& bundle, ProcessSerialNumber& process)
{
    return findProcess(process, [&](const ProcessSerialNumber& candidate) {
        FSRef location{};
        return GetProcessBundleLocation(&candidate, &location) == noErr && FSCompareFSRefs(&location, &bundle) == noErr;
    });
}

Boolean FindProcessWithName(CFStringRef name, ProcessSerialNumber& process)
{
    return findProcess(process, [&](const ProcessSerialNumber& candidate) {
        CFStringRef candidateName = nullptr;
        if (CopyProcessName(&candidate, &candidateName) != noErr || !candidateName)
            return false;
        const bool same = CFUtilities::CFStringCompare(candidateName, name);
        CFRelease(candidateName);
        return same;
    });
}

CFStringRef CopyProcessBundlePath(const ProcessSerialNumber& process)
{
    FSRef location{};
    if (GetProcessBundleLocation(&process, &location) != noErr)
        return nullptr;
    return FSUtilities::FSCopyPath(location);
}

void ProcessHideOthers(const ProcessSerialNumber& process)
{
    ProcessSerialNumber other{0, kNoProcess};
    while (GetNextProcess(&other) == noErr) {
        if (!CompareProcess(other, process))
            ShowHideProcess(&other, false);
    }
}

OSStatus QuitProcess(const ProcessSerialNumber& process)
{
    pid_t pid = 0;
    if (OSStatus status = GetProcessPID(&process, &pid))
        return status;
    const SInt32 address = pid;
    AppleEvent event;
    if (OSStatus status =
            AEBuildAppleEvent(kCoreEventClass, kAEQuitApplication, typeKernelProcessID, &address, sizeof address,
                              kAutoGenerateReturnID, kAnyTransactionID, &event, nullptr, ""))
        return status;
    const OSStatus status = AESendMessage(&event, nullptr, kAENoReply, kAEDefaultTimeout);
    AEDisposeDesc(&event);
    return status;
}

// --- Alert sounds

void Beep()
{
    SysBeep(1);
}

void PlayAlertSound(const FSRef& file)
{
    if (FSUtilities::FSRefExists(file))
        playFile(file);
}

void PlayAlertSound(const ShortString& name)
{
    if (g_alertSound != 0) {
        SystemSoundRemoveActionID(g_alertSound);
        g_alertSound = 0;
    }
    const std::string folder = SoundDetail::systemSoundsFolder();
    FSRef file{};
    if (folder.empty() || name.empty() || !FSUtilities::FSGetPathRef(ShortString(folder + "/") + name, file))
        return;
    playFile(file);
}

// --- Icons

IconRef GetSystemIcon(OSType iconType)
{
    IconRef icon = nullptr;
    Err = GetIconRef(kOnSystemDisk, kSystemIconsCreator, iconType, &icon);
    return icon;
}

IconRef RetainIconRef(IconRef icon)
{
    AcquireIconRef(icon);
    return icon;
}

IconRef LoadIconRef(const FSRef& file)
{
    return registerFile(kUnknownCode, kUnknownCode, file);
}

IconRef LoadIconRef(CFStringRef path)
{
    return path ? registerURL(kUnknownCode, kUnknownCode,
                              CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false))
                : nullptr;
}

IconRef LoadIconFromResource(const ShortString& fileName)
{
    CFURLRef folder = CFBundleCopyResourcesDirectoryURL(CFBundleGetMainBundle());
    if (!folder)
        return nullptr;
    CFURLRef url = CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR(fileName), false);
    CFRelease(folder);
    return registerURL(kUnknownCode, kUnknownCode, url);
}

IconRef LoadIconFromResource(const ShortString& name, const ShortString& type)
{
    return RegisterIconRef(kUnknownCode, kUnknownCode, name, type);
}

IconRef RegisterIconRef(OSType creator, OSType iconType, const ShortString& name, const ShortString& type)
{
    return registerURL(creator, iconType,
                       CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFSTR(name), CFSTR(type), nullptr));
}

// --- Carbon events and drags

OSStatus GetCommandParameter(EventRef event, EventParamName name, EventParamType type, SInt32 size, void* destination)
{
    if (size < 0 || (size > 0 && !destination))
        return paramErr;
    Ptr buffer = ToolboxAll::NewPtr(UInt32(size));
    if (!buffer)
        return memFullErr;
    BlockZero(buffer, size);
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    OSStatus status = GetEventParameter(event, name, type, nullptr, ByteCount(size), nullptr, buffer);
    if (status != noErr && command.menu.menuRef)
        status = GetMenuItemProperty(command.menu.menuRef, command.menu.menuItemIndex, name, type, ByteCount(size),
                                     nullptr, buffer);
    if (status == noErr)
        BlockMove(buffer, destination, size);
    ToolboxAll::DisposePtr(buffer);
    return status;
}

void SendHICommand(EventTargetRef target, UInt32 commandID)
{
    EventRef event = nullptr;
    Err = CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event);
    if (Err != noErr || !event)
        return;
    HICommand command{};
    command.commandID = commandID;
    Err = SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    Err = SendEventToEventTarget(event, target);
    ReleaseEvent(event);
}

namespace {

// Item reference and flavor count of the item at the index; false after
// recording a failure.
bool itemFlavors(DragRef drag, UInt16 index, DragItemRef& reference, UInt16& flavors)
{
    Err = GetDragItemReferenceNumber(drag, index, &reference);
    if (Err != noErr)
        return false;
    flavors = 0;
    Err = CountDragItemFlavors(drag, reference, &flavors);
    return Err == noErr;
}

// A new block of the flavor's data; nil (the status in Err) when it cannot
// be read. `type` gets the flavor's type.
Ptr readFlavor(DragRef drag, DragItemRef reference, UInt16 flavor, FlavorType wanted, FlavorType& type, bool& matched)
{
    matched = false;
    Err = GetFlavorType(drag, reference, flavor, &type);
    if (Err != noErr || (wanted != 0 && type != wanted))
        return nullptr;
    matched = true;
    Size size = 0;
    Err = GetFlavorDataSize(drag, reference, type, &size);
    if (Err != noErr || size < 0 || size > INT32_MAX)
        return nullptr;
    Ptr block = ToolboxAll::NewPtr(UInt32(size));
    if (!block) {
        Err = memFullErr;
        return nullptr;
    }
    Err = GetFlavorData(drag, reference, type, block, &size, 0);
    if (Err != noErr) {
        ToolboxAll::DisposePtr(block);
        return nullptr;
    }
    return block;
}

}   // namespace

Boolean DragContainsFlavor(DragRef drag, FlavorType type)
{
    UInt16 items = 0;
    Err = CountDragItems(drag, &items);
    if (Err != noErr)
        return false;
    for (UInt16 i = 1; i <= items; ++i) {
        DragItemRef reference = 0;
        UInt16 flavors = 0;
        if (!itemFlavors(drag, i, reference, flavors))
            continue;
        for (UInt16 f = 1; f <= flavors; ++f) {
            FlavorType found = 0;
            Err = GetFlavorType(drag, reference, f, &found);
            if (Err == noErr && found == type)
                return true;
        }
    }
    return false;
}

Ptr DragGetFlavorData(DragRef drag, SInt16 item, FlavorType type)
{
    DragItemRef reference = 0;
    UInt16 flavors = 0;
    if (item < 1 || !itemFlavors(drag, UInt16(item), reference, flavors))
        return nullptr;
    for (UInt16 f = 1; f <= flavors; ++f) {
        FlavorType found = 0;
        bool matched = false;
        if (Ptr block = readFlavor(drag, reference, f, type, found, matched))
            return block;
    }
    return nullptr;
}

void DragApplyFunction(DragRef drag, DragReferenceApplierFunction applier, void* userData)
{
    if (!applier)
        return;
    UInt16 items = 0;
    Err = CountDragItems(drag, &items);
    for (UInt16 i = 1; i <= items; ++i) {
        DragItemRef reference = 0;
        UInt16 flavors = 0;
        if (!itemFlavors(drag, i, reference, flavors))
            continue;
        for (UInt16 f = 1; f <= flavors; ++f) {
            FlavorType type = 0;
            bool matched = false;
            Ptr block = readFlavor(drag, reference, f, 0, type, matched);
            // Also after a failed read, which left its status in Err.
            if (matched)
                applier(type, block, userData);
            if (block)
                ToolboxAll::DisposePtr(block);
        }
    }
}

// --- Windows

void SetWindowBounds(WindowRef window, CGRect bounds)
{
    const ::Rect rect = CGUtilities::CGRectToQD(bounds);
    ::SetWindowBounds(window, kWindowStructureRgn, &rect);
}

CGRect GetWindowBounds(WindowRef window)
{
    ::Rect rect{};
    ::GetWindowBounds(window, kWindowStructureRgn, &rect);
    return CGUtilities::QDRectToCG(rect);
}

}   // namespace CarbonUtilities
