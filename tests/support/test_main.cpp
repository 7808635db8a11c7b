// Every test program starts here: before any test runs, the temporary folder and the user's folders point
// into fresh folders of this process's own, so that no test reads or writes the real ones, or depends on
// what lies above them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/sandbox.hpp"

int main(int argc, char** argv) {
  zarn::testing::enter_private_temp_root();
  zarn::testing::enter_sandbox_home();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
