/*
 * Builds the message table by including one key list three times under different macro
 * definitions: for the text variables, for the English numbered texts, and for the table that ties
 * keys to variables. A text is switched by writing through an entry's variable pointer, while the
 * English pointers stay as they are. Numbered messages are recognised by their English form, which
 * is how TranslateMessage finds the current text of a received one.
 */
#include "ui/text_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "ui/language.h"

namespace qov {

#define TEXT_KEY(key, maxLength, english) const char* TX_##key = english;
#define NUMBERED_TEXT(number, key, english)
#include "ui/text_table_keys.inc"
#undef TEXT_KEY
#undef NUMBERED_TEXT

namespace {

struct NumberedSource {
  int number;
  const char* english;
};

constexpr NumberedSource NUMBERED_SOURCE[] = {
#define TEXT_KEY(key, maxLength, english)
#define NUMBERED_TEXT(number, key, english) {number, english},
#include "ui/text_table_keys.inc"
#undef TEXT_KEY
#undef NUMBERED_TEXT
};

// Numbers absent from the list keep the null that texts{} gives them, and ValidNumber relies on
// that null.
constexpr std::array<const char*, NUMBERED_MESSAGE_COUNT> MakeNumberedTexts() {
  std::array<const char*, NUMBERED_MESSAGE_COUNT> texts{};
  for (const NumberedSource& s : NUMBERED_SOURCE) texts[static_cast<size_t>(s.number)] = s.english;
  return texts;
}

}  // namespace

const std::array<const char*, NUMBERED_MESSAGE_COUNT> NumberedTexts = MakeNumberedTexts();
std::array<const char*, NUMBERED_MESSAGE_COUNT> NumberedVariables = MakeNumberedTexts();
std::array<TextTableEntry*, NUMBERED_MESSAGE_COUNT> NumberedEntries{};


TextTableEntry TextTable[] = {
#define TEXT_KEY(key, maxLength, english) {#key, maxLength, 0, {0, 0}, &TX_##key, english},
#define NUMBERED_TEXT(number, key, english) {#key, 64, number, {0, 0}, &NumberedVariables[number], english},
#include "ui/text_table_keys.inc"
#undef TEXT_KEY
#undef NUMBERED_TEXT
};

const int TEXT_TABLE_SIZE = static_cast<int>(sizeof TextTable / sizeof TextTable[0]);

namespace {
bool ValidNumber(int n) { return n >= 0 && n < NUMBERED_MESSAGE_COUNT && NumberedTexts[n]; }
}  // namespace

const char* GetMessageText(int n) { return ValidNumber(n) ? NumberedTexts[n] : ""; }

const char* GetMessageTextVar(int n) { return ValidNumber(n) ? NumberedVariables[n] : ""; }

const char* TranslateMessage(const char* text, int* found) {
  for (int n = 0; n < NUMBERED_MESSAGE_COUNT; ++n) {
    // The null test must come first, because strcmp cannot take the null of a reserved number.
    if (NumberedTexts[n] && strcmp(text, NumberedTexts[n]) == 0) {
      if (found) *found = 1;
      return NumberedVariables[n];
    }
  }
  return text;
}

const char* TranslateMessageText(const char* text) { return TranslateMessage(text, nullptr); }

void PointTextsAtEnglish() {
  // Each entry carries the address of its variable, so one loop covers ordinary and numbered texts
  // alike.
  for (int i = 0; i < TEXT_TABLE_SIZE; ++i) *TextTable[i].variable = TextTable[i].english;
}

void ResetTexts() {
  FreeLanguageText();
  for (int i = 0; i < TEXT_TABLE_SIZE; ++i) {
    TextTableEntry& e = TextTable[i];
    // messageNumber is 0 for ordinary entries too, so the number alone cannot tell them from
    // message 0; comparing the variable's address does.
    if (e.variable == &NumberedVariables[e.messageNumber]) NumberedEntries[e.messageNumber] = &e;
  }
}

TextTableEntry* FindTextEntry(const char* key) {
  // A language file looks up one key per line, and may have far more lines
  // than the table has keys: a search of the keys in order keeps its load
  // in proportion to its size. Of equal keys the first in the table wins.
  static const std::vector<TextTableEntry*> byKey = [] {
    std::vector<TextTableEntry*> entries;
    for (int i = 0; i < TEXT_TABLE_SIZE; ++i) entries.push_back(&TextTable[i]);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TextTableEntry* a, const TextTableEntry* b) { return strcmp(a->key, b->key) < 0; });
    return entries;
  }();
  auto at = std::lower_bound(byKey.begin(), byKey.end(), key,
                             [](const TextTableEntry* e, const char* k) { return strcmp(e->key, k) < 0; });
  // lower_bound gives the first key not below the wanted one, which may be a larger key or the
  // end, so equality still has to be tested.
  return at != byKey.end() && strcmp((*at)->key, key) == 0 ? *at : nullptr;
}

}  // namespace qov
