#pragma once
// numerak-scan run as a program over SANE's test backend, enabled by the tests' own SANE
// configuration, with our bridge as the source manager.

#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class TScanToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
        setenv("NUMERAK_TWAIN_DSM", NUMERAK_SANE_DSM, 1);
        unsetenv("NUMERAK_SANE_OPTIONS");
    }

    // Bounded: SANE's test backend can hang at the end of a scan.
    static test_support::TProgramRun Run(const std::string& arguments)
    {
        return test_support::RunProgram("timeout 120 '" NUMERAK_BINARY_DIR "/cli/scan/numerak-scan' " + arguments);
    }

    test_support::TTempDir Dir;
};
