/*
 * Gives tests a private folder tree, file helpers and child processes whose output lands in a log
 * file. The temporary folders hang below root(), which makes its folder on the first call and
 * keeps it for the life of the process. spawnChild() does the actual start, ChildProcess owns the
 * pid it returns, and runCommand() and runSelfAsChild() add a wait with a time limit.
 * runSelfOnTwoScreens() chains these: it writes a screen file, reruns this binary with it and
 * reads the log back.
 */
#include "TestEnvironment.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef PENDRELS_SOURCE_DIR
// Without a definition from the build, fixtures are found only when the tests run from the source
// folder.
#define PENDRELS_SOURCE_DIR "."
#endif

extern char** environ;

namespace TestEnvironment {

const std::string& root()
{
    // The static initialiser runs once, so main can point TMPDIR below this folder afterwards
    // without moving it. mkdtemp writes the real name over the X's in place, which is why pattern
    // itself is returned.
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pendrels-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the test folder");
        return pattern;
    }();
    return folder;
}

std::string makeTemporaryFolder(const char* prefix)
{
    // One atomic counter serves all prefixes, so names stay distinct across threads too: "t0",
    // then "screens1", then "t2".
    static std::atomic<int> counter{0};
    std::string path = root() + "/work/" + prefix + std::to_string(counter++);
    mkdir((root() + "/work").c_str(), 0700);
    mkdir(path.c_str(), 0700);
    return path;
}

std::string makeRealTemporaryFolder(const char* prefix)
{
    char* real = realpath(makeTemporaryFolder(prefix).c_str(), nullptr);
    std::string path = real;
    std::free(real);
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

std::string fixturePath(const std::string& name)
{
    return std::string(PENDRELS_SOURCE_DIR) + "/tests/fixtures/" + name;
}

std::string selfPath()
{
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

pid_t spawnChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const std::string& logPath, const SpawnOptions& options)
{
    if (arguments.empty())
        return -1;
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
        variables.emplace_back(*entry);
    // A change first drops the inherited entry, then adds its own, so a later change to the same
    // name wins. "LANG=C" removes "LANG=de" but not "LANGUAGE=de", because the '=' is part of the
    // comparison; a bare "LANG" only removes.
    for (const std::string& change : environment) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(variables, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos)
            variables.push_back(change);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // These pointers borrow the strings' storage, so variables must not change from here until the
    // spawn.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.nullInput)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(),
                                     O_WRONLY | O_CREAT | (options.appendToLog ? O_APPEND : O_TRUNC), 0600);
    // File actions run in the order added: descriptor 1 must be the log before 2 is copied from
    // it. Sharing one open file keeps the two streams from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An attribute takes effect only if its flag is set as well. Group 0 means a new group
    // numbered after the child's own pid.
    short flags = 0;
    if (options.ownGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    if (options.clearSignalMask) {
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        flags |= POSIX_SPAWN_SETSIGMASK;
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                           const std::string& logPath)
    : m_pid(spawnChild(arguments, environment, logPath)),
      m_logPath(logPath)
{
}

ChildProcess::~ChildProcess()
{
    // finished() reaps a child that has already ended, so the kill goes only to a pid that is
    // still ours. The blocking waitpid then leaves no zombie.
    if (started() && !finished()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool ChildProcess::finished()
{
    if (!started())
        return true;
    // A pid can be reaped only once, so later calls answer from the stored result.
    if (m_reaped)
        return true;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    m_reaped = true;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool ChildProcess::waitFor(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The child is checked before the clock, so even zero seconds gives one look. A child that
    // never started counts as finished and returns at once.
    while (!finished()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ChildProcess::output() const
{
    return readFile(m_logPath);
}

int runCommand(const std::vector<std::string>& arguments, const std::string& logPath)
{
    ChildProcess child(arguments, {}, logPath);
    // On a timeout the early return destroys child, which kills and reaps it.
    if (!child.started() || !child.waitFor(120))
        return -1;
    return child.exitStatus();
}

int runSelfAsChild(const std::string& filter, const std::string& marker, const std::string& logPath)
{
    ChildProcess child({selfPath(), "--gtest_filter=" + filter}, {marker}, logPath);
    if (!child.started() || !child.waitFor(300))
        return -1;
    return child.exitStatus();
}

int runSelfOnTwoScreens(const std::string& filter, std::string& log)
{
    const std::string folder = makeTemporaryFolder("screens");
    const std::string config = folder + "/screens.json";
    // Qt measures y downwards from the top of the main screen, so the second screen's bottom-up y
    // is 900 - (32 + 768) = 100.
    writeFile(config, R"({"screens": [
        {"name": "Main", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Second", "x": 1440, "y": 32, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    const int status = runSelfAsChild(filter, "PENDRELS_TEST_SCREENS=" + config, folder + "/child.log");
    log = readFile(folder + "/child.log");
    return status;
}

}   // namespace TestEnvironment
