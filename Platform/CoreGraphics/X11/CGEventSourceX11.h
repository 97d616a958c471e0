// The desktop's idle time from the X server's screen-saver extension, which
// counts from the last input event any client of the display saw.
#pragma once

namespace CGEventSourceX11 {

// Seconds since the last user input on the display Qt is on; false when Qt
// is not on X11 or the server has no screen-saver extension.
bool secondsSinceLastInput(double* seconds);

}   // namespace CGEventSourceX11
