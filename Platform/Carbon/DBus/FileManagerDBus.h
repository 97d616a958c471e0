// The desktop's file manager over the session bus (the freedesktop.org
// org.freedesktop.FileManager1 interface).
#pragma once

#include <string>
#include <vector>

namespace FileManagerDBus {

// Asks a file manager that offers the interface (running or activatable) to
// show the items (URIs) selected; does not wait for it. false when none
// offers it or the call could not be sent.
bool showItems(const std::vector<std::string>& uris);

}   // namespace FileManagerDBus
