/*
 * Checks the text helpers against tables of inputs and exact outputs: caret codes, code page
 * prefixes, file name characters, fixed-width fields, counts, numbers and chat command words.
 * Tests whose result depends on the interface language go through a fixture that installs code
 * page queries answering from two variables here, so a test sets the variable before it calls the
 * helper. Helpers that write into a caller's buffer are also tested at the size limit, in several
 * cases with a 'Z' fill that shows which bytes were touched.
 */
#include "ui/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/data_file.h"
#include "tests/support/temp_dir.h"
#include "ui/language.h"
#include "ui/text_table.h"

namespace qov {
namespace {

// Takes the length from the caller, so zeros inside the data are compared too; a string made from
// the pointer alone would stop at the first zero.
std::string Bytes(const char* data, int n) { return std::string(data, static_cast<size_t>(n)); }

// A character set whose interface and keyboard code pages the test chooses.
int interfacePage = 0;
int keyboardPage = 0;
int TestInterfacePage() { return interfacePage; }
int TestKeyboardPage() { return keyboardPage; }
// 1251 is the one number that maps to an index other than 0.
int TestPageForNumber(int number) { return number == 1251 ? 5 : 0; }
const CodePageQueries TEST_PAGES = {TestInterfacePage, TestKeyboardPage, TestPageForNumber};

// TEST_PAGES lives as long as the program, so the pointer handed over in SetUp stays valid until
// TearDown withdraws it.
class WithCodePages : public ::testing::Test {
 protected:
  void SetUp() override { SetCodePageQueries(&TEST_PAGES); }
  void TearDown() override {
    // The pages are plain globals, so a value left here would carry over into the next test.
    interfacePage = keyboardPage = 0;
    SetCodePageQueries(nullptr);
  }
};

TEST(StripColourCodesTest, CutsPairsAndPadsWithZeros) {
  // A colour pair such as ^1 is dropped, while ^8 and ^: become ^L, which still takes two bytes.
  // The first row shrinks from 12 characters to 10, and zeros fill the other 6 of its 16. In the
  // "abc^8" row only one byte is left after abc, too few for ^L, so neither half is written.
  struct Row {
    const char* in;
    int n;
    std::string out;
  } rows[] = {
      {"^1red^8 text", 16, std::string("red^L text") + std::string(6, '\0')},
      {"ends in caret^", 16, std::string("ends in caret^") + std::string(2, '\0')},
      {"^^x^:y", 8, std::string("^^x^Ly") + std::string(2, '\0')},
      {"abc^8", 4, std::string("abc") + std::string(1, '\0')},  // the pair would end past n
      {"abcdefgh", 4, "abcd"},                                 // full: no terminator
  };
  for (const Row& r : rows) {
    char out[32];
    // The fill makes the padding visible: a byte the helper skipped would still read 'Z' instead
    // of zero.
    memset(out, 'Z', sizeof out);
    StripColourCodes(out, r.in, r.n);
    EXPECT_EQ(Bytes(out, r.n), r.out) << r.in;
    EXPECT_EQ(out[r.n], 'Z') << "wrote past n for " << r.in;
  }
}

// What a dedicated host prints on its terminal: a connected guest's line
// carries the name's code page switch and the colour reset after it.
TEST(CaretCodesToPlainTextTest, LeavesWhatATerminalShows) {
  // Unlike the stripping above, code page switches vanish too and the escape pairs turn back into
  // the characters they stand for. A control byte becomes one '?', also when a caret stands before
  // it. One literal is split after \x07 because the c that follows would be read as a further hex
  // digit.
  struct Row {
    const char* in;
    int n;
    const char* out;
  } rows[] = {
      {"^Lunnamed^8 connected (^Lunnamed^8)", 64, "unnamed connected (unnamed)"},
      {"^1red^9 ^:x^C\xd0", 64, "red x\xd0"},
      {"a^db^sc^cd^ae^qf^tg^lh^ri^vj", 64, "a\\b/c:d*e?f\"g<h>i|j"},
      {"^^ and ^x and end^", 64, "^ and x and end^"},
      {"abcdef", 4, "abc"},  // always ends within n
      {"^1^2^3", 8, ""},
      // A guest's text cannot move the terminal's cursor or change its title.
      {"a\x1b[2Jb\x1b]0;t\x07" "c\x7f\td", 64, "a?[2Jb?]0;t?c??d"},
      {"^\x1b[H", 64, "?[H"},
  };
  for (const Row& r : rows) {
    char out[80];
    memset(out, 'Z', sizeof out);
    CaretCodesToPlainText(out, r.in, r.n);
    EXPECT_STREQ(out, r.out) << r.in;
    EXPECT_EQ(out[r.n], 'Z') << "wrote past n for " << r.in;
  }
}

TEST_F(WithCodePages, NameForTextConvertsForTranslatedMessages) {
  // With page 5, a name holding an accented letter or a backslash gets ^L in front, and a ^8
  // inside a name becomes ^: instead. With page 0 no prefix is added, and a lone caret at the end
  // is dropped.
  struct Row {
    int interfaceCodePage;
    const char* name;
    const char* out;
  } rows[] = {
      {5, "ab^8c", "ab^:c"},          // no switch back to the interface code page
      {5, "Andr\xe9", "^LAndr\xe9"},  // an accented name stays Latin-1
      {5, "back\\slash", "^Lback\\slash"},
      {0, "Andr\xe9", "Andr\xe9"},  // Latin-1 interface: nothing to add
      {0, "caret at end^", "caret at end"},
      {0, "^1red^9x", "^1red^9x"},
  };
  for (const Row& r : rows) {
    interfacePage = r.interfaceCodePage;
    EXPECT_STREQ(NameForText(r.name), r.out) << r.name;
  }
}

TEST_F(WithCodePages, NameForTextKeepsTwoNamesAndRoomForThePrefix) {
  interfacePage = 5;
  // All 31 letters must survive with the two bytes of ^L in front, so the result is 33 characters
  // long.
  std::string longName(31, '\xe9');  // a full driver name field of accented letters
  const char* a = NameForText(longName.c_str());
  const char* b = NameForText("second");
  // The first result is compared only after the second call, so it fails if both calls share one
  // buffer.
  EXPECT_EQ(std::string(a), "^L" + longName);
  EXPECT_STREQ(b, "second");
  std::string tooLong = std::string(40, 'x') + "^";
  EXPECT_EQ(std::string(NameForText(tooLong.c_str())), std::string(NAME_TEXT_MAX, 'x'));
  // A caret pair is never split at the end of the kept bytes.
  std::string pairAtEnd = std::string(30, 'x') + "^3y";
  // The pair would be characters 31 and 32 of the name. It is dropped whole, and the y after it
  // does not move up into the free place.
  EXPECT_EQ(std::string(NameForText(pairAtEnd.c_str())), std::string(30, 'x'));
}

TEST(TextHelpersTest, AddCodePagePrefix) {
  // The page index picks the caret letter: 5 gives ^C, 1 gives ^E below, and 9 falls back to ^L.
  // Plain ASCII text needs no prefix.
  struct Row {
    const char* in;
    int codePage;
    const char* out;
  } rows[] = {
      {"/me \xe0\xe1", 5, "/me \xe0\xe1"},  // a command stays as typed
      {"\xcf\xf0\xe8", 5, "^C\xcf\xf0\xe8"},  // Cyrillic typed text
      {"\xcf\xf0\xe8", 0, "\xcf\xf0\xe8"},    // never for Latin-1
      {"plain", 5, "plain"},
      {"\xe9t\xe9", 9, "^L\xe9t\xe9"},  // an index beyond the caret letters
  };
  for (const Row& r : rows) {
    char buffer[16] = {};
    // The helper edits its text in place, so each literal is first copied into a writable buffer
    // with room to grow.
    snprintf(buffer, sizeof buffer, "%s", r.in);
    AddCodePagePrefix(buffer, sizeof buffer, r.codePage);
    EXPECT_STREQ(buffer, r.out) << r.in;
  }
  // A full buffer loses its last characters and stays terminated.
  char full[8] = "\xe0\xe1\xe2\xe3\xe4\xe5\xe6";
  // Seven letters and the terminator fill all 8 bytes. The prefix takes two, so five letters
  // remain: 2 + 5 + 1 = 8.
  AddCodePagePrefix(full, sizeof full, 1);
  EXPECT_STREQ(full, "^E\xe0\xe1\xe2\xe3\xe4");
}

TEST(TextHelpersTest, FileNameEscapes) {
  const char* characters = "\\/:*?\"<>|";
  const char* letters = "dscaqtlrv";
  // The two strings are matched by position, so a character added to one needs its letter at the
  // same place in the other.
  for (int i = 0; characters[i]; ++i) EXPECT_EQ(FileNameEscapeLetter(characters[i]), letters[i]);
  EXPECT_EQ(FileNameEscapeLetter('a'), 0);
  EXPECT_EQ(FileNameEscapeLetter(0), 0);
  char name[] = "a:b\\c/d*e?f\"g<h>i|j";
  StripFileNameChars(name);
  EXPECT_STREQ(name, "abcdefghij");
}

TEST(TextHelpersTest, FixedWidthFields) {
  char field[8];
  memset(field, 'Z', sizeof field);
  CopyStringPadded(field, "abcdefghij", 6);
  // A width of 6 holds five characters and a zero; the 'Z' in the seventh byte shows that the copy
  // stopped at the width.
  EXPECT_EQ(Bytes(field, 7), std::string("abcde\0Z", 7));
  CopyStringPadded(field, "ab", 6);
  // The zeros after ab also wipe the c, d and e left by the longer copy before.
  EXPECT_EQ(Bytes(field, 6), std::string("ab\0\0\0\0", 6));
  CopyStringPadded(field, nullptr, 3);
  EXPECT_EQ(Bytes(field, 3), std::string(3, '\0'));
}

class FixedStringFileTest : public testing::InTempDir {};

TEST_F(FixedStringFileTest, WritesExactFieldSizes) {
  DataFile f;
  ASSERT_TRUE(f.Create(nullptr, "t.bin", "QOVTST", 0, 1));
  // WriteFixedString keeps the last byte of its field for a zero, so 8 bytes hold "longer " with
  // its blank. WriteTextLatin may fill its field completely: the last call drops ^3 and stores
  // abcd with no zero.
  WriteFixedString(f, "longer than eight", 8);
  WriteFixedString(f, "ab", 4);
  WriteTextLatin(f, "^1red^8x", 8);
  WriteTextLatin(f, "^3abcdefgh", 4);
  ASSERT_TRUE(f.Close());
  std::vector<uint8_t> bytes = testing::ReadFileBytes("t.bin");
  ASSERT_EQ(bytes.size(), 8u + 8 + 4 + 8 + 4);
  // The first 8 bytes precede the fields and are left out of the comparison.
  std::string body(bytes.begin() + 8, bytes.end());
  EXPECT_EQ(body, std::string("longer \0ab\0\0red^Lx\0\0abcd", 24));
}

TEST(TextHelpersTest, FormatCountTextInTheCurrentLanguage) {
  char text[32];
  struct Row {
    // Zero has a wording of its own and 1 alone takes the singular, so -3 reads as a plural.
    int count;
    const char* out;
  } rows[] = {{0, "No credits"}, {1, "1 credit"}, {2, "2 credits"}, {-3, "-3 credits"}};
  for (const Row& r : rows) {
    FormatCountText(text, sizeof text, r.count);
    EXPECT_STREQ(text, r.out);
  }
  // Five bytes hold four characters and the terminator, so the text is cut inside the number.
  char small[5];
  FormatCountText(small, sizeof small, 12345);
  EXPECT_STREQ(small, "1234");
}

TEST(TextHelpersTest, ParseFloatTextAcceptsCommas) {
  // Commas become points in the caller's text, even past the number that is read: "3,5,1" gives
  // 3.5 but is left as "3.5.1". Text that holds no number gives 0.
  struct Row {
    const char* in;
    float value;
    const char* after;
  } rows[] = {
      {"2,75", 2.75f, "2.75"}, {"-1.5", -1.5f, "-1.5"}, {"abc", 0.0f, "abc"}, {"", 0.0f, ""}, {"3,5,1", 3.5f, "3.5.1"},
  };
  for (const Row& r : rows) {
    char text[16];
    snprintf(text, sizeof text, "%s", r.in);
    EXPECT_FLOAT_EQ(ParseFloatText(text), r.value) << r.in;
    EXPECT_STREQ(text, r.after);
  }
}

// A wheel's measured angles come out of float sums: a value a hair below
// zero must not read "-0.00".
TEST(TextHelpersTest, ShownValuesNeverReadMinusZero) {
  // The sign goes only when the value rounds to zero at the decimals shown: -0.04 reads 0.0 with
  // one decimal but -0.04 with two. The float nearest to -0.005 lies slightly closer to zero, so
  // it rounds to zero and not to -0.01.
  struct Case {
    float value;
    int decimals;
    const char* format;
    const char* shown;
  };
  const Case cases[] = {
      {-0.004f, 2, "%.2f", "0.00"},    {-0.005f, 2, "%+.2f", "+0.00"}, {-0.0f, 2, "%+.2f", "+0.00"},
      {-0.0004f, 3, "%.3f", "0.000"},  {-0.006f, 2, "%.2f", "-0.01"},  {-1.85f, 2, "%+.2f", "-1.85"},
      {0.003f, 2, "%+.2f", "+0.00"},   {-0.04f, 1, "%.1f", "0.0"},    {-0.04f, 2, "%.2f", "-0.04"},
  };
  for (const Case& c : cases) {
    char text[32];
    snprintf(text, sizeof text, c.format, static_cast<double>(ShownWithoutMinusZero(c.value, c.decimals)));
    EXPECT_STREQ(text, c.shown) << c.value << " to " << c.decimals;
  }
}

TEST(TextHelpersTest, ShortNamesAndPrefixes) {
  EXPECT_EQ(ShortNamesDiffer("ABC\0xxxx", "ABC\0yyyy"), 0);  // stops at the zero of both
  EXPECT_EQ(ShortNamesDiffer("ABCDEFGHx", "ABCDEFGHy"), 0);  // only 8 bytes count
  EXPECT_EQ(ShortNamesDiffer("ABC", "ABD"), 1);
  EXPECT_EQ(ShortNamesDiffer("AB", "ABC"), 1);
  EXPECT_EQ(StartsWithNoCase("Hello world", "hELLO"), 1);
  // A text shorter than the prefix does not match, even though the letters it has agree.
  EXPECT_EQ(StartsWithNoCase("Hi", "high"), 0);
  EXPECT_EQ(StartsWithNoCase("", ""), 1);
  EXPECT_EQ(HasEscapableChars("a\\b", 0), 0);
  EXPECT_EQ(HasEscapableChars("a\\b", 2), 1);
  EXPECT_EQ(HasEscapableChars("plain", 2), 0);
}

TEST(TextHelpersTest, CommandWords) {
  // The word starts after the slash and ends at a blank, an equals sign or the end of the text;
  // rest keeps the character that ended it. Codes belong to whole words, so restart gives 0.
  struct Row {
    const char* text;
    const char* word;
    const char* rest;
    int code;
  } rows[] = {
      {"/ws=5", "ws", "=5", 4},
      {"/M hello", "M", " hello", 1},
      {"/FIND name", "FIND", " name", 2},
      {"/w", "w", "", 3},
      {"/restart", "restart", "", 0},
      {"/abcdefghijklmnopq", "abcdefghijklmno", "pq", 0},  // at most 15 characters
      {"/", "", "", 0},
  };
  for (const Row& r : rows) {
    // Room for 15 characters and the terminator, which is why the long row splits before "pq".
    char word[16];
    const char* rest = SplitCommandWord(word, r.text);
    EXPECT_STREQ(word, r.word) << r.text;
    EXPECT_STREQ(rest, r.rest) << r.text;
    EXPECT_EQ(ChatCommandCode(word), r.code) << r.text;
  }
}

}  // namespace
}  // namespace qov
