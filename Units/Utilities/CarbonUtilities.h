// CarbonUtilities: small routines over the Carbon and CoreServices services
// (memory blocks, numbers and four-character codes, 16-bit colours, text,
// processes, Launch Services, alert sounds, icons, Carbon events, drags,
// window bounds, simple alerts), its menu and view routines
// (CarbonUtilitiesMenus.h), and the process-wide status variable they
// record platform results in. Main thread only; nothing raises.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/Carbon/Drag.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/Carbon/MacMemory.h"
#include "Platform/Carbon/QuickDraw.h"
#include "Platform/CoreFoundation/MacTypes.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Platform/CoreGraphics/ATSUnicodeTypes.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Units/Utilities/ToolboxAll.h"

namespace CarbonUtilities {

// The status code of the latest platform call whose status a routine records
// (an OSErr sign-extended, or an OSStatus); each store overwrites the last.
// Starts at 0 and is never reset, so read it right after the call of interest.
// Main thread only, unguarded.
extern SInt32 Err;

// Start-up: seeds the C library's pseudo-random generator from the clock.
void Initialize();

// --- Memory blocks (of ToolboxAll::NewPtr; new ones belong to the caller)
using ToolboxAll::BlockMove;
using ToolboxAll::BlockZero;
using ToolboxAll::CFSTR;
using ToolboxAll::NSTR;
using ToolboxAll::StrN;

// Whether the address is a block; false for nil.
Boolean IsPointerAllocated(const void* address);
// The address is not nil.
Boolean IsObjectValid(const void* address);

// Disposes of the variable's block and sets it to nil; an address that is
// not a block (or nil) is left alone.
template <class T>
void ReleasePtr(T*& variable)
{
    if (IsPointerAllocated(variable)) {
        ToolboxAll::DisposePtr(const_cast<void*>(static_cast<const void*>(variable)));
        variable = nullptr;
    }
}
// The same for a handle of NewHandle.
void ReleaseHandle(Handle& variable);

// A new block holding count bytes of the address; nil for a negative count,
// a nil address with bytes to copy, or when no block can be had.
Ptr NewPtrCopy(const void* address, SInt32 count);
// A new block of the count bytes that begin offset bytes into the block; nil
// when the source is no block or the range does not lie within it.
Ptr NewPtrCopyRange(const void* block, SInt32 offset, SInt32 count);
// A copy of the whole block; nil when it is none.
Ptr CloneObject(const void* block);
Ptr CopyPointer(const void* block);
// An address that is no block becomes a new block holding its first count
// bytes (the old memory is left alone); a block stays.
template <class T>
void SwapPointer(T*& variable, SInt32 count)
{
    if (variable && !IsPointerAllocated(variable))
        variable = reinterpret_cast<T*>(NewPtrCopy(variable, count));
}
// Copies count bytes of the source to offset bytes into the destination
// block (offset 0 is its first byte), the count cut so that they end within
// it; a destination that is no block, or a negative offset or count, gets
// nothing.
void WriteByteRange(void* destination, const void* source, SInt32 offset, SInt32 count);
// Copies the count bytes that begin offset bytes into the source block to
// the destination, the count cut to end within the source, and within the
// destination too when that is a block; nothing for a source that is no
// block or a negative offset or count.
void CopyByteRange(const void* source, SInt32 offset, SInt32 count, void* destination);

// --- Numbers, text and codes
inline SInt32 StringToNumber(const ShortString& text)
{
    return StrN(text);
}
// The longest decimal number at the start of the first 31 characters
// ("2.5kg" gives 2.5); 0 for the empty text or no number.
float StringToFloat(const ShortString& text);
// The size with a unit letter: "1023b", "1k", "1024k", "1M" (no unit above M).
ShortString GetMemoryString(SInt32 byteCount);
// A number from minimum to maximum, both included, each equally likely (the
// bounds are taken in order when given the other way round).
SInt32 GetRandomNumber(SInt32 minimum, SInt32 maximum);
// The nearest multiple of 0.5, ties to the even multiple.
float RoundDown(float value);
// |a - b| < tolerance.
Boolean FloatEquals(double a, double b, double tolerance);
// Characters 1 to 4, the first the most significant byte; a shorter text's
// missing characters are zero bytes.
UInt32 FCCToInteger(const ShortString& code);
inline UInt32 FCC(const ShortString& code)
{
    return FCCToInteger(code);
}
// Always four characters, zero bytes included.
ShortString FCCToString(UInt32 code);
// {0, length in bytes}; {0, 0} for nil.
CFRange CFDataGetRange(CFDataRef data);
// A new block of the string's UTF-16 characters (no terminator), always the
// caller's (DisposePtr), so that UnicodeStringToShortString takes it; nil for
// nil.
UniChar* CreateUnicodeString(CFStringRef string);
inline UniChar* UStr(CFStringRef string)
{
    return CreateUnicodeString(string);
}
// The counted string read in the encoding, as a new block of UTF-16
// characters; nil when it cannot be read so.
Ptr CreateUnicodeStringP(const ShortString& text, CFStringEncoding encoding);
// The block's characters (its size / 2) as a counted string
// (CFStringToShortString); empty for an address that is no block.
ShortString UnicodeStringToShortString(const void* block);
inline ShortString UStrP(const void* block)
{
    return UnicodeStringToShortString(block);
}

// --- Colours
RGBColor SetRGBColor(SInt32 red, SInt32 green, SInt32 blue);
Boolean CompareRGBColor(RGBColor a, RGBColor b);
// Each component / 65535; alpha 1.
ATSURGBAlphaColor RGBColorToATSUColor(RGBColor color);
// Each component * 65535 truncated toward zero, low 16 bits; alpha ignored.
RGBColor ATSUColorToRGBColor(ATSURGBAlphaColor color);

// --- System information, logging and modal alerts
// The system's minor version (Gestalt 'sys2'; on Linux the kernel's).
SInt32 MacOSVersion();
SInt32 MacOSVersion(SInt16 major, SInt16 minor);
// Major + minor, on the scale of MacOSVersion(major, minor).
SInt32 MacOSFullVersion();
// To standard error through CFShow.
void WriteLog(const ShortString& text);
// A stop alert "Alert" explaining the text; waits; status in Err.
void UserNotificationDialog(const ShortString& text);
// A caution alert of the text; waits; no status recorded.
void ShowError(const ShortString& text);

// --- Launch Services (platform statuses; -1 when no URL can be made)
OSStatus LSOpenURL(CFStringRef url);
OSStatus LSOpenURL(const ShortString& url);
OSStatus LSOpenWithApplication(const FSRef& document, const FSRef& application);
OSStatus LSOpenURLWithApplication(CFStringRef url, const FSRef& application);
// The application bundle's Contents/Library/LoginItems/<name>; -43 when
// the bundle or the item cannot be found.
OSStatus LSGetLoginItemFSRef(const ShortString& name, FSRef& ref);

// --- Processes
ProcessSerialNumber GetCurrentProcess();   // all zero on failure
ProcessSerialNumber FindProcessWithPID(UInt32 pid);
Boolean CompareProcess(const ProcessSerialNumber& a, const ProcessSerialNumber& b);
Boolean ProcessIsFront(const ProcessSerialNumber& process);
Boolean ProcessIsRunning(const ProcessSerialNumber& process);
Boolean ProcessIsBackground(const ProcessSerialNumber& process);
Boolean ProcessIsHidden(const ProcessSerialNumber& process);
Boolean FindProcessWithBundle(const FSRef& bundle, ProcessSerialNumber& process);
Boolean FindProcessWithName(CFStringRef name, ProcessSerialNumber& process);
// +1 POSIX path; nil when the location cannot be had.
CFStringRef CopyProcessBundlePath(const ProcessSerialNumber& process);
void ProcessHideOthers(const ProcessSerialNumber& process);
OSStatus QuitProcess(const ProcessSerialNumber& process);

// --- Alert sounds
void Beep();
// A file that does not exist changes nothing.
void PlayAlertSound(const FSRef& file);
// A file (extension included) of the desktop's alert sounds folder (the
// freedesktop.org sound theme's); the previous registration is disposed of
// first, also when the file is missing.
void PlayAlertSound(const ShortString& name);

// --- Icons (each +1 for the caller: ReleaseIconRef); status in Err
IconRef GetSystemIcon(OSType iconType);
IconRef RetainIconRef(IconRef icon);
IconRef LoadIconRef(const FSRef& file);
IconRef LoadIconRef(CFStringRef path);
IconRef LoadIconFromResource(const ShortString& fileName);
IconRef LoadIconFromResource(const ShortString& name, const ShortString& type);
IconRef RegisterIconRef(OSType creator, OSType iconType, const ShortString& name, const ShortString& type);

// --- Carbon events and drags
// Reads a parameter of a command event, else the property of the menu item
// that sent the command (creator the name, tag the type) into size bytes at
// the destination; the destination is written only on success. memFullErr
// when no buffer can be had, paramErr for a negative size or nil destination.
OSStatus GetCommandParameter(EventRef event, EventParamName name, EventParamType type, SInt32 size, void* destination);
// Sends a process-command event for the command to the target; the status
// of each call in Err.
void SendHICommand(EventTargetRef target, UInt32 commandID);
Boolean DragContainsFlavor(DragRef drag, FlavorType type);
// The first flavor of the item (from 1) of the type (0: any) that can be
// read, in a new block; nil when none.
Ptr DragGetFlavorData(DragRef drag, SInt16 item, FlavorType type);
using DragReferenceApplierFunction = void (*)(FlavorType type, Ptr data, void* userData);
// Every flavor of every item, with a block of its data disposed of after.
void DragApplyFunction(DragRef drag, DragReferenceApplierFunction applier, void* userData);

// --- Windows (global coordinates, y down from the primary screen's top)
void SetWindowBounds(WindowRef window, CGRect bounds);
CGRect GetWindowBounds(WindowRef window);

}   // namespace CarbonUtilities

#include "Units/Utilities/CarbonUtilitiesMenus.h"
