#include "Platform/HIToolbox/CarbonState.h"

#include "Platform/Carbon/Icons.h"
#include "Platform/CoreGraphics/CGImage.h"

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
        if (kept[i].object->retainCount() == 1) {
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
    purge();
    object->retain();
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

}   // namespace HIToolboxDetail
