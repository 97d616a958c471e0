// Looks up options on the program's command line ("-events 30").
#pragma once

#include "Platform/CoreFoundation/ShortString.h"

namespace CommandLineHelper {

// The arguments the lookups read, the program's own path first. The entry
// sets them once; the strings are copied.
void SetCommandLine(int argc, const char* const* argv);

// True when some argument, the program's path included, is "-" followed by
// the name exactly. Then value is the argument after the first one, from
// number 1 on, that is "-" or "/" followed by the name in any letter case and
// is followed by a non-empty argument; it stays empty when there is none. The
// value is cut to 255 bytes. False (and an empty value) when absent.
bool GetCommandLineArgument(const ShortString& name, ShortString& value);
// Presence alone.
bool GetCommandLineArgument(const ShortString& name);

}   // namespace CommandLineHelper
