/*
 * Gives a test its own working folder and small helpers to write, read and find files. TempDir
 * enters the folder when constructed and goes back when destroyed, so relative paths in between
 * land inside it. The working folder belongs to the whole process, so TempDirs that overlap must
 * be destroyed in reverse order.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qov::testing {

TempDir::TempDir() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer)) previous_ = buffer;
  std::string base = std::filesystem::temp_directory_path().string() + "/qov-test-XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  // mkdtemp replaces the X characters in place, so it needs a writable buffer with a terminating
  // zero.
  name.push_back(0);
  if (!mkdtemp(name.data())) abort();
  path_ = name.data();
  if (chdir(path_.c_str()) != 0) abort();
}

TempDir::~TempDir() {
  // The old folder is entered again before the temporary one is removed, so the process is not
  // left in a deleted folder.
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) abort();
  std::error_code ignored;
  // A test may have taken permissions from the folder itself; without them its entries could not
  // be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> HeaderBytes(const char* magic, int version, const std::vector<uint8_t>& body) {
  // Six bytes are copied whatever the text's length, so `magic` must have at least six. A zero and
  // the low byte of the version follow: a two-byte body gives 10 bytes in all.
  std::vector<uint8_t> bytes(magic, magic + 6);
  bytes.push_back(0);
  bytes.push_back(static_cast<uint8_t>(version));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

std::string BuildDir() {
  if (const char* dir = getenv("QOV_BUILD_DIR")) return dir;
  // The test programs are built beside the executables they start; the
  // folder a test works in is not theirs.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

}  // namespace qov::testing
