// ModuleStartup: the modules' start-up initialisation, in its fixed order,
// run once by the program before the application object exists (and by the
// tests of the program's start).
#pragma once

#include <vector>

namespace ModuleStartup {

struct Module {
    const char* name;
    void (*start)();
};

// The modules in the order they start.
const std::vector<Module>& Modules();
// Starts each module of Modules, in order; later calls do nothing.
void Initialize();

}   // namespace ModuleStartup
