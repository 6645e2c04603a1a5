// The program's entry point: the game and the dedicated host are the same
// executable.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/startup.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // The program works in the folder that holds `data`: its own folder, or
  // the one QOV_FOLDER names (tests run it on a sample data folder of their
  // own).
  const char* override = getenv("QOV_FOLDER");
  std::string folder = override && *override ? override : qov::ProgramFolder();
  if (chdir(folder.c_str()) != 0) return 0;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  qov::SetStartArguments(argc, argv);
  return qov::WinMain(nullptr, nullptr, commandLine.c_str(), 1);
}
