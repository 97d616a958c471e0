// The Memory Manager's relocatable blocks (handles): a handle points at a
// master pointer that points at the block, so the block may move when it is
// resized while the handle stays the same. Locking is not needed here (blocks
// move only in SetHandleSize), so HLock and HUnlock do nothing.
#pragma once

#include "Platform/Carbon/MacErrors.h"

using Size = long;
using Handle = char**;

// nil (and MemError() memFullErr) when the block cannot be had. Contents
// start undefined.
Handle NewHandle(Size byteCount);
void DisposeHandle(Handle handle);   // nil is ignored
// Whether the address is a live handle of NewHandle; false for nil.
Boolean IsHandleValid(Handle handle);
Size GetHandleSize(Handle handle);   // 0 for nil
// memFullErr (the block unchanged) when it cannot grow.
void SetHandleSize(Handle handle, Size newSize);
// Appends `size` bytes of `source` to the handle's block.
OSErr PtrAndHand(const void* source, Handle handle, Size size);
inline void HLock(Handle) {}
inline void HUnlock(Handle) {}
// The status of the calling thread's last Memory Manager call.
OSErr MemError();
