// Shared set-up of every test binary: a private home, XDG folders and TMPDIR
// below one fresh temporary folder, and an autorelease pool around each test.
#pragma once

#include <string>

class QCoreApplication;

namespace TestEnvironment {

// A test binary that needs widgets defines this to make a QApplication; the
// shared main calls it when it is linked in, else makes a QCoreApplication.
QCoreApplication* createApplication(int& argc, char** argv) __attribute__((weak));

// The fresh folder that HOME, the XDG variables and TMPDIR point into.
const std::string& root();
// A new empty folder below root(), for one test's files.
std::string makeTemporaryFolder(const char* prefix = "t");
// makeTemporaryFolder() with links resolved, for comparing with the paths the
// code under test hands back (TMPDIR may lie behind a link).
std::string makeRealTemporaryFolder(const char* prefix = "t");

// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file's contents; the folder must exist.
void writeFile(const std::string& path, const std::string& contents);
// The source tree's tests/fixtures folder.
std::string fixturePath(const std::string& name);

// Runs this test binary again as a child that runs only the tests `filter`
// names, with `marker` ("NAME=value") added to the environment; the child's
// output goes to `logPath`. The child's exit status, or -1 when it could not
// be started or did not exit normally.
int runSelfAsChild(const std::string& filter, const std::string& marker, const std::string& logPath);

}   // namespace TestEnvironment
