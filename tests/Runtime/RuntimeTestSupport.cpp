/*
 * Creates bundle folders on disk, converts between string types and waits for scripts to finish.
 * Bundles are written or copied into fresh temporary folders, so tests can change them without
 * touching each other or the fixtures.
 */
#include "RuntimeTestSupport.h"

#include <sstream>
#include <sys/stat.h>

namespace RuntimeTest {

std::string makeBundle(const std::string& name, const char* plistBody,
                       const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string bundle = TestEnvironment::makeRealTemporaryFolder("bundle") + "/" + name + ".pendrel";
    ::mkdir(bundle.c_str(), 0755);
    // The body must be the inside of a dictionary, as the XML head and the closing tags are added
    // here.
    if (plistBody)
        TestEnvironment::writeFile(bundle + "/info.plist",
                                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<plist version=\"1.0\">\n<dict>\n") +
                                       plistBody + "\n</dict>\n</plist>\n");
    for (const auto& [file, contents] : files)
        TestEnvironment::writeFile(bundle + "/" + file, contents);
    return bundle;
}

std::string copyFixtureBundle(const std::string& name)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("fixture");
    TestEnvironment::runCommand({"cp", "-R", TestEnvironment::fixturePath("bundles/Runtime/" + name), folder});
    return folder + "/" + name;
}

int fileMode(const std::string& path)
{
    struct stat info {};
    // The mask drops the file type: 0100755 becomes 0755. A path that can't be read gives -1,
    // which no mode can equal.
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

std::string str(const NSString* text)
{
    return text ? text->UTF8String() : "(nil)";
}

std::map<std::string, std::string> environmentOf(const std::string& output)
{
    std::map<std::string, std::string> variables;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first equals sign splits: "A=b=c" gives A the value "b=c". Lines without one
        // are skipped, and a repeated name keeps its last value.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            variables[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return variables;
}

bool waitForReport(TScript* script, RecordingOwner* owner, int reports)
{
    // A retain count of 1 means only the caller's reference is left, so the caller must hold
    // exactly one.
    return CFRunLoopRunUntil(
        [&] { return owner->reports >= reports && !script->IsRunning() && script->GetRetainCount() == 1; }, kDeadline);
}

}   // namespace RuntimeTest
