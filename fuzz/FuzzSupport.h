// What every fuzz target shares. A target is one file, fuzz/<folder>/<Name>.cpp,
// where <folder> is the source folder of the layer it reads with (it links
// that layer); it defines LLVMFuzzerTestOneInput and an LLVMFuzzerInitialize
// that calls FuzzSupport::initialize. fuzz/README.md tells the rest.
#pragma once

#include <cstddef>
#include <string>

namespace FuzzSupport {

// Before the first input (from LLVMFuzzerInitialize, which this defines):
// HOME, the XDG folders and TMPDIR point into a fresh temporary folder
// (removed at exit), and the application object application() asks for
// exists, as the code under test expects of a program. Then setUp runs when
// the target defines it.
[[gnu::weak]] void setUp();

// The application object a target runs under. A target whose reader needs
// fonts, images or screens (text, the widget model) defines application() to
// answer Gui: a QGuiApplication on the offscreen platform (unless
// QT_QPA_PLATFORM names another). Without a definition: Core.
enum class Application { Core, Gui };
[[gnu::weak]] Application application();

// The fresh folder.
const std::string& root();
// A new empty folder below root(); removeFolder takes it away with what it holds.
std::string makeFolder();
void removeFolder(const std::string& path);
void writeFile(const std::string& path, const void* bytes, size_t size);

// An invariant of the code under test: when it does not hold, the input is a
// finding. Prints what failed and aborts, so libFuzzer keeps the input.
void check(bool condition, const char* what);

}   // namespace FuzzSupport
