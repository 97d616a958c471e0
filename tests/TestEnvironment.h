// Shared set-up of every test binary: a private home, XDG folders and TMPDIR
// below one fresh temporary folder, and an autorelease pool around each test.
#pragma once

#include <string>

namespace TestEnvironment {

// The fresh folder that HOME, the XDG variables and TMPDIR point into.
const std::string& root();
// A new empty folder below root(), for one test's files.
std::string makeTemporaryFolder(const char* prefix = "t");
// The source tree's tests/fixtures folder.
std::string fixturePath(const std::string& name);

} // namespace TestEnvironment
