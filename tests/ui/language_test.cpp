/*
 * Checks how the built-in English texts are replaced by those of a language file, from the table
 * itself through loading, message lookup and the written English file to damaged input. A test
 * writes small files into data/language of a temporary directory, loads them by name and then
 * compares text variables, message lines and header results. Texts, message lines and the current
 * language name are globals, so LanguageTest resets them before and after its tests. Refusals are
 * compared by their exact wording, so a message left from an earlier load would spoil a later
 * comparison.
 */
#include "ui/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/file_list.h"
#include "platform/files.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {
namespace {

TEST(TextTableTest, EveryKeyOnceWithItsLimitsAndNumbers) {
  ASSERT_EQ(TEXT_TABLE_SIZE, 1355);
  EXPECT_STREQ(TextTable[0].key, "tx_codepage");
  EXPECT_STREQ(TextTable[0].english, "1252");
  EXPECT_EQ(TextTable[0].maxLength, 8);
  EXPECT_STREQ(TextTable[1].key, "tx_langname");
  EXPECT_EQ(TextTable[1].maxLength, 24);
  EXPECT_STREQ(TextTable[TEXT_TABLE_SIZE - 1].key, "3g_pplracin");
  std::set<std::string> keys;
  int numbered = 0;
  for (int i = 0; i < TEXT_TABLE_SIZE; ++i) {
    const TextTableEntry& e = TextTable[i];
    // The fixed key length lets a line be split by position: 11 bytes of key, one separator of any
    // kind, then the text.
    EXPECT_EQ(strlen(e.key), 11u) << e.key;
    EXPECT_TRUE(keys.insert(e.key).second) << "duplicate " << e.key;
    // The limit counts the terminating zero, hence strictly less: a limit of 16 leaves room for 15
    // characters.
    EXPECT_LT(strlen(e.english), e.maxLength) << e.key;
    EXPECT_GE(e.maxLength, 4) << e.key;
    EXPECT_LE(e.maxLength, 84) << e.key;
    // The address of the variable decides, because ordinary entries carry message number 0 and the
    // number alone could not tell them from message 0.
    if (e.variable == &NumberedVariables[e.messageNumber]) {
      ++numbered;
      EXPECT_EQ(e.maxLength, 64) << e.key;
      EXPECT_STREQ(e.english, NumberedTexts[e.messageNumber]);
    } else {
      EXPECT_EQ(e.messageNumber, 0) << e.key;
      // Ordinary entries come first and the numbered ones form the end of the table, so none may
      // follow once counting has begun.
      EXPECT_EQ(numbered, 0) << "ordinary entry " << e.key << " after a numbered one";
    }
  }
  // Numbers 0 to 52 make 53 places; the nine listed below have no text, which leaves 44.
  EXPECT_EQ(numbered, 44);
  for (int n : {4, 8, 11, 22, 23, 26, 27, 28, 42}) EXPECT_EQ(NumberedTexts[n], nullptr) << n;
  EXPECT_STREQ(GetMessageText(32), "Race is full");
  // A gap such as 4 and numbers outside the range, 53 and -1, give an empty text, not a null
  // pointer.
  EXPECT_STREQ(GetMessageText(4), "");
  EXPECT_STREQ(GetMessageText(53), "");
  EXPECT_STREQ(GetMessageText(-1), "");
  ResetTexts();
  EXPECT_EQ(NumberedEntries[52], &TextTable[TEXT_TABLE_SIZE - 1]);
  EXPECT_EQ(NumberedEntries[4], nullptr);
}

// Translations are used as printf formats, so they must read the same arguments in the same order.
// In "100% sicher" the "% s" counts as a conversion with a space flag. "%ld" changes the
// argument's size, "%*d" takes an extra one, "%1$s" picks by position and "%s%" ends in a lone
// percent sign.
TEST(SameConversionsTest, TranslationsMustTakeTheSameArguments) {
  struct Row {
    const char* english;
    const char* translation;
    int same;
  } rows[] = {
      {"%d credits", "%d Punkte", 1},
      {"%d credits", "%5i Punkte", 1},  // flags and widths may change
      {"Time x %.3f", "Zeit x %.1f", 1},
      {"force %.0f%%", "Kraft %.0f %%", 1},
      {"No credits", "100% sicher", 0},  // a stray conversion
      {"No credits", "Keine Punkte", 1},
      {"Enter new value for %s", "%s%s%n", 0},
      {"Enter new value for %s", "Neuer Wert", 0},
      {"Enter new value for %s", "%d", 0},
      {"%s^8 finished %d laps behind", "%d %s", 0},  // order
      {"%s^8 finished %d laps behind", "%s^8 : %d", 1},
      {"%d", "%ld", 0},
      {"%d", "%*d", 0},
      {"%s", "%1$s", 0},
      {"%s", "%s%", 0},
      {"%d:%.2d", "%d:%02d", 1},
  };
  for (const Row& r : rows) EXPECT_EQ(SameConversions(r.english, r.translation), r.same) << r.translation;
}

class LanguageTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    InitTextColours();
    // The directory must exist before WriteLanguage is called; if it cannot be made, the fatal
    // failure keeps the test body from running.
    ASSERT_TRUE(MakeDirectories("data/language"));
    ResetMessageLines();
    ResetTexts();
    CurrentLanguage[0] = 0;
  }
  void TearDown() override {
    ResetTexts();
    CurrentLanguage[0] = 0;
    ResetMessageLines();
  }
  static void WriteLanguage(const char* name, const std::string& text) {
    testing::WriteFileText(std::string("data/language/") + name + ".txt", text);
  }
  // Copies the non-empty message lines in storage order, so a result stays valid after
  // ResetMessageLines.
  static std::vector<std::string> Messages() {
    std::vector<std::string> lines;
    for (const MessageLine& l : MessageLines.lines) {
      if (l.text[0]) lines.emplace_back(l.text);
    }
    return lines;
  }
};

TEST_F(LanguageTest, LinesReplaceTheTextsOfTheirKeys) {
  std::string tooLong(63, 'L');  // 3a_newvalfx holds at most 31 characters
  WriteLanguage("Deutsch",
                "tx_langname Deutsch\r\n"
                "3a_exit_btn Ende\n"
                "3a_next_btn=weiter\n"   // any separator character
                "3a_backbutt \r\n"       // key and separator only: empty text
                "3a_capitlok\n"          // key alone: ignored
                "3a_cancelbt abbrechen\n"
                "3a_cancelbt Abbruch\n"  // the later line wins
                "3a_nosuchky unknown\n"
                "3A_EXIT_BTN case matters\n"
                "3a_racefull Rennen ist voll\n"
                "3a_newvalfx " + tooLong + "\n"
                "3a_qual1min " + std::string(15, 'q') + "\n"  // exactly the maximum of 16
                "3a_xx_creds %d Punkte\n"
                "3a_shf8nwdb %s%s%n\n");
  LoadLanguage("Deutsch");
  EXPECT_STREQ(TX_tx_langname, "Deutsch");
  EXPECT_STREQ(TX_3a_exit_btn, "Ende");
  EXPECT_STREQ(TX_3a_next_btn, "weiter");
  EXPECT_STREQ(TX_3a_backbutt, "");
  EXPECT_STREQ(TX_3a_capitlok, "OK");
  EXPECT_STREQ(TX_3a_cancelbt, "Abbruch");
  // The translated text and the built-in one stay separate: GetMessageText still gives the English
  // that an incoming message is compared with.
  EXPECT_STREQ(GetMessageTextVar(32), "Rennen ist voll");
  EXPECT_STREQ(GetMessageText(32), "Race is full");
  EXPECT_STREQ(TX_3a_newvalfx, "Enter new value for %s");
  EXPECT_EQ(std::string(TX_3a_qual1min), std::string(15, 'q'));
  EXPECT_STREQ(TX_3a_xx_creds, "%d Punkte");
  EXPECT_STREQ(TX_3a_shf8nwdb, "SHIFT+F8 - network debug - %s");
  // Refused lines are reported in file order and leave the English text in place. 63 characters
  // and the terminator need 64 bytes, 32 more than the limit of 32.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Too long : 3a_newvalfx (by 32)", "Bad format : 3a_shf8nwdb"}));

  char text[32];
  // The count is printed through the translated "%d Punkte", which is why a translation with other
  // conversions has to be refused.
  FormatCountText(text, sizeof text, 7);
  EXPECT_STREQ(text, "7 Punkte");
}

// 16 characters need 17 bytes with the terminator, one more than the limit of 16, hence "by 1".
TEST_F(LanguageTest, ATextOfExactlyTheMaximumLengthIsRefused) {
  WriteLanguage("Cesky", "3a_exit_btn " + std::string(16, 'e') + "\n");
  LoadLanguage("Cesky");
  EXPECT_STREQ(TX_3a_exit_btn, "exit");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Too long : 3a_exit_btn (by 1)"}));
  EXPECT_EQ(MessageLines.lines[0].colour, &NamedColours[COLOUR_LIGHT_ORANGE]);
}

TEST_F(LanguageTest, LinesAreCutAt127Characters) {
  // 12 bytes of key and separator, then 200 characters of text: only the
  // first 115 of them count, and the next line is still read.
  std::string line = "3a_liststat " + std::string(200, 'w');
  WriteLanguage("Magyar", line + "\n3a_exit_btn kilep\n");
  LoadLanguage("Magyar");
  EXPECT_EQ(std::string(TX_3a_liststat), "%s host %d of %d - Can join %d - [No reply %d] - [Wrong version %d]")
      << "a text of 115 characters is too long for this key";
  // The excess is measured after the cut: 115 + 1 - 84 = 32. The uncut 200 characters would give
  // 117.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Too long : 3a_liststat (by 32)"}));
  EXPECT_STREQ(TX_3a_exit_btn, "kilep");

  ResetMessageLines();
  WriteLanguage("Suomi", "tx_langname " + std::string(200, 's') + "\n");
  LoadLanguage("Suomi");
  // The same cut with a limit of 24: 115 + 1 - 24 = 92.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Too long : tx_langname (by 92)"}));
}

TEST_F(LanguageTest, MissingFileKeepsEnglish) {
  WriteLanguage("Polski", "3a_exit_btn wyjscie\n");
  LoadLanguage("Polski");
  EXPECT_STREQ(TX_3a_exit_btn, "wyjscie");
  LoadLanguage("Nowhere");
  EXPECT_STREQ(TX_3a_exit_btn, "exit");  // the old texts are gone with their block
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not open file : data\\language\\Nowhere.txt"}));
  EXPECT_EQ(MessageLines.lines[0].colour, &NamedColours[COLOUR_PASTEL_RED]);

  // A folder of that name opens, but reports an endless size.
  ResetMessageLines();
  ASSERT_TRUE(MakeDirectory("data/language/Folder.txt"));
  LoadLanguage("Folder");
  // Filled beforehand, so that a failed header read can be seen to leave the buffer alone.
  char out[32] = "unchanged";
  EXPECT_EQ(ReadLanguageHeader("Folder", out, sizeof out), 0);
  EXPECT_STREQ(out, "unchanged");
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(LanguageTest, ChangeLanguageKeepsTheName) {
  WriteLanguage("Svenska", "3a_exit_btn avsluta\n3a_next_btn nasta\n");
  WriteLanguage("Dansk", "3a_exit_btn afslut\n");
  ChangeLanguage("Svenska");
  EXPECT_STREQ(CurrentLanguage, "Svenska");
  EXPECT_STREQ(TX_3a_next_btn, "nasta");
  ChangeLanguage("Dansk");
  EXPECT_STREQ(TX_3a_exit_btn, "afslut");
  EXPECT_STREQ(TX_3a_next_btn, "next");  // no text of the previous language survives
  // Here the argument is the very buffer that holds the current name, so the call must not clear
  // it before reading it.
  ChangeLanguage(CurrentLanguage);
  EXPECT_STREQ(CurrentLanguage, "Dansk");
  EXPECT_STREQ(TX_3a_exit_btn, "afslut");
  // English is recognised whatever its case and stored as an empty name. No English.txt exists
  // here, and the lack of messages shows that none was missed.
  ChangeLanguage("ENGLISH");
  EXPECT_STREQ(CurrentLanguage, "");
  EXPECT_STREQ(TX_3a_exit_btn, "exit");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LanguageTest, TranslateMessageComparesExactly) {
  WriteLanguage("Francais", "3a_racefull La course est pleine\n");
  LoadLanguage("Francais");
  int found = 0;
  EXPECT_STREQ(TranslateMessage("Race is full", &found), "La course est pleine");
  EXPECT_EQ(found, 1);
  found = 7;
  const char* text = "race is full";
  // Compares addresses: without a match the caller's own pointer comes back and the found flag
  // keeps its value, here 7.
  EXPECT_EQ(TranslateMessage(text, &found), text);
  EXPECT_EQ(found, 7);
  EXPECT_STREQ(TranslateMessageText("Host is full"), "Host is full");
  EXPECT_STREQ(TranslateMessageText(""), "");
}

// A character set with a Cyrillic code page (index 5, number 1251).
int PageForNumber(int number) { return number == 1251 ? 5 : number == 1250 ? 1 : 0; }
int Latin() { return 0; }
// The third query turns a file's code page number into an index. In the rows below, index 5 puts
// ^C before the name, index 1 puts ^E and index 0 adds nothing.
const CodePageQueries PAGES = {Latin, Latin, PageForNumber};

// A header needs both the code page and the name, in either order; with one missing the result is
// 0 and the buffer stays untouched. For "Long", 2 bytes of prefix, 29 letters and the terminator
// fill the 32 bytes exactly.
TEST_F(LanguageTest, HeaderNamesTheLanguageForTheList) {
  SetCodePageQueries(&PAGES);
  WriteLanguage("Russkiy", "tx_codepage 1251\ntx_langname \xd0\xf3\xf1\xf1\xea\xe8\xe9\n");
  WriteLanguage("Deutsch", "tx_langname Deutsch\ntx_codepage 1252\n");
  WriteLanguage("NoHeader", "3a_exit_btn x\n");
  WriteLanguage("NameOnly", "tx_langname Only\n");
  WriteLanguage("Long", "tx_codepage 1250\ntx_langname " + std::string(40, 'n') + "\n");
  char out[32];
  struct Row {
    const char* name;
    int written;
    std::string out;
  } rows[] = {
      {"Russkiy", 1, "^C\xd0\xf3\xf1\xf1\xea\xe8\xe9"},
      {"Deutsch", 1, "Deutsch"},
      {"NoHeader", 0, "unchanged"},
      {"NameOnly", 0, "unchanged"},
      {"english", 0, "unchanged"},
      {"Long", 1, "^E" + std::string(29, 'n')},  // fits the display name field
  };
  for (const Row& r : rows) {
    snprintf(out, sizeof out, "unchanged");
    EXPECT_EQ(ReadLanguageHeader(r.name, out, sizeof out), r.written) << r.name;
    EXPECT_EQ(std::string(out), r.out) << r.name;
  }

  FileList list;
  list.Build("data\\language\\*.txt", FILELIST_BY_NAME, 32, nullptr, true);
  SetLanguageNames(list);
  std::vector<std::string> names;
  for (const FileListEntry& e : list.entries) names.emplace_back(e.displayName);
  // The order is that of the file names, so Long stands second although its display name begins
  // with ^E. Files without a full header keep their file name, less the extension.
  EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "^E" + std::string(29, 'n'), "NameOnly", "NoHeader",
                                             "^C\xd0\xf3\xf1\xf1\xea\xe8\xe9"}));
  // TearDown does not take the queries back, so later tests would still see them without this.
  SetCodePageQueries(nullptr);
}

TEST_F(LanguageTest, EnglishFileListsEveryKey) {
  WriteEnglishFileIfMissing();
  std::string text = testing::ReadFileText("data/language/English.txt");
  const std::string header = "English.txt - Generated by Vantorel\n\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  EXPECT_NE(text.find("\n\ntx_codepage 1252\ntx_langname English\n3g_tr_selct Training\n"), std::string::npos);
  EXPECT_NE(text.find("\n3a_racefull Race is full\n"), std::string::npos);
  // Two line ends belong to the header and one to each entry, 1357 in all, so no English text may
  // contain a line break.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + TEXT_TABLE_SIZE);
  // The streamed part is evaluated only on failure, when there is a first message to show.
  EXPECT_TRUE(Messages().empty()) << Messages()[0];

  // At start-up an existing file is left alone; on request it is rewritten.
  testing::WriteFileText("data/language/English.txt", "edited");
  WriteEnglishFileIfMissing();
  EXPECT_EQ(testing::ReadFileText("data/language/English.txt"), "edited");
  WriteEnglishFile();
  EXPECT_EQ(testing::ReadFileText("data/language/English.txt"), text);

  // The written file loads as a language without a single refusal.
  testing::WriteFileText("data/language/Copy.txt", text);
  // The header line passes too: "English.txt" fills the 11 characters of a key, but the table has
  // no such key, and unknown keys are skipped silently.
  LoadLanguage("Copy");
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_STREQ(TX_3a_exit_btn, "exit");
  // Compares addresses, as the wording is the same; equal pointers would mean that the load had
  // changed nothing.
  EXPECT_NE(TX_3a_exit_btn, FindTextEntry("3a_exit_btn")->english);  // read from the file
}

TEST_F(LanguageTest, EnglishFileThatCannotBeCreated) {
  // This removes only an empty directory, so no language file may be written earlier in this test.
  std::filesystem::remove("data/language");
  testing::WriteFileText("data/language", "a file in the way");
  WriteEnglishFile();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not create English file"}));
}

// Far more lines than keys: a file of 16 MB (the most a language file may
// have) of keys the table does not know still applies its last line; one
// byte more and it is no language file.
TEST_F(LanguageTest, LargestFileOfUnknownKeysStillAppliesItsLastLine) {
  const size_t largest = 16u << 20;
  const std::string last = "3a_exit_btn Ende\n";
  std::string text;
  text.reserve(largest + 1);
  // A line has 20 bytes, and the reserve of 24 keeps the unsigned subtraction below from wrapping.
  // The loop ends after 838859 lines at 16777180 bytes; 19 line feeds and the 17 bytes of the last
  // line make up 16777216.
  for (int n = 0; text.size() + 24 + last.size() <= largest; ++n) {
    char line[32];
    snprintf(line, sizeof line, "zz_%08d unknown\n", n);
    text += line;
  }
  text += std::string(largest - last.size() - text.size(), '\n');
  text += last;
  ASSERT_EQ(text.size(), largest);
  WriteLanguage("Big", text);
  LoadLanguage("Big");
  EXPECT_STREQ(TX_3a_exit_btn, "Ende");
  EXPECT_TRUE(Messages().empty());

  ResetTexts();
  // One more line feed gives 16777217 bytes, and the file is then reported just like one that is
  // missing.
  WriteLanguage("Bigger", text + "\n");
  LoadLanguage("Bigger");
  EXPECT_STREQ(TX_3a_exit_btn, "exit");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not open file : data\\language\\Bigger.txt"}));
}

TEST_F(LanguageTest, MutatedLanguageFilesNeverBreakTheTable) {
  // The seed offers the mutations a code page, a name, %d and %s formats, a CR LF ending and a
  // line longer than the 127 character cut.
  std::string seed =
      "tx_codepage 1251\ntx_langname Test\n3a_exit_btn Ende\n3a_xx_creds %d Punkte\n3a_newvalfx Wert %s\n"
      "3a_racefull voll\r\n" + std::string(140, 'x') + "\n";
  testing::RunMutations(std::vector<uint8_t>(seed.begin(), seed.end()), 400, [](const std::vector<uint8_t>& bytes) {
    testing::WriteFileBytes("data/language/Fuzz.txt", bytes);
    ResetMessageLines();
    LoadLanguage("Fuzz");
    char out[32];
    ReadLanguageHeader("Fuzz", out, sizeof out);
    for (int i = 0; i < TEXT_TABLE_SIZE; ++i) {
      const TextTableEntry& e = TextTable[i];
      // Whatever the bytes, each variable must hold a terminated text within its limit and with
      // the English conversions. A failed ASSERT leaves only this lambda.
      ASSERT_LT(strlen(*e.variable), e.maxLength) << e.key;
      ASSERT_TRUE(SameConversions(e.english, *e.variable)) << e.key;
    }
    char text[64];
    // Runs last because it uses the loaded text as a format, which the loop above has just
    // checked.
    FormatCountText(text, sizeof text, 3);
  });
}

}  // namespace
}  // namespace qov
