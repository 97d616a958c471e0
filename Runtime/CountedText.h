// The system writes some texts as counted strings, which hold 255 bytes:
// cut there at a character boundary, so a long text never ends in half a
// UTF-8 sequence.
#pragma once

#include <string>

class NSString;

namespace CountedText {

// The string's UTF-8 bytes, at most 255, whole characters only.
std::string cut(const NSString* text);
std::string cut(std::string text);

}   // namespace CountedText
