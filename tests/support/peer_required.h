#pragma once
// The peer tools and peer suites a test needs. tools/setup installs every tool and the suites
// sit in ../shared, so under ./test (NUMERAK_REQUIRE_PEERS set) a missing one fails the test; a
// plain developer run skips it, saying what is missing.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace test_support {

// The tools of names that are not on the PATH, comma-separated; empty when all are there.
std::string MissingTools(std::initializer_list<const char*> names);
// path when nothing exists there; empty otherwise.
std::string MissingPath(const std::string& path);
bool PeersRequired();

}  // namespace test_support

#define NUMERAK_REQUIRE_(missing)                                                                         \
    do {                                                                                                  \
        if (const std::string numerakMissing = (missing); !numerakMissing.empty()) {                     \
            if (::test_support::PeersRequired())                                                          \
                FAIL() << "missing " << numerakMissing << " (tools/setup installs the tools; the peer "  \
                       << "suites are read from ../shared/peer-suites)";                                  \
            GTEST_SKIP() << "missing " << numerakMissing;                                                 \
        }                                                                                                 \
    } while (0)
// Fails or skips the test (from its body or its fixture's SetUp) unless every tool is there.
#define REQUIRE_TOOLS(...) NUMERAK_REQUIRE_(::test_support::MissingTools({__VA_ARGS__}))
// Fails or skips the test unless a file or folder of the peer suites is there.
#define REQUIRE_PEER_FILE(path) NUMERAK_REQUIRE_(::test_support::MissingPath(path))
