// The application object's private state shared by its two source files.
// Included only from: Platform/AppKit
#pragma once

#include "Platform/AppKit/NSApplication.h"

#include <vector>

class QEventLoop;

namespace NSApplicationDetail {
// Installs the handler of Launch Services' open-documents event.
void listenForOpenDocuments();
}   // namespace NSApplicationDetail

struct NSApplication::Impl {
    std::vector<NSInteger> hiddenWindows;   // ordered out by hide:
    std::vector<QEventLoop*> modalLoops;   // innermost last
    bool running = false;
};
