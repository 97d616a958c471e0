// The main of a fuzz target built without a fuzzing engine: every file named,
// and every file below a folder named (in name order), goes once through the
// target's LLVMFuzzerTestOneInput. The test build makes one such program per
// target and replays its seeds, so a reader change that breaks on a known
// input fails the tests. A broken invariant aborts as under the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

namespace {

void collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& inputs)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(path)) {
        inputs.push_back(path);
        return;
    }
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(path, fs::directory_options::follow_directory_symlink)) {
        if (entry.is_regular_file())
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
}

}   // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
        collect(argv[i], inputs);
    int engineArgc = 1;
    char** engineArgv = argv;
    LLVMFuzzerInitialize(&engineArgc, &engineArgv);
    for (const std::filesystem::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        // Never a null pointer, as under the engine, for an empty file too.
        static const uint8_t kNothing = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
