/*
 * Loads and saves the settings text file, with a table of keys that gives each value's kind,
 * limits and storage. Loading sets defaults, scans the file for keys, reads the value behind each
 * one, and then computes the values that depend on others. Saving writes every table entry to a
 * second file and swaps it in. The settings are globals shared with the rest of the program.
 * LogDeviceCaps lowers some of them to what the device can do, so it must run after LoadConfig,
 * whose defaults would undo that.
 */
#include "core/config.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/config_language.h"
#include "core/config_table.h"
#include "core/core.h"
#include "core/damaged_settings.h"
#include "core/debug_log.h"
#include "core/device_caps.h"
#include "core/text_fields.h"
#include "core/version.h"
#include "platform/files.h"
#include "platform/secrets.h"

namespace qov {

namespace {

constexpr const char* CONFIG_PATH = "cfg.txt";
constexpr const char* CONFIG_TEMP_PATH = "cfg.txt.new";
// This must be at least the length of the longest key, blank included, or that key could never
// match.
constexpr int WINDOW_SIZE = 64;
constexpr double DEGREES = 3.14159265358979323846 / 180.0;

// The next character that is not a blank or a line end (EOF at the end).
int SkipBlanks(FILE* file) {
  // Line ends are skipped too, so a number missing from its line is looked for on the next one.
  int c;
  do {
    c = getc(file);
  } while (c != EOF && isspace(c));
  return c;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// "%d" in the "C" locale; out-of-range numbers saturate.
bool ReadIntValue(FILE* file, int* value) {
  int c = SkipBlanks(file);
  bool negative = c == '-';
  if (c == '-' || c == '+') c = getc(file);
  if (!IsDigit(c)) {
    // The character goes back because it may be the first letter of the next key, which the scan
    // still has to see.
    if (c != EOF) ungetc(c, file);
    return false;
  }
  long long n = 0;
  for (; IsDigit(c); c = getc(file)) {
    // Growth stops once n passes INT_MAX, so n stays below 22 billion and cannot overflow a long
    // long. The remaining digits are still consumed: 99999999999 is read to its end and then
    // clamped to INT_MAX.
    if (n <= INT_MAX) n = n * 10 + (c - '0');
  }
  if (c != EOF) ungetc(c, file);
  if (negative) n = -n;
  *value = static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
  return true;
}

// "%f" in the "C" locale: sign, digits, a point and digits, an exponent.
bool ReadFloatValue(FILE* file, float* value) {
  char text[64];
  int length = 0;
  auto keep = [&](int ch) {
    if (length < static_cast<int>(sizeof text) - 1) text[length++] = static_cast<char>(ch);
  };
  int c = SkipBlanks(file);
  // from_chars accepts a leading minus but no plus, so only the minus is kept.
  if (c == '-') keep(c);
  if (c == '-' || c == '+') c = getc(file);
  int digits = 0;
  for (; IsDigit(c); c = getc(file), digits++) keep(c);
  if (c == '.') {
    keep(c);
    for (c = getc(file); IsDigit(c); c = getc(file), digits++) keep(c);
  }
  if (digits > 0 && (c == 'e' || c == 'E')) {
    // The length before the exponent is remembered, so that an exponent without digits can be cut
    // off again: "2.5e" is parsed as 2.5.
    int mark = length;
    keep(c);
    c = getc(file);
    if (c == '-' || c == '+') {
      keep(c);
      c = getc(file);
    }
    int exponentDigits = 0;
    for (; IsDigit(c); c = getc(file), exponentDigits++) keep(c);
    if (exponentDigits == 0) length = mark;
  }
  if (c != EOF) ungetc(c, file);
  if (digits == 0) return false;
  float parsed = 0;
  auto result = std::from_chars(text, text + length, parsed, std::chars_format::general);
  // A number too large for a float, such as 1e99, is refused here and does not become infinity.
  if (result.ec != std::errc() || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// A character that file names cannot hold (those with a file-name escape).
bool IsFileNameEscaped(int c) { return FileNameEscapeLetter(static_cast<char>(c)) != 0; }

// Takes the rest of the line, consuming its end. Characters beyond n - 1 are read and dropped, so
// the tail of a long line is not scanned for keys. The zero fill at the start also supplies the
// closing zero.
void ReadText(FILE* file, char* buffer, int n, bool namesOnly) {
  memset(buffer, 0, static_cast<size_t>(n));
  int length = 0;
  for (int c = getc(file); c != EOF && c != 0 && c != '\r' && c != '\n'; c = getc(file)) {
    if (namesOnly && IsFileNameEscaped(c)) continue;
    if (length < n - 1) buffer[length++] = static_cast<char>(c);
  }
}

void CopyText(char* destination, int size, const char* source) {
  snprintf(destination, static_cast<size_t>(size), "%s", source);
}

int* IntOf(const ConfigKeyEntry& e) { return static_cast<int*>(e.value); }
float* FloatOf(const ConfigKeyEntry& e) { return static_cast<float*>(e.value); }
char* TextOf(const ConfigKeyEntry& e) { return static_cast<char*>(e.value); }

void SetDefault(const ConfigKeyEntry& e) {
  switch (e.kind) {
    case CFG_INT:
    case CFG_INT_FREE:
      *IntOf(e) = static_cast<int>(e.kind == CFG_INT ? std::clamp(e.number, e.min, e.max) : e.number);
      break;
    case CFG_BYTE:
      *static_cast<uint8_t*>(e.value) = static_cast<uint8_t>(e.number);
      break;
    case CFG_FLOAT:
    case CFG_FLOAT_FREE:
      *FloatOf(e) = static_cast<float>(e.number);
      break;
    case CFG_COLOUR:
      MakeColour(*static_cast<Colour*>(e.value), e.parts[0], e.parts[1], e.parts[2]);
      break;
    case CFG_MODE:
      *static_cast<DisplayModeSetting*>(e.value) = {e.parts[0], e.parts[1], e.parts[2], e.parts[3]};
      break;
    // Control bindings take no default from the table and stay as they are.
    case CFG_CONTROL:
      break;
    default:
      CopyText(TextOf(e), e.size, e.text);
      break;
  }
}

void ReadValue(FILE* file, const ConfigKeyEntry& e) {
  switch (e.kind) {
    case CFG_INT:
      ReadIntClamped(file, IntOf(e), static_cast<int>(e.min), static_cast<int>(e.max));
      break;
    case CFG_INT_FREE:
      ReadIntValue(file, IntOf(e));
      break;
    case CFG_BYTE: {
      uint8_t* byte = static_cast<uint8_t*>(e.value);
      // Starting from the current byte means that a missing number keeps it, apart from the clamp.
      int v = *byte;
      ReadIntClamped(file, &v, static_cast<int>(e.min), static_cast<int>(e.max));
      *byte = static_cast<uint8_t>(v);
      break;
    }
    case CFG_FLOAT:
      ReadFloatClamped(file, FloatOf(e), static_cast<float>(e.min), static_cast<float>(e.max));
      break;
    case CFG_FLOAT_FREE:
      ReadFloatValue(file, FloatOf(e));
      break;
    case CFG_COLOUR: {
      Colour* c = static_cast<Colour*>(e.value);
      // Each part starts as the present channel, so one that cannot be read keeps its old value.
      int rgb[3] = {c->red, c->green, c->blue};
      for (int& part : rgb) ReadIntValue(file, &part);
      MakeColour(*c, rgb[0], rgb[1], rgb[2]);
      break;
    }
    case CFG_MODE: {
      DisplayModeSetting* m = static_cast<DisplayModeSetting*>(e.value);
      // This order must match the one WriteValue prints.
      for (int* part : {&m->sixteenBit, &m->refresh, &m->width, &m->height}) ReadIntValue(file, part);
      break;
    }
    case CFG_CONTROL: {
      // For a control, size is not a length but the index into both binding arrays.
      int& button = ControlButton[e.size];
      int& key = ControlKey[e.size];
      ReadIntValue(file, &button);
      ReadIntValue(file, &key);
      // An out-of-range binding becomes -1 and is not clamped, since clamping would bind some
      // other button or key.
      if (button < 0 || button > CONTROL_BUTTON_MAX) button = -1;
      if (key < 0 || key > CONTROL_KEY_MAX) key = -1;
      break;
    }
    case CFG_TEXT_KEEP: {
      char value[32];
      ReadTextValue(file, value, sizeof value);
      // An empty value in the file does not erase the text already held.
      if (value[0]) CopyText(TextOf(e), e.size, value);
      break;
    }
    case CFG_NAME:
      ReadNameValue(file, TextOf(e), e.size);
      break;
    case CFG_SECRET: {
      char stored[PROTECTED_SECRET_SIZE];
      ReadTextValue(file, stored, sizeof stored);
      // A plain value is taken as it stands; a protected one that this
      // user's key does not open (another user's file) gives no password.
      if (!UnprotectSecret(stored, TextOf(e), static_cast<size_t>(e.size))) {
        CopyText(TextOf(e), e.size, IsProtectedForm(stored) ? "" : stored);
      }
      // The stored text may itself be the plain password, so it is wiped once it has been used.
      WipeSecret(stored, sizeof stored);
      break;
    }
    default:
      ReadTextValue(file, TextOf(e), e.size);
      break;
  }
}

void SetConfigDefaults() {
  // Entries marked keptAtLoad hold their present value through a reload unless the file gives
  // another.
  for (int i = 0; i < CONFIG_KEY_COUNT; i++) {
    if (!ConfigKeys[i].keptAtLoad) SetDefault(ConfigKeys[i]);
  }
  ResetPitStrategy();
  MaxTextureSize = 4096;
  Modulate2xOption = 1;
  MultiTextureOption = 1;
  MenuFrameLimit = 25;
  DisplayModeIndex = -1;
  for (int& index : StoredModeIndex) index = -1;
  if (ConfigHooks.resetCustomView) ConfigHooks.resetCustomView();
}

// Returns how many different keys the file holds.
int ReadConfigFile(FILE* file) {
  // The window holds the latest characters read outside values, and a key is recognised when it
  // stands at the window's end. Keys may therefore come in any order. If a key appears twice the
  // later value wins, but it is counted once.
  char window[WINDOW_SIZE];
  int length = 0;
  std::vector<bool> seen(static_cast<size_t>(CONFIG_KEY_COUNT));
  int found = 0;
  for (int c = getc(file); c != EOF; c = getc(file)) {
    if (length == WINDOW_SIZE) {
      memmove(window, window + 1, WINDOW_SIZE - 1);
      length--;
    }
    window[length++] = static_cast<char>(c);
    int key = MatchConfigKey(window, length);
    if (key >= CONFIG_KEY_COUNT) continue;
    // The value is consumed here and does not enter the window, so a text value that happens to
    // contain a key is not taken for one.
    ReadValue(file, ConfigKeys[key]);
    if (!seen[static_cast<size_t>(key)]) found++;
    seen[static_cast<size_t>(key)] = true;
  }
  return found;
}

// This is the width of the view at distance 1: 90 degrees gives 2 x tan(45) = 2.
float ViewFactor(float fovDegrees) { return static_cast<float>(2.0 * tan(fovDegrees * 0.5 * DEGREES)); }

void ComputeDerivedValues() {
  LodScale = 1.0f / UserLod;
  ViewScaleFactor = ViewFactor(DriverFov);
  EditorViewFactor = ViewFactor(EditorFov);
  // An empty text at this point means that no language is set, so the system's is tried. Only
  // afterwards is the name English turned into the empty text that stands for it in memory; in the
  // other order, a chosen English would be replaced by the system's language.
  if (CurrentLanguage[0] == 0) {
    if (const char* language = LanguageForId(UserDefaultLanguageId())) {
      CopyText(CurrentLanguage, sizeof CurrentLanguage, language);
    }
  }
  if (strcasecmp(CurrentLanguage, "English") == 0) CurrentLanguage[0] = 0;
  if (ConfigHooks.applyVolumes) ConfigHooks.applyVolumes();
  ShadowTextureSize = ShadowMode == 1 ? 32 : 64;
  PackColour = PackColourXRGB;
  SelectSurfacePacker(RgbType == 1);
}

// A text value as one line: a line end inside a name that came from another
// player or a server list would otherwise start a line of its own.
void WriteTextLine(FILE* file, const char* key, const char* text, int size) {
  fputs(key, file);
  // The size bound keeps the loop inside the buffer even when the text has no closing zero.
  for (int i = 0; i < size && text[i]; i++) {
    if (text[i] != '\r' && text[i] != '\n') putc(text[i], file);
  }
  putc('\n', file);
}

void WriteValue(FILE* file, const ConfigKeyEntry& e) {
  char line[160];
  switch (e.kind) {
    case CFG_INT:
    case CFG_INT_FREE: {
      int v = *IntOf(e);
      // When MpSpeedupOptUser is zero or more it is saved in place of the current value, which
      // stays unchanged in memory.
      if (e.value == &MpSpeedupOpt && MpSpeedupOptUser >= 0) v = MpSpeedupOptUser;
      // Mode 3 is not saved: the file gets 0, and the live setting is reset to 0 as well.
      if (e.value == &DrumelMode && DrumelMode == 3) v = DrumelMode = 0;
      fprintf(file, "%s%d\n", e.key, v);
      return;
    }
    case CFG_BYTE:
      fprintf(file, "%s%d\n", e.key, *static_cast<uint8_t*>(e.value));
      return;
    case CFG_FLOAT:
    case CFG_FLOAT_FREE: {
      // For floats, size is the number of decimals: with 2, a half is written as 0.50. to_chars
      // ignores the locale, as the reader does, and adds no closing zero, so one byte is held back
      // for it.
      auto result = std::to_chars(line, line + sizeof line - 1, static_cast<double>(*FloatOf(e)),
                                  std::chars_format::fixed, e.size);
      *result.ptr = 0;
      fprintf(file, "%s%s\n", e.key, line);
      return;
    }
    case CFG_COLOUR: {
      const Colour* c = static_cast<const Colour*>(e.value);
      fprintf(file, "%s%d %d %d\n", e.key, c->red, c->green, c->blue);
      return;
    }
    case CFG_MODE: {
      const DisplayModeSetting* m = static_cast<const DisplayModeSetting*>(e.value);
      fprintf(file, "%s%d %d %d %d\n", e.key, m->sixteenBit, m->refresh, m->width, m->height);
      return;
    }
    case CFG_CONTROL:
      fprintf(file, "%s%d %d\n", e.key, ControlButton[e.size], ControlKey[e.size]);
      return;
    case CFG_SECRET: {
      char secret[MAX_SECRET_LENGTH + 1];
      CopyText(secret, sizeof secret, TextOf(e));
      char stored[PROTECTED_SECRET_SIZE];
      // Never in the clear: a password that cannot be protected is not saved.
      if (!ProtectSecret(secret, stored, sizeof stored)) WriteDebugLogf("could not protect the setting %s", e.key);
      // The clear copy is needed only for the call above and is wiped before anything is written.
      WipeSecret(secret, sizeof secret);
      WriteTextLine(file, e.key, stored, sizeof stored);
      return;
    }
    case CFG_LANGUAGE:
      // The empty text is English; written as its name, so that a user who
      // chose English is not given the system's language at the next start.
      WriteTextLine(file, e.key, TextOf(e)[0] ? TextOf(e) : "English", e.size);
      return;
    case CFG_VERSION:
      WriteTextLine(file, e.key, VERSION_TEXT, e.size);
      return;
    default:
      WriteTextLine(file, e.key, TextOf(e), e.size);
      return;
  }
}

}  // namespace

// Returns the index of the key that ends exactly at the window's end, or CONFIG_KEY_COUNT for
// none. The longest match wins: if the table held both "Rate " and "Max Rate ", a window ending in
// the latter would give the latter. Without this, a key that ends like another would set the wrong
// value.
int MatchConfigKey(const char* window, int length) {
  int best = CONFIG_KEY_COUNT;
  // Every key ends in a blank, so a key can only be complete at one.
  if (length < 2 || window[length - 1] != ' ') return best;
  // This runs at every blank read, so the keys are looked up by the
  // character before their blank, in table order, with their lengths.
  struct Candidate {
    int index, length;
  };
  // Built once, at the first call, so the keys must not change after that.
  static const std::vector<std::vector<Candidate>> byLastLetter = [] {
    std::vector<std::vector<Candidate>> table(256);
    for (int i = 0; i < CONFIG_KEY_COUNT; i++) {
      const int n = static_cast<int>(strlen(ConfigKeys[i].key));
      // The cast to unsigned keeps characters above 127 from becoming negative indexes.
      if (n >= 2) table[static_cast<unsigned char>(ConfigKeys[i].key[n - 2])].push_back({i, n});
    }
    return table;
  }();
  int bestLength = 0;
  for (const Candidate& c : byLastLetter[static_cast<unsigned char>(window[length - 2])]) {
    // The second test also keeps memcmp from reading before the start of the window.
    if (c.length <= bestLength || c.length > length) continue;
    if (memcmp(window + length - c.length, ConfigKeys[c.index].key, static_cast<size_t>(c.length)) == 0) {
      best = c.index;
      bestLength = c.length;
    }
  }
  return best;
}

void ReadIntClamped(FILE* file, int* value, int min, int max) {
  // The clamp below runs even when no number was read, so the value ends within its limits either
  // way.
  ReadIntValue(file, value);
  *value = std::clamp(*value, min, max);
}

void ReadFloatClamped(FILE* file, float* value, float min, float max) {
  ReadFloatValue(file, value);
  *value = std::clamp(*value, min, max);
}

void ReadTextValue(FILE* file, char* buffer, int n) { ReadText(file, buffer, n, false); }

void ReadNameValue(FILE* file, char* buffer, int n) { ReadText(file, buffer, n, true); }

void ResetPitStrategy() {
  PitStrategy.fuelStart = 50;
  PitStrategy.fuelPit = 50;
  PitStrategy.tyreLimit = 30;
  PitStrategy.strategy = 0;
}

void LoadConfig() {
  SetConfigDefaults();
  if (FILE* file = OpenFile(CONFIG_PATH, "rb")) {
    int found = ReadConfigFile(file);
    // ConfigVersion must be compared before it is overwritten further down, as it now holds what
    // the file said.
    bool sameVersion = strcasecmp(ConfigVersion, VERSION_TEXT) == 0;
    if (!sameVersion) WindowedLink = 1;
    // A file this version saved begins with its version and holds every
    // key; one written by hand, or by another version, need not.
    bool writtenWhole = sameVersion && FileBeginsWith(file, ConfigKeys[0].key);
    const char* fault = TextSettingsFault(file, writtenWhole, found, CONFIG_KEY_COUNT);
    fclose(file);
    if (fault) KeepDamagedSettingsFile(CONFIG_PATH, fault);
  }
  CopyText(ConfigVersion, sizeof ConfigVersion, VERSION_TEXT);
  // This runs even when there is no file, because the derived values must follow the defaults too.
  ComputeDerivedValues();
}

bool SaveConfig() {
  FILE* file = OpenFile(CONFIG_TEMP_PATH, "wb");
  if (!file) return false;
  for (int i = 0; i < CONFIG_KEY_COUNT; i++) WriteValue(file, ConfigKeys[i]);
  bool written = !ferror(file);
  // fclose writes out what is still buffered and can fail where ferror saw nothing, so both must
  // succeed before the old file is replaced.
  if (fclose(file) != 0) written = false;
  // The old file stays whole until the new one is complete.
  if (written && ReplaceFile(CONFIG_TEMP_PATH, CONFIG_PATH)) return true;
  RemoveFile(CONFIG_TEMP_PATH);
  return false;
}

void LogDeviceCaps() {
  const DeviceCapsQuery& caps = DeviceCaps;
  auto can = [](bool yes) { return yes ? "can" : "can't"; };
  // The smaller side is the limit: a device allowing 4096 x 2048 gives 2048.
  int maxSide = std::min(caps.maxTextureWidth, caps.maxTextureHeight);
  WriteDebugLogf("max texture size %d", maxSide);
  if (maxSide < MaxTextureSize) MaxTextureSize = maxSide;
  bool shadows = caps.sourceBlendDestColour && caps.destBlendSourceColour && caps.textureClamp;
  bool doubled = caps.sourceBlendDestColour && caps.modulate2x && caps.destBlendSourceColour;
  bool multi = caps.maxSimultaneousTextures > 1;
  bool compressed = caps.dxt1 && caps.dxt3;
  WriteDebugLogf("%s do shadows", can(shadows));
  WriteDebugLogf("%s use 2x tex", can(doubled));
  WriteDebugLogf("%s do multi tex", can(multi));
  WriteDebugLogf("%s use dynamic tex", can(caps.dynamicTextures));
  WriteDebugLogf("%s use compressed tex", can(compressed));
  // These options are only switched off here; a capable device keeps the present choice.
  if (!shadows) ShadowMode = 0;
  if (!doubled) Modulate2xOption = 0;
  if (!multi) MultiTextureOption = 0;
  // Worked out again because ShadowMode may just have become 0, which turns a size of 32 into 64.
  ShadowTextureSize = ShadowMode == 1 ? 32 : 64;
  TextureDxtSupported = compressed;
  if (!compressed) HalfTexRes = 1;
}

// ViewScaleFactor is a stored result, so this must be called after the angle in use changes, as
// the zoom keys do.
void SetFieldOfViewFactor() { ViewScaleFactor = ViewFactor(GfxTripleScreen ? WideFov : DriverFov); }

}  // namespace qov
