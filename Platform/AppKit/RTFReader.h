// Our RTF reader: RTF bytes to an attributed string (see NSAttributedString.h
// for what it reads). Outside data: it never recurses on the input's
// nesting, skips groups below the depth limit whole, stops at the end of
// the bytes whatever state it is in, and reads what it can of the rest.
#pragma once

#include "Platform/AppKit/NSAttributedString.h"

class NSFileWrapper;

namespace RTFReader {

constexpr int kMaxDepth = 256;

// +1, or nil when the bytes do not start (after white space) with "{\rtf".
// `attachments` (may be nil) is the RTFD folder whose files the
// \NeXTGraphic groups name. `documentAttributes` may be nil.
NSAttributedString* read(const UInt8* bytes, size_t length, const NSFileWrapper* attachments,
                         NSDictionary** documentAttributes);

}   // namespace RTFReader
