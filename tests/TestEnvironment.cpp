#include "TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PENDRELS_SOURCE_DIR
#define PENDRELS_SOURCE_DIR "."
#endif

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

} // namespace TestEnvironment
