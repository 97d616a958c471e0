/*
 * Keeps a drag in memory as a list of items, each with typed byte blocks copied from the caller.
 * Adding a flavour under an unknown item reference creates the item; the readers then find the
 * item by reference and the flavour by type or index. Look-ups are linear searches, and the order
 * of adding gives the indexes. DisposeDrag frees the drag with its items and their data.
 */
#include "Platform/Carbon/Drag.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Flavor {
    FlavorType type;
    FlavorFlags flags;
    std::vector<UInt8> data;
};

struct Item {
    DragItemRef reference;
    std::vector<Flavor> flavors;
};

}   // namespace

struct OpaqueDragRef {
    std::vector<Item> items;
};

namespace {

// The result points into drag->items, so it holds only until the next item is added. The drag must
// not be null here.
Item* findItem(DragRef drag, DragItemRef reference)
{
    for (Item& item : drag->items) {
        if (item.reference == reference)
            return &item;
    }
    return nullptr;
}

// Result and status go together: a flavour comes with noErr, a null result with the reason. The
// getters below can therefore return status unchanged.
const Flavor* findFlavor(DragRef drag, DragItemRef reference, FlavorType type, OSErr& status)
{
    status = noErr;
    if (!drag) {
        status = badDragRefErr;
        return nullptr;
    }
    Item* item = findItem(drag, reference);
    if (!item) {
        status = badDragItemErr;
        return nullptr;
    }
    for (const Flavor& flavor : item->flavors) {
        if (flavor.type == type)
            return &flavor;
    }
    status = badDragFlavorErr;
    return nullptr;
}

}   // namespace

OSErr NewDrag(DragRef* theDrag)
{
    if (!theDrag)
        return paramErr;
    *theDrag = new OpaqueDragRef;
    return noErr;
}

OSErr DisposeDrag(DragRef theDrag)
{
    if (!theDrag)
        return badDragRefErr;
    delete theDrag;
    return noErr;
}

OSErr AddDragItemFlavor(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr, Size dataSize,
                        FlavorFlags theFlags)
{
    if (!theDrag)
        return badDragRefErr;
    // No bytes with a null pointer is allowed and makes an empty flavour.
    if (dataSize < 0 || (dataSize > 0 && !dataPtr))
        return paramErr;
    Item* item = findItem(theDrag, theItemRef);
    // A new item has no flavours, so the duplicate check below cannot refuse it and leave an empty
    // item behind.
    if (!item) {
        theDrag->items.push_back(Item{theItemRef, {}});
        item = &theDrag->items.back();
    }
    for (const Flavor& flavor : item->flavors) {
        if (flavor.type == theType)
            return duplicateFlavorErr;
    }
    const auto* bytes = static_cast<const UInt8*>(dataPtr);
    item->flavors.push_back(Flavor{theType, theFlags, std::vector<UInt8>(bytes, bytes + dataSize)});
    return noErr;
}

OSErr CountDragItems(DragRef theDrag, UInt16* numItems)
{
    if (!theDrag)
        return badDragRefErr;
    if (numItems)
        *numItems = static_cast<UInt16>(theDrag->items.size());
    return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef theDrag, UInt16 index, DragItemRef* theItemRef)
{
    if (!theDrag)
        return badDragRefErr;
    // With three items, indexes 1 to 3 pass and 0 and 4 are refused.
    if (index < 1 || index > theDrag->items.size())
        return badDragItemErr;
    if (theItemRef)
        *theItemRef = theDrag->items[index - 1u].reference;
    return noErr;
}

OSErr CountDragItemFlavors(DragRef theDrag, DragItemRef theItemRef, UInt16* numFlavors)
{
    if (!theDrag)
        return badDragRefErr;
    Item* item = findItem(theDrag, theItemRef);
    if (!item)
        return badDragItemErr;
    if (numFlavors)
        *numFlavors = static_cast<UInt16>(item->flavors.size());
    return noErr;
}

OSErr GetFlavorType(DragRef theDrag, DragItemRef theItemRef, UInt16 index, FlavorType* theType)
{
    if (!theDrag)
        return badDragRefErr;
    Item* item = findItem(theDrag, theItemRef);
    if (!item)
        return badDragItemErr;
    if (index < 1 || index > item->flavors.size())
        return badDragFlavorErr;
    if (theType)
        *theType = item->flavors[index - 1u].type;
    return noErr;
}

OSErr GetFlavorFlags(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, FlavorFlags* theFlags)
{
    OSErr status;
    const Flavor* flavor = findFlavor(theDrag, theItemRef, theType, status);
    // A null theFlags still tells through the status whether the flavour is there.
    if (flavor && theFlags)
        *theFlags = flavor->flags;
    return status;
}

OSErr GetFlavorDataSize(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, Size* dataSize)
{
    OSErr status;
    const Flavor* flavor = findFlavor(theDrag, theItemRef, theType, status);
    if (flavor && dataSize)
        *dataSize = static_cast<Size>(flavor->data.size());
    return status;
}

OSErr GetFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, void* dataPtr, Size* dataSize,
                    UInt32 dataOffset)
{
    if (!dataSize || *dataSize < 0)
        return paramErr;
    OSErr status;
    const Flavor* flavor = findFlavor(theDrag, theItemRef, theType, status);
    if (!flavor)
        return status;
    // Clamping the offset keeps the subtraction on the next line from wrapping. With 10 bytes
    // held, offset 8 and room for 4 give a count of 2; offset 12 becomes 10 and gives a count of 0
    // with noErr.
    const size_t offset = std::min<size_t>(dataOffset, flavor->data.size());
    const size_t count = std::min<size_t>(static_cast<size_t>(*dataSize), flavor->data.size() - offset);
    if (count > 0) {
        // The buffer is needed only when there are bytes to copy.
        if (!dataPtr)
            return paramErr;
        std::memcpy(dataPtr, flavor->data.data() + offset, count);
    }
    *dataSize = static_cast<Size>(count);
    return noErr;
}
