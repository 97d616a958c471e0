// ToolboxAll: the classic Toolbox services the object library reaches through
// one thin layer: memory blocks, the tick and microsecond clocks, number text,
// constant strings and the release of CF references.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Units/Utilities/CFUtilities.h"

#include <concepts>
#include <cstdint>

namespace ToolboxAll {

// --- Memory blocks ---------------------------------------------------------
// A block remembers its size in a small header just before it. NewPtr(0) gives
// a valid empty block. Contents start undefined, as the Toolbox's NewPtr.

// nil when the allocator fails, or for sizes above 2^31 - 1 (GetPtrSize could
// not report them).
Ptr NewPtr(UInt32 size);
// The block's size in bytes; 0 for nil.
SInt32 GetPtrSize(const void* block);
// Frees a block of NewPtr; nil is ignored.
void DisposePtr(void* block);
// Whether the address is a live block of NewPtr (its start, not inside it);
// false for nil. Reads no memory at the address.
Boolean IsPointerValid(const void* address);

// Frees the variable's block and sets the variable to nil; a nil variable is
// left alone. The address must be a block of NewPtr (it is not checked).
template <class T>
void ReleasePtr(T*& block)
{
    if (block) {
        DisposePtr(const_cast<void*>(static_cast<const void*>(block)));
        block = nullptr;
    }
}

// Counts of 0 or less do nothing.
void BlockZero(void* address, SInt32 count);
// Overlapping ranges are copied correctly (memmove).
void BlockMove(const void* source, void* destination, SInt32 count);

// --- Clocks (CLOCK_MONOTONIC: since system start-up) ------------------------

// Sixtieths of a second, low 32 bits.
UInt32 Ticks();
// The low 32 bits of the microsecond count; wraps after about 71.6 minutes, so
// differences are taken in 32-bit unsigned arithmetic.
UInt32 Microseconds();
// The clock value Microseconds() gives for a 64-bit microsecond count.
constexpr UInt32 MicrosecondsFromCount(UInt64 microseconds)
{
    return static_cast<UInt32>(microseconds);
}

// --- Number text -------------------------------------------------------------

// Decimal text, a minus sign for negative numbers, no leading zeros (NumToString).
ShortString NSTR(SInt32 number);
// The number StringToNum reads: an optional leading '+' or '-', then every
// other character taken as the digit of its low four bits without checking
// it (so a space counts as 0 and "2:" reads as 30), accumulated in 32-bit
// arithmetic that wraps on overflow. The empty text gives 0.
SInt32 StrN(const ShortString& text);

// --- Constant strings and CF references ----------------------------------------

using ::CFStringToShortString;
using CFUtilities::CFSTR;

// Releases each reference that is not nil, in the order given.
template <class... Refs>
requires(std::convertible_to<Refs, CFTypeRef>&&...) void CFRelease(Refs... references)
{
    ((references ? ::CFRelease(references) : void()), ...);
}

// Start-up: seeds the C library's pseudo-random generator from the clock.
void Initialize();

}   // namespace ToolboxAll
