// The reader of string tables (".strings" files): the old-style property-list
// form of a dictionary of strings,
//
//     /* comment */  "key" = "value";   // comment
//     "same";                           // a key that is its own value
//
// with or without the enclosing braces. Keys and values are quoted strings or
// unquoted words of letters, digits and _$+/:.-. Escapes in quoted strings are
// the platform's: \n \t \r \a \b \f \v \" \' \\, \U followed by up to four hex
// digits (one UTF-16 unit), and up to three octal digits (a Latin-1 character).
// The bytes are UTF-16 with a byte-order mark, UTF-8 with or without one, or
// UTF-16 without a mark when the first character is ASCII.
#pragma once

#include <cstddef>
#include <string>

class NSDictionary;

namespace CFStringsFile {

// +1: string keys to string values, a repeated key keeping its last value.
// nullptr when the text is not a valid table; `error` (may be nullptr) then
// says why and on which line.
NSDictionary* createTable(const void* bytes, size_t length, std::string* error);

// The same for a table in any of the forms the platform reads: the text
// above, or an XML or binary property list whose root is a dictionary (its
// values are then not checked to be strings).
NSDictionary* createTableInAnyForm(const void* bytes, size_t length, std::string* error);

}   // namespace CFStringsFile
