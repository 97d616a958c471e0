#include "Runtime/CountedText.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/ShortString.h"

namespace CountedText {

std::string cut(std::string text)
{
    if (text.size() <= ShortString::kMaxLength)
        return text;
    size_t end = ShortString::kMaxLength;
    // Back over continuation bytes to the start of the character that crosses the end.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

std::string cut(const NSString* text)
{
    return text ? cut(std::string(text->UTF8String())) : std::string();
}

}   // namespace CountedText
