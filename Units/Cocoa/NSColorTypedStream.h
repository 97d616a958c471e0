// NSColorTypedStream: a colour read back from the legacy typed-stream archive
// that old settings files hold (the form an unarchiver of typed streams
// reads), and nothing else.
//
// Such data comes from files other programs wrote, so this is no general
// unarchiver: it accepts exactly one object of class NSColor (superclass
// NSObject) in an RGB or white colour space, and refuses everything else,
// whatever class, type or nesting the data names. Byte form, little-endian
// ("streamtyped"; the big-endian "typedstream" is read too):
//
//   04 0B "streamtyped" 81 E8 03      stream version 4, signature, system 1000
//   84 01 "@"                         the root value's type: one object
//   84                                a new object
//   84 84 07 "NSColor" <int>          its class (new), name, class version
//   84 84 08 "NSObject" <int>         the superclass, likewise
//   85                                end of the class chain
//   84 01 "c" <int>                   the colour space: 1 calibrated RGB,
//                                     2 device RGB, 3 calibrated white, 4 device white
//   84 04 "ffff" <float> x 4          red, green, blue, alpha (RGB), or
//   84 02 "ff" <float> x 2            white, alpha (white)
//   86                                end of the object, and of the data
//
// Strings (type strings and class names) may instead refer to one already
// read (a byte 0x92 + its index), as the writer shares repeated strings.
// <int> is one signed byte (-110 to 127), or 81 and two bytes, or 82 and
// four; <float> an <int> for a whole value, or 83 and a four-byte float.
// Components must be finite; they are clamped to 0...1.
#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/CoreFoundation/NSData.h"

namespace NSColorTypedStream {

// Archives above this size are refused unread; a colour takes about sixty bytes.
constexpr NSUInteger kMaximumLength = 1024;

// The colour (autoreleased); nil for nil, for data of any other form or
// content, and for data longer than kMaximumLength.
NSColor* colorWithData(const NSData* data);

}   // namespace NSColorTypedStream
