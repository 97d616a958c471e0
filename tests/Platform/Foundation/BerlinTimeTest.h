// Fixture of the date tests: Berlin time (it has daylight saving time) in the
// en_US locale; the environment and the cached system zone go back afterwards.
#pragma once

#include "Platform/Foundation/NSTimeZone.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

class BerlinTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        env.set("TZ", "Europe/Berlin");
        env.set("LC_ALL", nullptr);
        env.set("LC_TIME", nullptr);
        env.set("LANG", "en_US.UTF-8");
        NSTimeZone::resetSystemTimeZone();
    }
    void TearDown() override { NSTimeZone::resetSystemTimeZone(); }

    ScopedEnvironment env;
};
