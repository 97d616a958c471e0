// logind's sleep signal on the system bus.
// Included only from: Platform/AppKit
#pragma once

#include <functional>

namespace LogindSleepWatcher {
// Listens to PrepareForSleep, calling the function with its argument (true
// before sleep, false after waking) on the main thread. false when there is
// no system bus or no application loop yet; it may be tried again.
bool start(std::function<void(bool start)> handler);
}   // namespace LogindSleepWatcher
