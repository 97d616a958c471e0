#include "TestEnvironment.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef PENDRELS_SOURCE_DIR
#define PENDRELS_SOURCE_DIR "."
#endif

extern char** environ;

namespace TestEnvironment {

const std::string& root()
{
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

int runSelfAsChild(const std::string& filter, const std::string& marker, const std::string& logPath)
{
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return -1;
    self[length] = '\0';
    std::string filterArgument = "--gtest_filter=" + filter;
    std::string variable = marker;
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    char* arguments[] = {self, filterArgument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    int spawned = posix_spawn(&child, self, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}   // namespace TestEnvironment
