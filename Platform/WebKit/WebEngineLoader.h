// Where the web engine's module is found, and whether this process loaded it.
#pragma once

#include <string>

namespace WebKitDetail {

// The module file: $PENDRELS_WEBENGINE_MODULE, else the installed one beside
// the program (../lib/pendrels), else the one of the build tree.
std::string engineModulePath();
// Whether the module (and with it the engine) was loaded in this process.
bool engineModuleLoaded();
// For tests of what stands on web views without the engine: while set, no
// page is made (views load nothing and call no delegate), and the module is
// not loaded.
void setEngineDisabledForTesting(bool disabled);

}   // namespace WebKitDetail
