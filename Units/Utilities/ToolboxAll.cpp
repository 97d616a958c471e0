#include "Units/Utilities/ToolboxAll.h"

#include "Platform/CoreFoundation/SystemClock.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_set>

namespace ToolboxAll {

namespace {

// Sits before every block; its size keeps the block aligned for any type.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    UInt32 size;
};

BlockHeader* headerOf(const void* block)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(BlockHeader));
}

// The live blocks, so that an address can be asked about without reading
// memory before it. Blocks may be made and freed on any thread.
struct LiveBlocks {
    std::mutex lock;
    std::unordered_set<const void*> blocks;
};

LiveBlocks& liveBlocks()
{
    static auto* live = new LiveBlocks;   // outlives the blocks static objects free
    return *live;
}

}   // namespace

Ptr NewPtr(UInt32 size)
{
    if (size > static_cast<UInt32>(INT32_MAX))
        return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        return nullptr;
    header->size = size;
    Ptr block = reinterpret_cast<Ptr>(header + 1);
    LiveBlocks& live = liveBlocks();
    std::lock_guard guard(live.lock);
    live.blocks.insert(block);
    return block;
}

Boolean IsPointerValid(const void* address)
{
    if (!address)
        return false;
    LiveBlocks& live = liveBlocks();
    std::lock_guard guard(live.lock);
    return live.blocks.count(address) != 0;
}

SInt32 GetPtrSize(const void* block)
{
    return block ? static_cast<SInt32>(headerOf(block)->size) : 0;
}

void DisposePtr(void* block)
{
    if (!block)
        return;
    {
        LiveBlocks& live = liveBlocks();
        std::lock_guard guard(live.lock);
        live.blocks.erase(block);
    }
    std::free(headerOf(block));
}

void BlockZero(void* address, SInt32 count)
{
    if (count > 0)
        std::memset(address, 0, static_cast<size_t>(count));
}

void BlockMove(const void* source, void* destination, SInt32 count)
{
    if (count > 0)
        std::memmove(destination, source, static_cast<size_t>(count));
}

UInt32 Ticks()
{
    // 60 * now/1e9 without overflow for any uptime: whole seconds, then the rest.
    const UInt64 ns = SystemClock::monotonicNanoseconds();
    const UInt64 seconds = ns / 1'000'000'000u;
    const UInt64 rest = ns % 1'000'000'000u;
    return static_cast<UInt32>(seconds * 60 + rest * 60 / 1'000'000'000u);
}

UInt32 Microseconds()
{
    return MicrosecondsFromCount(SystemClock::monotonicNanoseconds() / 1000);
}

ShortString NSTR(SInt32 number)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, number);
    return ShortString(text, static_cast<size_t>(result.ptr - text));
}

SInt32 StrN(const ShortString& text)
{
    size_t position = 1;
    bool negative = false;
    if (text.length() > 0 && (text[1] == '-' || text[1] == '+')) {
        negative = text[1] == '-';
        position = 2;
    }
    // Unsigned, so that overflow wraps instead of being undefined.
    UInt32 value = 0;
    for (; position <= text.length(); ++position)
        value = value * 10u + (text[position] & 0x0Fu);
    if (negative)
        value = 0u - value;
    return static_cast<SInt32>(value);
}

void Initialize()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const UInt64 mixed = static_cast<UInt64>(now.tv_sec) * 1'000'000'000u + static_cast<UInt64>(now.tv_nsec);
    std::srand(static_cast<unsigned>(mixed ^ (mixed >> 32)));
}

}   // namespace ToolboxAll
