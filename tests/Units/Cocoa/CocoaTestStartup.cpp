// The foundation library's start-up runs once before the first test, as each
// program's main runs it before its loop.
#include "Units/FoundationLibrary.h"

#include <gtest/gtest.h>

namespace {

class FoundationLibraryEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (!GTEST_FLAG_GET(internal_run_death_test).empty())
            return;
        FoundationLibrary::Initialize();
    }
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new FoundationLibraryEnvironment);

}   // namespace
