// The tests' entry point: the program's rooms joined as start-up joins them,
// then every test.
#include <gtest/gtest.h>

#include "core/program/program_links.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qov::InstallProgramLinks();
  return RUN_ALL_TESTS();
}
