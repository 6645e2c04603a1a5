/*
 * Checks how text from a file is wrapped into the lines of a page, where a page ends, and how the
 * lines become label controls. ReadPage puts the text in a temporary file, reads one page from it
 * and keeps the unread remainder in rest. The tests then compare the page's lines, the remainder
 * and the result, which is 0 when the page ran out of lines and 1 when the text or a backslash
 * ended it.
 */
#include "ui/text_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"
#include "ui/controls.h"

namespace qov {
namespace {

class TextPageTest : public testing::InTempDir {
 protected:
  // Reads one page from the start of a file holding `text`.
  int ReadPage(const std::string& text, const char* firstLine, int width) {
    testing::WriteFileText("page.txt", text);
    // Binary mode hands carriage returns to Read unchanged on every platform.
    FILE* f = fopen("page.txt", "rb");
    page.Clear();
    int result = page.Read(f, firstLine, width);
    rest.clear();
    // The int keeps a byte of 0xff apart from EOF, which matters for the mutated texts.
    for (int c; (c = getc(f)) != EOF;) rest += static_cast<char>(c);
    fclose(f);
    return result;
  }
  // Empty lines between others appear as empty strings, but those after the last filled line are
  // not counted.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < page.LineCount(); ++i) lines.emplace_back(page.lines[i]);
    return lines;
  }
  TextPage page;
  std::string rest;  // what the next read would see
};

TEST_F(TextPageTest, WrapsLongParagraphsAtBlanks) {
  std::string paragraph;
  for (int i = 0; paragraph.size() < 300; ++i) paragraph += "word" + std::to_string(i) + " ";
  // The cut may leave a blank at the end, which must go because the rebuilt text below has none
  // there.
  paragraph.resize(300);
  while (paragraph.back() == ' ') paragraph.pop_back();
  ASSERT_EQ(ReadPage(paragraph, nullptr, 60), 1);
  std::string joined;
  for (const std::string& line : Lines()) {
    EXPECT_LE(line.size(), 59u);
    EXPECT_NE(line.back(), ' ') << "a line may only end where a word ends";
    joined += line + " ";
  }
  joined.pop_back();
  // Breaking at blanks removes only the blanks the lines broke at.
  std::string expected = paragraph;
  EXPECT_EQ(joined, expected);
  // Five lines of 59 characters and the four blanks between them cover 299 characters, one short
  // of the 300 here.
  EXPECT_GE(Lines().size(), 6u);
}

TEST_F(TextPageTest, PagesEndAtBackslashesAndLineEnds) {
  // Line ends before the first text are skipped, while an empty line inside the page is kept. The
  // backslash itself is consumed, so the next read starts right after it.
  EXPECT_EQ(ReadPage("\r\n\nfirst\r\nsecond\n\nfourth\\next page", nullptr, 128), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"first", "second", "", "fourth"}));
  EXPECT_EQ(rest, "next page");

  EXPECT_EQ(ReadPage("body", "^7TITLE", 128), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"^7TITLE", "body"}));
}

TEST_F(TextPageTest, AWordLongerThanTheLineBreaksAtTheWidth) {
  ASSERT_EQ(ReadPage(std::string(25, 'x'), nullptr, 10), 1);
  // A width of 10 counts the terminator, so a line holds nine characters: 25 = 9 + 9 + 7.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"xxxxxxxxx", "xxxxxxxxx", "xxxxxxx"}));
}

TEST_F(TextPageTest, TwentyLinesEndThePage) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(ReadPage(text, nullptr, 128), 0);
  EXPECT_EQ(page.LineCount(), 20);
  EXPECT_STREQ(page.lines[19], "line 19");
  EXPECT_EQ(rest.substr(0, 7), "line 20");
  // Wrapping past the last line drops the character and ends the page.
  EXPECT_EQ(ReadPage(std::string(19, '\n').insert(0, "a") + std::string(20, 'y'), nullptr, 10), 0);
  EXPECT_STREQ(page.lines[19], "yyyyyyyyy");
}

TEST_F(TextPageTest, FirstLineIsCopiedWithABound) {
  std::string longTitle(300, 't');
  ASSERT_EQ(ReadPage("x", longTitle.c_str(), 128), 1);
  // A line has 128 bytes, so 127 characters of the title remain; the surplus does not run on into
  // the next line.
  EXPECT_EQ(std::string(page.lines[0]), std::string(127, 't'));
  EXPECT_STREQ(page.lines[1], "x");
}

TEST_F(TextPageTest, MutatedTextsStayInsideTheLines) {
  std::string seed = "\r\nA first paragraph that wraps at the width.\nsecond\\next page " + std::string(150, 'w') + "\n";
  testing::RunMutations(std::vector<uint8_t>(seed.begin(), seed.end()), 300, [this](const std::vector<uint8_t>& bytes) {
    ReadPage(std::string(bytes.begin(), bytes.end()), "title", 40);
    for (const std::string& line : Lines()) ASSERT_LT(line.size(), 128u);
    for (int i = 1; i < page.LineCount(); ++i) ASSERT_LE(strlen(page.lines[i]), 39u);
  });
}

TEST(TextPageLinesTest, ClearAndCount) {
  TextPage page;
  page.Clear();
  EXPECT_EQ(page.LineCount(), 0);
  snprintf(page.lines[3], TEXT_PAGE_WIDTH, "three");
  snprintf(page.lines[7], TEXT_PAGE_WIDTH, "seven");
  // The count is the index of the last filled line plus one, whatever is empty before it.
  EXPECT_EQ(page.LineCount(), 8);
  page.ClearFrom(5);
  EXPECT_EQ(page.LineCount(), 4);
  // 20 is one past the last line, so nothing is cleared.
  page.ClearFrom(20);
  EXPECT_EQ(page.LineCount(), 4);
}

TEST_F(TextPageTest, EachLineBecomesALabelAndEmptyLinesKeepTheirPlace) {
  ASSERT_EQ(ReadPage("one\n\nthree\n\n\n", nullptr, 60), 1);
  Colour colour = {1, 2, 3, 0};
  ClearControls();
  // The result counts all three lines, but the empty one gets no control. It still takes up its
  // height: the third line starts at 0.1 + 2 x 0.05 = 0.2.
  EXPECT_EQ(page.AddControls(-0.5f, 0.5f, 0.1f, 0.05f, &colour), 3);
  ASSERT_EQ(Controls.count, 2);
  const InterfaceControl& first = Controls.controls[0];
  const InterfaceControl& third = Controls.controls[1];
  EXPECT_EQ(first.style, ControlStyle::Label);
  EXPECT_EQ(first.owner, nullptr);
  EXPECT_EQ(first.colour, &colour);
  EXPECT_STREQ(first.text.Text(), "one");
  EXPECT_FLOAT_EQ(first.y1, 0.1f);
  EXPECT_FLOAT_EQ(first.y2, 0.15f);
  EXPECT_STREQ(third.text.Text(), "three");
  EXPECT_FLOAT_EQ(third.y1, 0.2f);
  EXPECT_EQ(third.x2, 0.5f);
  // The labels point at the local colour instead of holding a copy, so they must be gone before it
  // is.
  ClearControls();
}

}  // namespace
}  // namespace qov
