// ScriptParameterText: what the parameter kinds share about text: counted
// strings in archives as UTF-8, and the platform's whitespace (space
// separators and the tab) that decides quoting and key normalisation.
#pragma once

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/ShortString.h"

class TArchiver;

namespace ScriptParameterText {

void SetText(TArchiver* archiver, const ShortString& key, const ShortString& text);
// Empty when missing or no string.
ShortString GetText(TArchiver* archiver, const ShortString& key);
bool IsSpaceOrTab(UInt32 character);
bool ContainsSpaceOrTab(const NSString* text);

}   // namespace ScriptParameterText
