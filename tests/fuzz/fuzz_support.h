// Helpers of the fuzz targets. The readers take program paths relative to
// the working folder, as the program does in its own folder, so each target
// runs in a private folder of its own and writes every input to the path
// the reader opens.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "platform/files.h"
#include "tools/content/content.h"

namespace qov::fuzz {

// A fresh folder under $TMPDIR (or QOV_FUZZ_WORK when set) becomes the
// working folder, once per process, with the data sub-folders; it is
// removed when the process ends normally. Several targets may run at once.
inline void EnterWorkFolder() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  const char* base = getenv("QOV_FUZZ_WORK");
  std::string root = base && *base ? base : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(root);
  std::string pattern = root + "/qov-fuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (!mkdtemp(name.data()) || chdir(name.data()) != 0) abort();
  static std::string folder;
  folder = name.data();
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  for (int i = 0; i < content::DATA_FOLDER_COUNT; ++i) {
    MakeDirectories((std::string("data/") + content::DATA_FOLDERS[i]).c_str());
  }
}

// The content builder's sample data in the working folder, for targets
// whose reader needs the files around its input (the track around a
// layout, the lighting file of a world).
inline void WriteSampleData() {
  EnterWorkFolder();
  std::string error;
  if (!content::BuildSampleData(".", error)) {
    fprintf(stderr, "sample data: %s\n", error.c_str());
    abort();
  }
}

// Writes the input to a program path (backslashes are fine). deb.log is
// emptied at the same time: the readers log what they refuse, and a log
// that grows with every input would slow the run down.
inline void WriteInput(const char* path, const uint8_t* data, size_t size) {
  ClearDebugLog();
  FILE* f = OpenFile(path, "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

// The input as a zero-terminated text.
inline std::string InputText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A broken promise of a reader (a fault that does not crash by itself):
// the message goes to stderr and the run stops with a finding.
#define QOV_FUZZ_CHECK(condition)                                            \
  do {                                                                       \
    if (!(condition)) {                                                      \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                               \
    }                                                                        \
  } while (0)

}  // namespace qov::fuzz
