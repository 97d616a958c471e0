// CarbonUtilities: small routines over the Carbon and CoreServices services,
// and the process-wide status variable they record platform results in.
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"

namespace CarbonUtilities {

// The status code of the latest platform call whose status a routine records
// (an OSErr sign-extended, or an OSStatus); each store overwrites the last.
// Starts at 0 and is never reset, so read it right after the call of interest.
// Main thread only, unguarded.
extern SInt32 Err;

// Start-up: seeds the C library's pseudo-random generator from the clock.
void Initialize();

}   // namespace CarbonUtilities
