// A test whose preference files live in a config folder of its own
// (XDG_CONFIG_HOME), so the domains of different tests never meet; the old
// value, or its absence, comes back when the test ends.
#pragma once

#include "Platform/CoreFoundation/CFPreferences.h"
#include "ScopedEnvironment.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <string>

class PrivateConfigTest : public testing::Test {
protected:
    PrivateConfigTest() { m_environment.set("XDG_CONFIG_HOME", m_config.c_str()); }

    // The file that holds the domain's values.
    static std::string fileOf(CFStringRef domain) { return CFPreferencesDetail::domainFilePath(domain); }

    const std::string m_config = TestEnvironment::makeTemporaryFolder("config");

private:
    ScopedEnvironment m_environment;
};
