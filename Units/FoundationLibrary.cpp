/*
 * Runs the start-up routines of the library's modules in a fixed order, once per process.
 */
#include "Units/FoundationLibrary.h"

#include "Units/NetworkReachability.h"
#include "Units/TArrayUnit.h"
#include "Units/TObjectUnit.h"
#include "Units/TResponderUnit.h"
#include "Units/Utilities/CarbonUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

namespace FoundationLibrary {

void Initialize()
{
    static bool done = false;
    if (done)
        return;
    // Set before the modules start, so a nested call from one of them returns instead of running
    // the sequence again.
    done = true;
    ToolboxAll::Initialize();
    TObjectUnit::Initialize();
    CarbonUtilities::Initialize();
    TArrayUnit::Initialize();
    TResponderUnit::Initialize();
    NetworkReachability::Initialize();
}

}   // namespace FoundationLibrary
