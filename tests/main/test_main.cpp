// The tests' entry point: the program's rooms joined as start-up joins them,
// then every test.
#include <gtest/gtest.h>

#include "core/program/program_links.h"

// The sanitizer's tracking of dynamic thread-local storage reads records of
// the GL driver's thread-locals that are not there, and its leak check then
// dies at the end of a picture test instead of checking anything; the
// driver's thread-locals are left out of the leak check's roots.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qov::InstallProgramLinks();
  return RUN_ALL_TESTS();
}
