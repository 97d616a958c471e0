// NSLog: one line on standard error, as the platform writes it where there
// is no system log console: "2024-05-01 12:34:56.789 name[pid:tid] text".
// The format takes what stringWithFormat takes (%@ included). Safe from any
// thread; each line is written with one write(2), so lines never mix.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <cstdarg>

void NSLog(const char* format, ...);
void NSLogv(const char* format, va_list args);
