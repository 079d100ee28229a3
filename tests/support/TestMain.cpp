// SPDX-License-Identifier: MIT
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Test trees live in the temporary folder, one of the system's trees: the tests point the
    // rule at a system root of their own (children inherit it), which a test may replace.
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_SYSTEM_ROOT"))
        qputenv("QUILLET_TEST_SYSTEM_ROOT", "/nonexistent/quillet-test-system-root");
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
