#pragma once

// The tests that talk to the test run's private sound server
// (scripts/test-services) skip without one, so that a test program run by hand
// still runs its other tests. scripts/test starts its servers and sets
// KR_TEST_REQUIRE_SOUND_SERVER: a server missing there is a fault of the run,
// so such a test fails instead of being counted as skipped.

#include <QtGlobal>
#include <gtest/gtest.h>

#define KR_REQUIRE_TEST_PULSE()                                                                    \
    do {                                                                                           \
        if (!qEnvironmentVariableIsSet("KR_TEST_PULSE")) {                                         \
            if (qEnvironmentVariableIsSet("KR_TEST_REQUIRE_SOUND_SERVER"))                         \
                FAIL() << "this run started its sound servers (scripts/test-services), "           \
                          "but none answers this test";                                            \
            GTEST_SKIP() << "KR_TEST_PULSE is not set: no private sound server for this run "      \
                            "(scripts/test starts one through scripts/test-services)";             \
        }                                                                                          \
    } while (0)
