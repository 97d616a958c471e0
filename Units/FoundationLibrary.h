// Start-up of the foundation library: the modules' start-up routines, in the
// order the library needs them. Each program's main calls this once before its
// loop starts, and so do the tests' mains.
#pragma once

namespace FoundationLibrary {
void Initialize();
}
