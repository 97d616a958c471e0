// The Drag Manager's flavour lists: a drag holds items, each a list of typed
// data blocks. Only building and reading a drag are here; tracking a drag on
// screen belongs to the window system's drag and drop.
#pragma once

#include "Platform/Carbon/Files.h"
#include "Platform/Carbon/MacMemory.h"

struct OpaqueDragRef;
using DragRef = OpaqueDragRef*;
using DragItemRef = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;

constexpr OSErr badDragRefErr = -1850;
constexpr OSErr badDragItemErr = -1851;
constexpr OSErr badDragFlavorErr = -1852;
constexpr OSErr duplicateFlavorErr = -1853;

#pragma pack(push, 2)
struct HFSFlavor {
    OSType fileType;
    OSType fileCreator;
    UInt16 fdFlags;
    FSSpec fileSpec;
};
struct PromiseHFSFlavor {
    OSType fileType;
    OSType fileCreator;
    UInt16 fdFlags;
    FlavorType promisedFlavor;
};
#pragma pack(pop)
static_assert(sizeof(HFSFlavor) == 80);
static_assert(sizeof(PromiseHFSFlavor) == 14);

OSErr NewDrag(DragRef* theDrag);
OSErr DisposeDrag(DragRef theDrag);
// duplicateFlavorErr when the item already has the flavour.
OSErr AddDragItemFlavor(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr, Size dataSize,
                        FlavorFlags theFlags);
OSErr CountDragItems(DragRef theDrag, UInt16* numItems);
// The reference number of the item at the index (from 1, in the order the
// items were first added); badDragItemErr outside.
OSErr GetDragItemReferenceNumber(DragRef theDrag, UInt16 index, DragItemRef* theItemRef);
OSErr CountDragItemFlavors(DragRef theDrag, DragItemRef theItemRef, UInt16* numFlavors);
// index counts from 1, in the order the flavours were added.
OSErr GetFlavorType(DragRef theDrag, DragItemRef theItemRef, UInt16 index, FlavorType* theType);
OSErr GetFlavorFlags(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, FlavorFlags* theFlags);
OSErr GetFlavorDataSize(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, Size* dataSize);
// Copies at most *dataSize bytes from dataOffset; *dataSize gets the count.
OSErr GetFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, void* dataPtr, Size* dataSize,
                    UInt32 dataOffset);
