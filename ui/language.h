// Language files: "data\language\<name>.txt" replaces the English texts of
// the keys it holds. Each line is an 11-character key, one separator
// character (a blank, "=" or any other) and the text; lines are cut at 127
// characters and shorter lines are ignored. The header keys tx_codepage
// (the Windows code page number) and tx_langname (the language's own name)
// name the language in the language list.
#pragma once

namespace qov {

class FileList;

constexpr int LANGUAGE_LINE_MAX = 127;

// The loaded language is CurrentLanguage (the "Translation " setting),
// empty for English.
// The loaded language file in one block; the text variables point into it.
extern char* LanguageText;

// Points every text back at English, then frees the loaded language.
void FreeLanguageText();
// Replaces the texts whose keys the file holds. "English" (any case) only
// frees the loaded language. A missing file shows "Could not open file :"
// and the path; a text of the maximum length or more keeps English with
// "Too long : %s (by %d)"; a text whose printf conversions differ from the
// English text's keeps English with "Bad format : %s".
void LoadLanguage(const char* name);
// Resets to English, loads the language unless it is English, and keeps its
// name in CurrentLanguage (emptied for English).
void ChangeLanguage(const char* name);
// The display name of a language for the language list: its tx_langname,
// with "^" and the code page letter in front for code pages 1 to 6. Writes
// at most `size` bytes to `out`, and nothing when the language is English or
// its file lacks either header key. Returns 1 when `out` was written.
int ReadLanguageHeader(const char* name, char* out, int size);
// For a list of language files: each display name becomes the language's
// own name from its file header, or stays the file name without one.
void SetLanguageNames(FileList& list);
// Writes every English text to data\language\English.txt, a template for
// translators ("Could not create English file" when it cannot be made).
void WriteEnglishFile();
// At start-up: writes English.txt only when it does not exist yet.
void WriteEnglishFileIfMissing();

// 1 when both formats hold the same printf conversions in the same order
// (flags, widths and precisions may differ; "%%" is text), else 0.
int SameConversions(const char* english, const char* translation);

extern const char* const ENGLISH_FILE_NAME;  // "data\\language\\English.txt"

}  // namespace qov
