// For the other platform frameworks (AppKit, Carbon) only: displays and the
// QScreen behind each. The system's own layers never include this header.
// Included only from: Platform
#pragma once

#include "Platform/CoreGraphics/CGDirectDisplay.h"

class QScreen;

// The id of a screen of the GUI application; kCGNullDirectDisplay for nil.
CGDirectDisplayID CGDisplayIDForScreen(QScreen* screen);
// nil when no screen has the id.
QScreen* CGDisplayGetScreen(CGDirectDisplayID display);
