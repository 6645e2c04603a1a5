// The program's entry point: the game and the dedicated host are the same
// executable.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/program/startup.h"
#include "platform/files.h"
#include "platform/message_box.h"

int main(int argc, char** argv) {
  // The program works in the folder that holds `data`: its own folder, or
  // the one QOV_FOLDER names (scripts/run.sh names one outside the build
  // tree; tests run it on a sample data folder of their own).
  const char* override = getenv("QOV_FOLDER");
  bool named = override && *override;
  std::string folder = named ? override : qov::ProgramFolder();
  if (chdir(folder.c_str()) != 0) {
    int error = errno;
    std::string text = named && error == ENOENT ? "QOV_FOLDER names a folder that does not exist: " + folder
                                                : "Cannot enter the program folder " + folder + ": " + strerror(error);
    qov::ShowPlatformMessageBox(qov::MESSAGE_BOX_ERROR, "", text.c_str(), nullptr);
    return qov::EXIT_STATUS_FAILED;
  }
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  qov::SetStartArguments(argc, argv);
  return qov::WinMain(nullptr, nullptr, commandLine.c_str(), 1);
}
