# SPDX-License-Identifier: MIT
# Run by CPack before it packs a build made with QUILLET_TEST_SEAMS: such programs let an
# environment variable switch off the protection of the system's trees.
message(FATAL_ERROR "this build honours the tests' QUILLET_TEST_SYSTEM_ROOT and must not be "
                    "packaged: configure one with -DQUILLET_BUILD_TESTS=OFF "
                    "-DQUILLET_TEST_SEAMS=OFF (tools/package-test.sh does)")
