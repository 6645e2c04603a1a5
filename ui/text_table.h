// The text table: every text the user sees is read through a text variable,
// a global pointer to the current text of one message, tied to an
// 11-character key, its English text and a maximum length. All variables
// point to English until a language file replaces the texts it holds
// (ui/language.h). Read a text through its variable each time it is used:
// a language change frees the texts of the previous language.
//
// Fifty-three numbered messages (refusals and command errors) travel
// between host and guests in English; the receiver translates them back.
#pragma once
#include <array>
#include <cstdint>

namespace qov {

struct TextTableEntry {
  const char* key;         // 11 characters: letters, digits, underscores
  uint8_t maxLength;       // a replacement holds at most maxLength - 1 characters
  uint8_t messageNumber;   // 0..52 for numbered entries, else 0
  uint8_t unused[2];
  const char** variable;   // the text variable
  const char* english;     // the built-in text
};

// The text variables of the ordinary entries: TX_3a_cnocolon and so on.
#define TEXT_KEY(key, maxLength, english) extern const char* TX_##key;
#define NUMBERED_TEXT(number, key, english)
#include "ui/text_table_keys.inc"
#undef TEXT_KEY
#undef NUMBERED_TEXT

constexpr int NUMBERED_MESSAGE_COUNT = 53;
constexpr int TEXT_KEY_LENGTH = 11;

extern TextTableEntry TextTable[];
extern const int TEXT_TABLE_SIZE;
// English texts and current texts of messages 0..52 (null for the reserved
// numbers 4, 8, 11, 22, 23, 26, 27, 28 and 42), and their table entries.
extern const std::array<const char*, NUMBERED_MESSAGE_COUNT> NumberedTexts;
extern std::array<const char*, NUMBERED_MESSAGE_COUNT> NumberedVariables;
extern std::array<TextTableEntry*, NUMBERED_MESSAGE_COUNT> NumberedEntries;

// The English text of numbered message n, for texts that go to another
// computer or a log ("" for a number without a message).
const char* GetMessageText(int n);
// The current text of numbered message n.
const char* GetMessageTextVar(int n);
// Compares `text` exactly with the English numbered texts; at the first
// equal one sets *found to 1 and returns its current text, else returns
// `text` and leaves *found alone.
const char* TranslateMessage(const char* text, int* found);
const char* TranslateMessageText(const char* text);

// Frees the loaded language and points every variable at its English text.
void ResetTexts();
// Points every variable at its English text (the language loader does this
// before it frees the texts the variables point into).
void PointTextsAtEnglish();

// The entry of a key (exact, with case), null when none.
TextTableEntry* FindTextEntry(const char* key);

}  // namespace qov
