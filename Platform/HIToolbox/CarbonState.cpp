/*
 * Keeps a side table from Cocoa objects to their Carbon state and serves property calls from it.
 * Lookups scan the table by address; stateOf adds a missing entry, first purging objects that only
 * the table still holds. The property readers and the remover use findState, so asking about an
 * object never creates state, while writeProperty goes through stateOf.
 */
#include "Platform/HIToolbox/CarbonState.h"

#include "Platform/Carbon/Icons.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace HIToolboxDetail {

namespace {

struct Entry {
    NSObject* object;   // retained
    std::unique_ptr<CarbonState> state;
};

std::vector<Entry>& entries()
{
    static auto* kept = new std::vector<Entry>;   // never destroyed: static objects may ask it at exit
    return *kept;
}

void releaseIcon(CarbonState& state)
{
    // Kinds 6 and 7 own their handle, each with its own release call; for other kinds nothing is
    // released.
    if (state.iconKind == 6 && state.icon)
        ReleaseIconRef(static_cast<IconRef>(state.icon));
    else if (state.iconKind == 7 && state.icon)
        CGImageRelease(static_cast<CGImageRef>(state.icon));
}

// Drops the state of objects nobody else owns any more.
void purge()
{
    auto& kept = entries();
    for (size_t i = 0; i < kept.size();) {
        // A count of 1 is the table's own reference.
        if (kept[i].object->retainCount() == 1) {
            // The entry leaves the table before the object is released, so a dealloc that calls
            // back here finds a consistent vector. The index stays put because the next entry has
            // moved into this place.
            Entry gone = std::move(kept[i]);
            kept.erase(kept.begin() + std::ptrdiff_t(i));
            releaseIcon(*gone.state);
            gone.object->release();
        } else {
            ++i;
        }
    }
}

}   // namespace

CarbonState& stateOf(NSObject* object)
{
    if (CarbonState* found = findState(object))
        return *found;
    // Purging happens only when an entry is added, so a dead object's state can linger until then.
    purge();
    object->retain();
    // The state sits behind a pointer, so references handed out earlier survive the vector's
    // growth.
    entries().push_back(Entry{object, std::make_unique<CarbonState>()});
    return *entries().back().state;
}

CarbonState* findState(const NSObject* object)
{
    for (Entry& entry : entries())
        if (entry.object == object)
            return entry.state.get();
    return nullptr;
}

namespace {

const std::vector<UInt8>* propertyOf(const NSObject* object, OSType creator, OSType tag)
{
    const CarbonState* state = findState(object);
    if (!state)
        return nullptr;
    auto found = state->properties.find({creator, tag});
    return found == state->properties.end() ? nullptr : &found->second;
}

}   // namespace

OSStatus writeProperty(NSObject* object, OSType creator, OSType tag, ByteCount size, const void* data)
{
    if (size > 0 && !data)
        return paramErr;
    const auto* bytes = static_cast<const UInt8*>(data);
    // The bytes are copied, replacing any former value whatever its size; size 0 stores an empty
    // property, which still counts as present.
    stateOf(object).properties[{creator, tag}] = std::vector<UInt8>(bytes, bytes + size);
    return noErr;
}

OSStatus readProperty(const NSObject* object, OSType creator, OSType tag, ByteCount bufferSize, ByteCount* actualSize,
                      void* buffer, OSStatus notFound)
{
    if (actualSize)
        *actualSize = 0;
    const std::vector<UInt8>* property = propertyOf(object, creator, tag);
    if (!property)
        return notFound;
    // A 10-byte property read into a 4-byte buffer yields its first 4 bytes and noErr;
    // propertySize tells the full length.
    const size_t count = std::min(bufferSize, property->size());
    if (count > 0) {
        if (!buffer)
            return paramErr;
        std::memcpy(buffer, property->data(), count);
    }
    if (actualSize)
        *actualSize = count;
    return noErr;
}

OSStatus propertySize(const NSObject* object, OSType creator, OSType tag, ByteCount* size, OSStatus notFound)
{
    if (size)
        *size = 0;
    const std::vector<UInt8>* property = propertyOf(object, creator, tag);
    if (!property)
        return notFound;
    if (size)
        *size = property->size();
    return noErr;
}

OSStatus removeProperty(const NSObject* object, OSType creator, OSType tag, OSStatus notFound)
{
    // The erase count is 0 or 1, so a missing object and a missing property both give notFound.
    CarbonState* state = findState(object);
    return state && state->properties.erase({creator, tag}) ? noErr : notFound;
}

}   // namespace HIToolboxDetail
