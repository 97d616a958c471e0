/*
 * Implements handles as small heap records that hold the block's address and size. Resizing
 * replaces the address inside the record, so the handle itself stays valid. A locked set of live
 * handles serves validity queries, and each thread keeps its own last status for MemError.
 */
#include "Platform/Carbon/MacMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// The master pointer comes first, so a handle is the address of the record.
struct Master {
    // Must stay the first member: masterOf casts the address of this field back to the whole
    // record.
    char* block;
    Size size;
};

thread_local OSErr t_lastError = noErr;

// The live handles, so that an address can be asked about safely.
struct LiveHandles {
    std::mutex lock;
    std::unordered_set<const void*> handles;
};

LiveHandles& liveHandles()
{
    static auto* live = new LiveHandles;   // outlives static objects that free handles
    return *live;
}

Master* masterOf(Handle handle)
{
    return reinterpret_cast<Master*>(handle);
}

}   // namespace

Handle NewHandle(Size byteCount)
{
    if (byteCount < 0) {
        t_lastError = paramErr;
        return nullptr;
    }
    auto* master = static_cast<Master*>(std::malloc(sizeof(Master)));
    // malloc(0) may return null, so at least one byte is requested and null can only mean failure.
    char* block = static_cast<char*>(std::malloc(byteCount > 0 ? static_cast<size_t>(byteCount) : 1));
    if (!master || !block) {
        // Either allocation may have succeeded; free ignores the null one.
        std::free(master);
        std::free(block);
        t_lastError = memFullErr;
        return nullptr;
    }
    master->block = block;
    master->size = byteCount;
    t_lastError = noErr;
    LiveHandles& live = liveHandles();
    std::lock_guard guard(live.lock);
    live.handles.insert(&master->block);
    return &master->block;
}

Boolean IsHandleValid(Handle handle)
{
    if (!handle)
        return false;
    LiveHandles& live = liveHandles();
    std::lock_guard guard(live.lock);
    return live.handles.count(handle) != 0;
}

void DisposeHandle(Handle handle)
{
    if (!handle)
        return;
    {
        LiveHandles& live = liveHandles();
        std::lock_guard guard(live.lock);
        // Taken out before the memory is freed. Afterwards another thread's NewHandle could get
        // the same address, and a late erase would remove that live handle.
        live.handles.erase(handle);
    }
    std::free(masterOf(handle)->block);
    std::free(masterOf(handle));
    t_lastError = noErr;
}

Size GetHandleSize(Handle handle)
{
    return handle ? masterOf(handle)->size : 0;
}

void SetHandleSize(Handle handle, Size newSize)
{
    if (!handle || newSize < 0) {
        t_lastError = paramErr;
        return;
    }
    // Kept apart from the record because a failed realloc returns null and leaves the old block in
    // place.
    char* grown =
        static_cast<char*>(std::realloc(masterOf(handle)->block, newSize > 0 ? static_cast<size_t>(newSize) : 1));
    if (!grown) {
        t_lastError = memFullErr;
        return;
    }
    masterOf(handle)->block = grown;
    masterOf(handle)->size = newSize;
    t_lastError = noErr;
}

OSErr PtrAndHand(const void* source, Handle handle, Size size)
{
    if (!handle || size < 0 || (size > 0 && !source))
        return t_lastError = paramErr;
    // The old size is where the new bytes go: appending 4 to a block of 3 resizes it to 7 and
    // copies to offset 3.
    const Size old = GetHandleSize(handle);
    SetHandleSize(handle, old + size);
    if (t_lastError != noErr)
        return t_lastError;
    // The handle is dereferenced only after the resize, which may have moved the block.
    if (size > 0)
        std::memcpy(*handle + old, source, static_cast<size_t>(size));
    return noErr;
}

OSErr MemError()
{
    return t_lastError;
}
