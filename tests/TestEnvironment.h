// Shared set-up of every test binary: a private home, XDG folders and TMPDIR
// below one fresh temporary folder, and an autorelease pool around each test.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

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

// How spawnChild starts a child beside the arguments and the environment.
struct SpawnOptions {
    bool appendToLog = false;   // else the log starts empty
    bool nullInput = false;   // standard input from /dev/null, else ours
    bool ownGroup = false;   // a process group of its own
    bool clearSignalMask = false;   // no signal blocked, whatever ours blocks
};
// posix_spawnp of arguments[0] with this process's environment changed by
// `environment` ("NAME=value" sets, "NAME" unsets), its standard output and
// error going to the log; the child's pid, or -1.
pid_t spawnChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& logPath, const SpawnOptions& options = {});

// A child process started with posix_spawn (not QProcess, whose fork is
// one ThreadSanitizer cannot follow), its standard output and error going to
// a file. A child still running when the object goes is killed and reaped.
class ChildProcess {
public:
    // arguments[0] is looked up on PATH. Each entry of `environment` changes
    // this process's environment for the child: "NAME=value" sets, "NAME" unsets.
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& logPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Whether it has ended; reaps it then.
    bool finished();
    // Waits up to `seconds` of real time for the end; answers finished().
    bool waitFor(double seconds);
    // The exit status once finished, else -1 (also when killed by a signal).
    int exitStatus() const { return m_status; }
    // What it has written so far.
    std::string output() const;

private:
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_reaped = false;
    std::string m_logPath;
};

// This test binary's own path.
std::string selfPath();
// Runs the command to its end (output to `logPath`, or discarded); its exit
// status, or -1 when it could not be started, did not exit normally or took
// longer than two minutes.
int runCommand(const std::vector<std::string>& arguments, const std::string& logPath = "/dev/null");

// Runs this test binary again as a child that runs only the tests `filter`
// names, with `marker` ("NAME=value") added to the environment; the child's
// output goes to `logPath`. The child's exit status, or -1 when it could not
// be started or did not exit normally.
int runSelfAsChild(const std::string& filter, const std::string& marker, const std::string& logPath);

// runSelfAsChild on two offscreen screens: PENDRELS_TEST_SCREENS names a
// Qt screen configuration with the main screen at (0, 0, 1440, 900) and a
// second at (1440, 100, 1024, 768) in screen coordinates (Qt's y is 32).
// The child's log goes to `log`.
int runSelfOnTwoScreens(const std::string& filter, std::string& log);

}   // namespace TestEnvironment
