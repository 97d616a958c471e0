#include "Runtime/ShownText.h"

#include "Platform/CoreFoundation/NSString.h"

#include <string>

namespace ShownText {

namespace {

constexpr UniChar kEscape = 0x1B;
constexpr UniChar kBell = 0x07;
constexpr UniChar kCSI = 0x9B;   // the one-character form of ESC [

bool isControl(UniChar c)
{
    return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F);
}

// Past the parameters and the final character of a control sequence that
// starts at `i`.
size_t skipControlSequence(const std::u16string& text, size_t i)
{
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x3F)
        ++i;
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F)
        ++i;
    return i < text.size() && text[i] >= 0x40 && text[i] <= 0x7E ? i + 1 : i;
}

// Past the terminator (BEL or ESC \) of a string sequence whose text starts at `i`.
size_t skipStringSequence(const std::u16string& text, size_t i)
{
    for (; i < text.size(); ++i) {
        if (text[i] == kBell)
            return i + 1;
        if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == '\\')
            return i + 2;
    }
    return i;
}

// Past the escape sequence whose ESC is at `i`.
size_t skipEscape(const std::u16string& text, size_t i)
{
    ++i;
    if (i >= text.size())
        return i;
    const UniChar next = text[i];
    if (next == '[')
        return skipControlSequence(text, i + 1);
    if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_')
        return skipStringSequence(text, i + 1);
    // Intermediate characters, then the final one ("ESC ( B").
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F)
        ++i;
    return i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E ? i + 1 : i;
}

}   // namespace

NSString* WithoutControls(NSString* text)
{
    if (!text)
        return nullptr;
    const NSUInteger length = text->length();
    std::u16string characters(length, u'\0');
    text->getCharacters(characters.data(), NSMakeRange(0, length));
    size_t first = 0;
    while (first < length && !isControl(characters[first]))
        ++first;
    if (first == length)
        return text;
    std::u16string shown = characters.substr(0, first);
    shown.reserve(length);
    for (size_t i = first; i < length;) {
        const UniChar c = characters[i];
        if (c == kEscape)
            i = skipEscape(characters, i);
        else if (c == kCSI)
            i = skipControlSequence(characters, i + 1);
        else {
            if (!isControl(c))
                shown.push_back(c);
            ++i;
        }
    }
    return NSString::stringWithCharacters(shown.data(), shown.size());
}

}   // namespace ShownText
