// seeds: cfg.txt
// cfg.txt: any file loads into clamped settings, and what is saved then
// loads and saves again to the same lines (the passwords excepted: they are
// stored encrypted under a fresh nonce each time).
#include <sodium.h>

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
  for (const char* key : {"Server Pass ", "Game Pass ", "Game Admin ", "Master Pass "}) {
    if (line.rfind(key, 0) == 0) return true;
  }
  return false;
}

// The key and the nonces from a fixed sequence rather than the system's
// random source: the saved file's bytes feed the fuzzer's comparisons, so
// fresh nonces would steer it elsewhere on every run of one seed.
uint64_t FixedState = 0x9E3779B97F4A7C15ull;

uint32_t FixedRandom() {
  FixedState ^= FixedState << 13;
  FixedState ^= FixedState >> 7;
  FixedState ^= FixedState << 17;
  return static_cast<uint32_t>(FixedState >> 32);
}

void FixedBuf(void* buffer, size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(FixedRandom());
}

const char* FixedName() { return "fixed"; }

randombytes_implementation FixedRandomBytes = {FixedName, FixedRandom, nullptr, nullptr, FixedBuf, nullptr};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  randombytes_set_implementation(&FixedRandomBytes);
  return 0;
}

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
