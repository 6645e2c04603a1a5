// seeds: cfg.txt
// cfg.txt: any file loads into clamped settings, and what is saved then
// loads and saves again to the same lines (the passwords excepted: they are
// stored encrypted under a fresh nonce each time).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/secrets.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

std::vector<std::string> SavedLines() {
  SaveConfig();
  std::vector<std::string> lines(1);
  FILE* f = OpenFile("cfg.txt", "rb");
  QOV_FUZZ_CHECK(f);
  for (int c; (c = fgetc(f)) != EOF;) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(c);
    }
  }
  fclose(f);
  return lines;
}

bool IsSecret(const std::string& line) {
  for (const char* key : {"Server Pass ", "Game Pass ", "Game Admin "}) {
    if (line.rfind(key, 0) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  SetSecretKeyFile("secret.key");
  fuzz::WriteInput("cfg.txt", data, size);
  LoadConfig();
  std::vector<std::string> first = SavedLines();
  LoadConfig();
  std::vector<std::string> second = SavedLines();
  QOV_FUZZ_CHECK(first.size() == second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    if (!IsSecret(first[i])) QOV_FUZZ_CHECK(first[i] == second[i]);
  }
  return 0;
}
