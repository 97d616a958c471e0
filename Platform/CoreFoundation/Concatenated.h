// Text made of parts, one after the other.
//
// Appended to an empty string rather than added with `+`: GCC 12 warns, in
// optimised builds only, of an array overrun in `std::string(...) + "..."`
// (and in appending to such a sum) that the code never makes.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

inline std::string concatenated(std::initializer_list<std::string_view> parts)
{
    size_t length = 0;
    for (std::string_view part : parts)
        length += part.size();
    std::string text;
    text.reserve(length);
    for (std::string_view part : parts)
        text.append(part);
    return text;
}
