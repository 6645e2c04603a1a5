#include "graphics/card_config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/damaged_settings.h"
#include "core/debug_log.h"
#include "graphics/gfx_device.h"
#include "platform/files.h"

namespace qov {

CardSettings CardConfig;
char CardAdapterName[512] = {};

const char* const CardConfigKeys[CARD_CONFIG_KEYS] = {"Adapter Select ", "Adapter Name ", "Use HVS ",
                                                      "ZBD Select ",     "Simple Track ", "Use Haze "};

namespace {

constexpr const char* CARD_CONFIG_PATH = "card_cfg.txt";
constexpr const char* CARD_CONFIG_TEMP_PATH = "card_cfg.txt.new";
constexpr int KEY_ADAPTER_NAME = 1;
// The characters the key match looks back over.
constexpr int WINDOW = 64;
// The adapter name's line is dropped up to this many characters.
constexpr int NAME_LIMIT = 512;
// A file larger than this is not a card settings file.
constexpr long FILE_LIMIT = 65536;

struct KeyRange {
  int low, high;
};
// The ranges of the keys in table order (the adapter name is not read).
constexpr KeyRange RANGES[CARD_CONFIG_KEYS] = {{0, 7}, {0, 0}, {0, 1}, {-1, 3}, {0, 2}, {0, 1}};

int* ValueOf(CardSettings& s, int key) {
  switch (key) {
    case 0: return &s.adapterSelect;
    case 2: return &s.useHvs;
    case 3: return &s.zbdSelect;
    case 4: return &s.simpleTrack;
    case 5: return &s.useHaze;
    default: return nullptr;
  }
}

// The key name without its trailing space, for the log.
std::string KeyName(int key) {
  std::string name = CardConfigKeys[key];
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

class CardConfigReader {
 public:
  CardConfigReader(const char* text, int length, CardSettings* settings)
      : text_(text), length_(std::max(length, 0)), settings_(settings) {}

  void Read() {
    while (at_ < length_) {
      char c = text_[at_++];
      if (c == '\n') {
        EndLine();
        continue;
      }
      if (c != '\r' && !std::isspace(static_cast<unsigned char>(c))) lineHasText_ = true;
      Push(c);
      int key = MatchCardConfigKey(window_, windowLength_);
      if (key < CARD_CONFIG_KEYS) {
        windowLength_ = 0;
        lineHasKey_ = true;
        if (key == KEY_ADAPTER_NAME) {
          SkipName();
        } else {
          ReadValue(key);
        }
      }
    }
    EndLine();
  }

 private:
  void Push(char c) {
    if (windowLength_ == WINDOW) {
      memmove(window_, window_ + 1, WINDOW - 1);
      --windowLength_;
    }
    window_[windowLength_++] = c;
  }

  void EndLine() {
    if (lineHasText_ && !lineHasKey_) {
      WriteDebugLogf("card_cfg.txt line %d : not a setting, ignored", line_);
    }
    ++line_;
    lineHasText_ = lineHasKey_ = false;
    windowLength_ = 0;
  }

  void SkipName() {
    int dropped = 0;
    while (at_ < length_ && text_[at_] != '\n' && dropped < NAME_LIMIT) {
      ++at_;
      ++dropped;
    }
  }

  // A decimal number as the C library's %d reads one: blanks, a sign,
  // digits. Without digits the key keeps its default.
  void ReadValue(int key) {
    while (at_ < length_ && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
    int sign = 1;
    int start = at_;
    if (at_ < length_ && (text_[at_] == '-' || text_[at_] == '+')) sign = text_[at_++] == '-' ? -1 : 1;
    long long value = 0;
    int digits = 0;
    while (at_ < length_ && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      value = std::min<long long>(value * 10 + (text_[at_] - '0'), 1000000000LL);
      ++at_;
      ++digits;
    }
    if (digits == 0) {
      at_ = start;
      WriteDebugLogf("card_cfg.txt line %d : %s has no value, %d kept", line_, KeyName(key).c_str(),
                     *ValueOf(*settings_, key));
      return;
    }
    value *= sign;
    const KeyRange& range = RANGES[key];
    long long clamped = std::clamp<long long>(value, range.low, range.high);
    if (clamped != value) {
      WriteDebugLogf("card_cfg.txt line %d : %s %lld out of range, %lld used", line_, KeyName(key).c_str(), value,
                     clamped);
    }
    *ValueOf(*settings_, key) = static_cast<int>(clamped);
  }

  const char* text_;
  int length_;
  CardSettings* settings_;
  int at_ = 0;
  int line_ = 1;
  bool lineHasText_ = false, lineHasKey_ = false;
  char window_[WINDOW] = {};
  int windowLength_ = 0;
};

}  // namespace

int MatchCardConfigKey(const char* text, int length) {
  for (int key = 0; key < CARD_CONFIG_KEYS; ++key) {
    int n = static_cast<int>(strlen(CardConfigKeys[key]));
    if (n <= length && memcmp(text + length - n, CardConfigKeys[key], static_cast<size_t>(n)) == 0) return key;
  }
  return CARD_CONFIG_KEYS;
}

void ParseCardConfig(const char* text, int length, CardSettings* settings) {
  CardConfigReader(text, length, settings).Read();
}

void LoadCardConfig() {
  CardConfig = CardSettings();
  FILE* file = OpenFile(CARD_CONFIG_PATH, "rb");
  if (!file) return;
  std::vector<char> text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < static_cast<size_t>(FILE_LIMIT)) {
    text.insert(text.end(), chunk, chunk + n);
  }
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) {
    WriteDebugLog("card_cfg.txt could not be read : default card settings");
    return;
  }
  if (text.size() > static_cast<size_t>(FILE_LIMIT)) {
    WriteDebugLog("card_cfg.txt is too long : only its start is read");
    text.resize(static_cast<size_t>(FILE_LIMIT));
  }
  ParseCardConfig(text.data(), static_cast<int>(text.size()), &CardConfig);
  // The program writes its keys from the first, each on a line of its own
  // (one is left out while the fog is undecided, so their count says
  // nothing); a file written by hand may hold any of them.
  const size_t first = strlen(CardConfigKeys[0]);
  const bool writtenWhole = text.size() >= first && memcmp(text.data(), CardConfigKeys[0], first) == 0;
  if (const char* fault = TextSettingsFault(text.data(), text.size(), writtenWhole, 0, 0)) {
    KeepDamagedSettingsFile(CARD_CONFIG_PATH, fault);
  }
}

void FormatCardConfig(const CardSettings& s, const char* adapterName, char* out, int outSize) {
  if (outSize <= 0) return;
  int n = snprintf(out, static_cast<size_t>(outSize), "%s%d\n%s%s\n%s%d\n%s%d\n%s%d\n", CardConfigKeys[0],
                   s.adapterSelect, CardConfigKeys[1], adapterName ? adapterName : "", CardConfigKeys[2], s.useHvs,
                   CardConfigKeys[3], s.zbdSelect, CardConfigKeys[4], s.simpleTrack);
  // Undecided fog (no device was started to decide it) has no value the
  // key can hold: -1 would read back as 0. Only an absent key stays -1.
  if (s.useHaze < 0 || n < 0 || n >= outSize) return;
  snprintf(out + n, static_cast<size_t>(outSize - n), "%s%d\n", CardConfigKeys[5], s.useHaze);
}

bool SaveCardConfig() {
  // The adapter's own description, on one line.
  char name[NAME_LIMIT] = {};
  snprintf(name, sizeof name, "%s", GfxAdapterCount > 0 ? CurrentGfxAdapter().identifier.description : CardAdapterName);
  for (char& c : name) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  char text[NAME_LIMIT + 256];
  FormatCardConfig(CardConfig, name, text, sizeof text);
  FILE* file = OpenFile(CARD_CONFIG_TEMP_PATH, "wb");
  if (!file) {
    WriteDebugLog("card_cfg.txt could not be written");
    return false;
  }
  bool written = fputs(text, file) >= 0 && !ferror(file);
  if (fclose(file) != 0) written = false;
  // The old file stays whole until the new one is complete.
  if (written && ReplaceFile(CARD_CONFIG_TEMP_PATH, CARD_CONFIG_PATH)) return true;
  RemoveFile(CARD_CONFIG_TEMP_PATH);
  WriteDebugLog("card_cfg.txt could not be written");
  return false;
}

}  // namespace qov
