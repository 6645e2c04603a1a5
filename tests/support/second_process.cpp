/*
 * Spawns the running test executable again with a filter for one test, waits for it, and reads the
 * number it left in a file.
 */
#include "tests/support/second_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

extern char** environ;

namespace qov::testing {

bool RunTestInSecondProcess(const std::string& testName, const std::string& variable, const std::string& outFile,
                            uint64_t& result) {
  std::string filter = "--gtest_filter=" + testName;
  std::string setting = variable + "=" + outFile;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  // The arrays borrow these strings' buffers, so `setting` and `filter` must stay alive and
  // unchanged until posix_spawn returns.
  env.push_back(setting.data());
  env.push_back(nullptr);
  // A result left by an earlier run must not pass for this one's.
  std::remove(outFile.c_str());
  char exe[] = "/proc/self/exe";
  char* argv[] = {exe, filter.data(), nullptr};
  // The child's test report would interleave with ours.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, exe, &quiet, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  // A file that is missing or holds no number leaves the result at 0, and the call still returns
  // true.
  result = 0;
  std::ifstream(outFile) >> result;
  return true;
}

}  // namespace qov::testing
