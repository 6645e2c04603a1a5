// The program's entry point: the game and the dedicated host are the same
// executable.
#include <unistd.h>

#include "core/debug_log.h"
#include "core/version.h"
#include "platform/files.h"

int main(int, char**) {
  // The program works in the folder that holds `data`: its own folder.
  std::string folder = qov::ProgramFolder();
  if (chdir(folder.c_str()) != 0) return 0;
  qov::ClearDebugLog();
  qov::WriteDebugLogf("%s : %s", qov::PRODUCT_ABBREVIATION, qov::VERSION_TEXT);
  qov::WriteDebugLog("EXIT");
  return 0;
}
