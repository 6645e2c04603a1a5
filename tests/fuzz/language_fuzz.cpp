// seeds: data/language/*.txt
// A language file: every text it replaces fits its key's length, asks for
// the same printf arguments as the English text, and is a terminated text
// inside the loaded block; the language list reads its header safely.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/fuzz/fuzz_support.h"
#include "ui/language.h"
#include "ui/text_table.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  fuzz::WriteInput("data\\language\\Fuzz.txt", data, size);
  char header[40];
  ReadLanguageHeader("Fuzz", header, sizeof header);
  LoadLanguage("Fuzz");
  for (int i = 0; i < TEXT_TABLE_SIZE; ++i) {
    const TextTableEntry& e = TextTable[i];
    const char* text = *e.variable;
    if (text == e.english) continue;
    QOV_FUZZ_CHECK(LanguageText && text >= LanguageText && text < LanguageText + size + 1);
    QOV_FUZZ_CHECK(memchr(text, 0, static_cast<size_t>(LanguageText + size + 1 - text)));
    QOV_FUZZ_CHECK(strlen(text) < e.maxLength);
    QOV_FUZZ_CHECK(SameConversions(e.english, text));
  }
  ResetTexts();
  return 0;
}
