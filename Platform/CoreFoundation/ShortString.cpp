/*
 * Writes a ShortString to an output stream through its view().
 */
#include "Platform/CoreFoundation/ShortString.h"

#include <ostream>

std::ostream& operator<<(std::ostream& stream, const ShortString& text)
{
    return stream << text.view();
}
