// The test program's application object, made before the first test.
#include "tests/support/application.h"

#include <gtest/gtest.h>

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { test_support::TestApplication(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace
