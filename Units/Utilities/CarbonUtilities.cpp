#include "Units/Utilities/CarbonUtilities.h"

#include "Units/Utilities/ToolboxAll.h"

namespace CarbonUtilities {

SInt32 Err = 0;

void Initialize()
{
    // The same clock seed as ToolboxAll's; the random-number routines of this
    // unit must not depend on which unit started first.
    ToolboxAll::Initialize();
}

}   // namespace CarbonUtilities
