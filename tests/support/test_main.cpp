// Every test program starts here: before any test runs, the user's folders point into a fresh temporary
// home, so that no test reads or writes the real ones.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/sandbox.hpp"

int main(int argc, char** argv) {
  zarn::testing::enter_sandbox_home();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
