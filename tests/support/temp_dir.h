// A fresh temporary folder that becomes the working folder for one test, as
// the program folder is for the program. Removed again afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qov::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Fixture: each test runs in its own empty working folder.
class InTempDir : public ::testing::Test {
 protected:
  TempDir dir;
};

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);

// Bytes of a data-file header followed by `body`.
std::vector<uint8_t> HeaderBytes(const char* magic, int version, const std::vector<uint8_t>& body = {});

// The folder with the built executables (qov, qov-content): QOV_BUILD_DIR,
// else the test program's own.
std::string BuildDir();

}  // namespace qov::testing
