// The built program started as a separate process on a folder of its own,
// its stdout and stderr in files of that folder, for tests of several
// programs talking to each other.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qov::testing {

// One change to the child's environment: a value set, or the name unset.
struct EnvironmentChange {
  std::string name;
  std::string value;
  bool unset = false;
};

struct ProgramProcess {
  pid_t pid = -1;
  std::string folder;  // program folder; stdout.txt and stderr.txt are written there
  int status = 0;
  bool ended = false;
};

// Starts build/qov with the start options on `folder` (QOV_FOLDER), with
// no display, the C locale, SDL's dummy audio and the extra environment.
// With `input` its standard input is read from that path (a FIFO the test
// writes to), else it is inherited.
ProgramProcess StartProgram(const std::string& folder, const std::vector<std::string>& options,
                            const std::vector<EnvironmentChange>& environment, const std::string& input = "");
// Waits for each to end by itself within `seconds`; those still running
// then are killed. True when all ended with status 0.
bool WaitForPrograms(std::vector<ProgramProcess*> processes, int seconds);
// Waits until the program's stdout holds `text` after offset `from`;
// the offset past it, or npos after `seconds`.
size_t WaitForProgramOutput(const ProgramProcess& p, const std::string& text, size_t from, int seconds);
// A copy of the folder tree `from` at `to`.
void CopyFolder(const std::string& from, const std::string& to);
// A TCP and UDP port of the loopback address that was free a moment ago.
int FreeLoopbackPort();

}  // namespace qov::testing
