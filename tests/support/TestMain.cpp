/*
 * Takes GoogleTest's flags, prepares the process, then runs the tests.
 */
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tavro::test::prepareProcess();
    return RUN_ALL_TESTS();
}
