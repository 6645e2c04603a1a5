// qov-content DIR: writes the sample data folder DIR/data, the intro
// replay recorded on it last.
#include <cstdio>
#include <string>

#include "core/program/program_links.h"
#include "tools/content/content.h"
#include "tools/intro/intro_replay.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: qov-content DIR\n");
    return 2;
  }
  // The program's parts joined as start-up joins them, for whatever of
  // them the writers use.
  qov::InstallProgramLinks();
  std::string error;
  if (!qov::content::BuildSampleData(argv[1], error) || !qov::intro::WriteIntroReplay(argv[1], error)) {
    fprintf(stderr, "qov-content: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
