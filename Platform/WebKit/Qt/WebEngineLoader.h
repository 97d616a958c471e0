// Loads the web engine's module on first use.
#pragma once

#include "Platform/WebKit/Qt/WebEngineModule.h"

namespace WebEngineLoader {

// The module's engine, loaded on the first call; nullptr (and one "Warning: "
// line, once) when it cannot be loaded.
WebEngineModule::Engine* engine();

}   // namespace WebEngineLoader
