// The fixture of the program tests: a desktop of the test's own, the real
// pendrels on it, and at the end a check that the program quit cleanly:
// no sanitizer report, no crash, exit status 0 after SIGTERM. A failing
// test leaves a screenshot and the program's output behind.
//
//     class EditorJourneyTest : public Program::ProgramTest {};
//     TEST_F(EditorJourneyTest, EditSaveCloseReopen)
//     {
//         Program::Pendrels& pendrels = start();
//         auto browser = pendrels.waitForWindow("^Pendrels$");
//         ASSERT_TRUE(browser);
//         screen().click(browser->frame.x() + 650, browser->frame.y() + 52);
//         ...
//     }
//
// A test on several desktops derives from ProgramDesktopTest and
// instantiates it with the options (INSTANTIATE_TEST_SUITE_P(..., Values(
// Program::composited(), Program::plain()), Program::desktopName)).
#pragma once

#include "ProgramDriver.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace Program {

class ProgramTest : public testing::Test {
protected:
    // The desktop the test runs on; override for another.
    virtual DesktopOptions desktopOptions() const { return composited(); }

    void SetUp() override
    {
        freshHome();
        desktop = std::make_unique<Desktop>(desktopOptions());
        if (!desktop->failure().empty()) {
            if (desktop->missingProgram())
                GTEST_SKIP() << desktop->failure();
            FAIL() << "the desktop did not start: " << desktop->failure();
        }
    }

    void TearDown() override
    {
        if (!desktop || !desktop->failure().empty())
            return;
        if (HasFailure())
            std::printf("screenshot: %s\n", saveShot(screen().grab(), "at-failure").c_str());
        if (program) {
            if (program->running()) {
                EXPECT_TRUE(program->quit())
                    << "SIGTERM quits with status 0; status " << program->process().exitStatus();
            }
            const std::string fault = program->fault();
            EXPECT_TRUE(fault.empty()) << "the program reported a fault:\n" << fault;
            if (HasFailure() && fault.empty())
                std::printf("--- pendrels output (%s) ---\n%s\n--- end ---\n", program->process().logPath().c_str(),
                            tail(program->output()).c_str());
            program.reset();
        }
        desktop.reset();
    }

    // Starts pendrels with the arguments; the fixture quits it at the end.
    Pendrels& start(const std::vector<std::string>& arguments = {}, const std::vector<std::string>& environment = {})
    {
        program = std::make_unique<Pendrels>(*desktop, arguments, environment);
        EXPECT_TRUE(program->process().started());
        return *program;
    }

    Display& screen() { return desktop->display(); }

    // HOME, the XDG folders and TMPDIR of a home of this test alone, also
    // when several tests run in one process.
    static void freshHome()
    {
        const std::string home = TestEnvironment::makeTemporaryFolder("home");
        for (const char* folder : {"/.local", "/.local/share", "/.config", "/.cache", "/tmp"})
            ::mkdir((home + folder).c_str(), 0700);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    }
    // A screenshot of the whole screen, saved under the name; its path.
    std::string shot(const std::string& name) { return saveShot(screen().grab(), name); }

    static std::string tail(const std::string& text, size_t bytes = 8000)
    {
        return text.size() > bytes ? text.substr(text.size() - bytes) : text;
    }

    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<Pendrels> program;
};

class ProgramDesktopTest : public ProgramTest, public testing::WithParamInterface<DesktopOptions> {
protected:
    DesktopOptions desktopOptions() const override { return GetParam(); }
    bool composited() const { return !GetParam().compositor.empty(); }
};

// The test name's part for a desktop: "openbox_xcompmgr".
inline std::string desktopName(const testing::TestParamInfo<DesktopOptions>& info)
{
    std::string name = info.param.label();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

}   // namespace Program
