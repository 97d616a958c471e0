// Reading XML property lists (UTF-8 text) with a reader of our own: one pass
// over the text, no recursion, objects made as their elements close. What it
// takes: processing instructions, comments and a DOCTYPE around the root;
// the root in <plist> or bare; attributes (ignored); the five predefined
// entities and character references; CDATA sections in <key> and <string>;
// integers in decimal or 0x hexadecimal, saturating past 64 bits; reals
// including "nan" and "[+-]inf[inity]"; base64 with any white space. As on
// the platform, what follows the root element is not looked at. Private to
// the framework.
// Included only from: Platform/CoreFoundation
#pragma once

#include <string>
#include <string_view>

class NSObject;

namespace CFPropertyListDetail {

class ValueBuilder;

// +1, or nullptr with `error` set.
const NSObject* readXML(std::string_view text, ValueBuilder& builder, std::string& error);

}   // namespace CFPropertyListDetail
