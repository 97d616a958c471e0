/*
 * Answers a version selector with one of the up to three leading numbers in the kernel release
 * string from uname.
 */
#include "Platform/Carbon/Gestalt.h"

#include <cstdlib>
#include <sys/utsname.h>

OSErr Gestalt(OSType selector, SInt32* response)
{
    if (!response)
        return paramErr;
    int part;
    switch (selector) {
    case gestaltSystemVersionMajor:
        part = 0;
        break;
    case gestaltSystemVersionMinor:
        part = 1;
        break;
    case gestaltSystemVersionBugFix:
        part = 2;
        break;
    default:
        return gestaltUndefSelectorErr;
    }
    utsname name{};
    if (uname(&name) != 0)
        return gestaltUndefSelectorErr;
    // "6.1.0-18-amd64": the numbers before the first character that is
    // neither a digit nor a full stop.
    const char* text = name.release;
    long numbers[3] = {0, 0, 0};
    // The digit test keeps strtol from reading a sign: in "6.1-18" the hyphen ends the scan, so
    // the patch level stays 0 and does not become -18.
    for (int i = 0; i < 3 && *text >= '0' && *text <= '9'; ++i) {
        char* end = nullptr;
        numbers[i] = std::strtol(text, &end, 10);
        text = *end == '.' ? end + 1 : end;
        if (end == text)
            break;
    }
    *response = SInt32(numbers[part]);
    return noErr;
}
