#include <gtest/gtest.h>

#include <cstdlib>

// Sets the diagnostic switch for the whole process before any test can read it.
int main(int argc, char** argv) {
  if (QUORVANE_TEST_DEBUG_SWITCH_ON) {
    setenv("QUORVANE_DEBUG", "", 1);
  } else {
    unsetenv("QUORVANE_DEBUG");
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
