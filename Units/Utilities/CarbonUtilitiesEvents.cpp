// The Carbon event, drag and window routines of the unit.
#include "Units/Utilities/CarbonUtilities.h"

#include "Platform/HIToolbox/MacWindows.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"

namespace CarbonUtilities {

// --- Carbon events and drags

OSStatus GetCommandParameter(EventRef event, EventParamName name, EventParamType type, SInt32 size, void* destination)
{
    // The checks come before the casts to unsigned counts, where a negative size would turn huge.
    // Size 0 passes even with a nil destination.
    if (size < 0 || (size > 0 && !destination))
        return paramErr;
    Ptr buffer = ToolboxAll::NewPtr(UInt32(size));
    if (!buffer)
        return memFullErr;
    BlockZero(buffer, size);
    HICommand command{};
    // The status goes unchecked: for an event without a command the record keeps its zeros, so the
    // nil menu skips the property lookup and the first read's status is returned.
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    OSStatus status = GetEventParameter(event, name, type, nullptr, ByteCount(size), nullptr, buffer);
    if (status != noErr && command.menu.menuRef)
        status = GetMenuItemProperty(command.menu.menuRef, command.menu.menuItemIndex, name, type, ByteCount(size),
                                     nullptr, buffer);
    // Both reads fill the scratch block, so a failed one can't leave half a value at the
    // destination.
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
    // The send's status replaces this one in Err, so afterwards Err tells how the target answered.
    Err = SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    Err = SendEventToEventTarget(event, target);
    // Gives up the reference that CreateEvent returned; it must stay until the send is over.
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
    // Lets the caller tell two nil results apart: false means the flavor is unknown or of another
    // type, true means the type fits but the data could not be had.
    matched = false;
    Err = GetFlavorType(drag, reference, flavor, &type);
    if (Err != noErr || (wanted != 0 && type != wanted))
        return nullptr;
    matched = true;
    Size size = 0;
    Err = GetFlavorDataSize(drag, reference, type, &size);
    // The block's size is cast to 32 bits, so larger sizes stop here: 4294967297 would be cut to a
    // block of 1 byte while GetFlavorData is told of the full size.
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
        // An item that can't be read is passed over, so a later one can still match.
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
    // The item is tested before the cast, which would turn -1 into 65535. A number below 1 leaves
    // Err as it was.
    if (item < 1 || !itemFlavors(drag, UInt16(item), reference, flavors))
        return nullptr;
    for (UInt16 f = 1; f <= flavors; ++f) {
        FlavorType found = 0;
        bool matched = false;
        // A matching flavor whose data can't be read doesn't end the search: with type 0, if
        // flavor 1 fails and flavor 2 reads, the block of flavor 2 is returned.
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
    // A failed count leaves items at 0, so the loop doesn't run and Err keeps the failure.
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
            // The block lives only for the applier's call, so an applier must copy what it wants
            // to keep and must not dispose of the block itself.
            if (block)
                ToolboxAll::DisposePtr(block);
        }
    }
}

// --- Windows

void SetWindowBounds(WindowRef window, CGRect bounds)
{
    // The structure region takes in the title bar and frame, not just the content. The leading
    // colons are needed, since the plain name finds this namespace's own function.
    const ::Rect rect = CGUtilities::CGRectToQD(bounds);
    ::SetWindowBounds(window, kWindowStructureRgn, &rect);
}

CGRect GetWindowBounds(WindowRef window)
{
    ::Rect rect{};
    ::GetWindowBounds(window, kWindowStructureRgn, &rect);
    // The rectangle starts zeroed, so a call that writes nothing yields the conversion of an empty
    // one.
    return CGUtilities::QDRectToCG(rect);
}

}   // namespace CarbonUtilities
