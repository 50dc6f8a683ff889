#pragma once
// numerak-scan run as a program over SANE's test backend, enabled by the tests' own SANE
// configuration, with our bridge as the source manager.

#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

class TScanToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
        setenv("NUMERAK_TWAIN_DSM", NUMERAK_SANE_DSM, 1);
        unsetenv("NUMERAK_SANE_OPTIONS");
    }

    // Bounded: SANE's test backend can hang when a scan ends (it cancels its reader thread while
    // that thread may hold a malloc lock). A run that hangs is stopped and run once more, which
    // the log says; a second hang is the result. Our scans here take about a second.
    static test_support::TProgramRun Run(const std::string& arguments)
    {
        const std::string command = "timeout 50 '" NUMERAK_BINARY_DIR "/cli/scan/numerak-scan' " + arguments;
        test_support::TProgramRun run = test_support::RunProgram(command);
        if (run.Status == TimedOut) {
            std::cerr << "numerak-scan " << arguments << " hung in SANE's test backend: running it once more\n";
            run = test_support::RunProgram(command);
        }
        return run;
    }
    // The status timeout gives a command it stopped.
    static constexpr int TimedOut = 124;

    test_support::TTempDir Dir;
};
