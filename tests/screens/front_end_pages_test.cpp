// The small screens of the front end: the ban list's pages and hours, the
// help pages and their fallback, the exit screen's pictures, the start-up
// pages' way out, and the names the menu and the race setup take from
// outside.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/config.h"
#include "core/frame_clock.h"
#include "screens/ban_list_screen.h"
#include "screens/credits_exit.h"
#include "screens/entry_menu.h"
#include "screens/help_screen.h"
#include "screens/race_setup.h"
#include "screens/startup_pages.h"
#include "tests/screens/front_end_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {
namespace {

using testing::FrontEndTest;

// Bans and the chosen language are globals that outlive a test, so they are cleared here before
// the shared tear-down. Removing index 0 until the count is zero empties the list whatever its
// length.
class FrontEndPagesTest : public FrontEndTest {
 protected:
  void TearDown() override {
    while (NameBanCount() > 0) RemoveNameBan(0);
    CurrentLanguage[0] = 0;
    FrontEndTest::TearDown();
  }
};

TEST_F(FrontEndPagesTest, RemovingTheOnlyBanOfTheLastPageShowsThePageBefore) {
  // One ban more than a page holds, so the second page has a single row and a single "del" button
  // to press.
  for (int i = 0; i < BAN_ROWS_PER_PAGE + 1; ++i) {
    char name[24];
    snprintf(name, sizeof name, "driver%02d", i);
    AddNameBan(name);
  }
  Screen owner{};
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  Screen* screen = OpenBanListScreen(&owner);
  auto* bans = reinterpret_cast<BanListScreen*>(screen);
  bans->first = BAN_ROWS_PER_PAGE;  // the second page: one ban
  screen = Frame(screen);
  ASSERT_TRUE(Press("del"));
  EXPECT_EQ(NameBanCount(), BAN_ROWS_PER_PAGE);
  EXPECT_EQ(bans->first, 0);
  // The list on screen still dates from before the removal; another frame is needed before the
  // first page's names can be found.
  screen = Frame(screen);
  EXPECT_TRUE(Shows("driver00"));
  screen->alive = 0;
  EXPECT_EQ(Frame(screen), nullptr);
}

TEST_F(FrontEndPagesTest, BanHoursStayInTheField) {
  AddNameBan("lonely");
  Screen owner{};
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  Screen* screen = OpenBanListScreen(&owner);
  // 12 hours less a day (left button) is none, not a wrapped count.
  screen = Frame(screen);
  // Press defaults to the left button, which moves the time by a whole day here.
  ASSERT_TRUE(Press("\x8b"));
  EXPECT_EQ(NameBanAt(0)->hours, 0u);
  // A day more than 999 days and 23 hours is held there.
  NameBanAt(0)->hours = BAN_HOURS_LIMIT - 1;
  // One hour below the limit, a day more would overshoot by 23 hours, so an exact match shows that
  // the value is clamped and not merely refused.
  screen = Frame(screen);
  ASSERT_TRUE(Press("\x9b"));
  EXPECT_EQ(NameBanAt(0)->hours, BAN_HOURS_LIMIT);
  screen->alive = 0;
  EXPECT_EQ(Frame(screen), nullptr);
}

TEST_F(FrontEndPagesTest, BanTimesAreTheHoursAndMinutesLeft) {
  constexpr uint64_t MINUTE = FILETIME_PER_HOUR / 60;
  // Only the difference between the stamp and the current time matters, so any stamp would do. For
  // example, 26 hours with 30 minutes gone leaves 25:30, shown as 1 day 1:30.
  const uint64_t stamp = 1000 * FILETIME_PER_DAY;
  struct Case {
    uint32_t hours;
    uint64_t elapsed;
    const char* text;
  } cases[] = {
      {12, 0, "12:00"},
      {12, 90 * MINUTE, "10:30"},
      {26, 30 * MINUTE, "1 day 1:30"},
      {24 * 3 + 5, 0, "3 days 5:00"},
      {1, 2 * FILETIME_PER_HOUR, "0:00"},  // past
  };
  for (const Case& c : cases) {
    char text[32];
    FormatBanTime(text, sizeof text, stamp, c.hours, stamp + c.elapsed);
    EXPECT_STREQ(text, c.text) << c.hours << " h after " << c.elapsed / MINUTE << " min";
  }
}

TEST_F(FrontEndPagesTest, AHelpSectionMissingFromTheTranslationComesFromTheEnglishFile) {
  // This file holds just the tips section, so the agreement asked for below has to come from the
  // other file.
  testing::WriteFileText("data/language/help_Elvish.txt", "\\first_tips\nA tip in Elvish\n");
  snprintf(CurrentLanguage, sizeof CurrentLanguage, "%s", "Elvish");
  Screen owner{};
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  auto* help = reinterpret_cast<HelpScreen*>(OpenHelpScreen(&owner, "Agreement", "agreement", 0));
  // A search from the end limited to position 0 matches only at the start, so this checks the
  // line's prefix.
  EXPECT_EQ(std::string(help->page.lines[0]).rfind("This program is free", 0), 0u) << help->page.lines[0];
  Screen::Close(&help->screen);
  EXPECT_EQ(Frame(&help->screen), nullptr);
  // The translation's own section is taken where it has one.
  help = reinterpret_cast<HelpScreen*>(OpenHelpScreen(&owner, "Tips", "first_tips", 1));
  EXPECT_STREQ(help->page.lines[0], "A tip in Elvish");
  Screen::Close(&help->screen);
  EXPECT_EQ(Frame(&help->screen), nullptr);
}

// The multiplayer menu's "Window while connecting" row has a help button:
// the sample help file has its section.
TEST_F(FrontEndPagesTest, TheSampleHelpExplainsWindowWhileConnecting) {
  Screen owner{};
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  auto* help = reinterpret_cast<HelpScreen*>(OpenHelpScreen(&owner, "Window while connecting :", "con_wind", 0));
  EXPECT_GT(help->page.LineCount(), 1);
  EXPECT_NE(std::string(help->page.lines[0]).find("full screen"), std::string::npos) << help->page.lines[0];
  Screen::Close(&help->screen);
  EXPECT_EQ(Frame(&help->screen), nullptr);
}

TEST_F(FrontEndPagesTest, AHelpSectionIsCutAfterTwentyLinesAndWrapsLongLines) {
  std::string text = "\\long\n";
  for (int i = 1; i <= 25; ++i) text += "line " + std::to_string(i) + "\n";
  // The wide line is 161 characters with its only space after the first 100, so it has to break
  // there, into 100 and 60. The section after it shows that reading stops at the next heading.
  text += "\\wide\n" + std::string(100, 'a') + " " + std::string(60, 'b') + "\n\\next\nother\n";
  // The suite shares one data folder, so the sample help is kept and written back at the end. The
  // checks in between are EXPECTs, which do not return early and skip that.
  const std::vector<uint8_t> sample = testing::ReadFileBytes("data/language/help.txt");
  testing::WriteFileText("data/language/help.txt", text);
  Screen owner{};
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  auto* help = reinterpret_cast<HelpScreen*>(OpenHelpScreen(&owner, "Long", "long", 0));
  EXPECT_EQ(help->page.LineCount(), 20);
  EXPECT_STREQ(help->page.lines[19], "line 20");
  Screen::Close(&help->screen);
  Frame(&help->screen);
  help = reinterpret_cast<HelpScreen*>(OpenHelpScreen(&owner, "Wide", "wide", 0));
  EXPECT_EQ(help->page.LineCount(), 2);
  EXPECT_EQ(std::string(help->page.lines[0]), std::string(100, 'a'));
  EXPECT_EQ(std::string(help->page.lines[1]), std::string(60, 'b'));
  Screen::Close(&help->screen);
  Frame(&help->screen);
  testing::WriteFileBytes("data/language/help.txt", sample);
}

TEST_F(FrontEndPagesTest, TheExitScreenShowsFourDifferentPictures) {
  // From 0 the generator gives 1, 6, 31, 156, 781, 3906, 19531: pictures
  // (x / 256) mod 14 = 0, 0, 0, 0, 3, 15 mod 14 = 1, 76 mod 14 = 6.
  SharedRandom = 0;
  int chosen[EXIT_PICTURES_SHOWN] = {};
  ChooseExitPictures(chosen);
  // The repeated zeros count once, so seven draws are used up to find four different pictures.
  EXPECT_EQ(std::vector<int>(chosen, chosen + 4), (std::vector<int>{0, 3, 1, 6}));
  // Steps of 97 try 676 seeds spread over the range. The seed is set anew each round because
  // choosing pictures advances it.
  for (uint32_t seed = 0; seed < 65536; seed += 97) {
    SharedRandom = seed;
    ChooseExitPictures(chosen);
    // A set drops duplicates, so a size of four means that all the pictures differ.
    EXPECT_EQ(std::set<int>(chosen, chosen + 4).size(), 4u) << seed;
    for (int k : chosen) EXPECT_TRUE(k >= 0 && k < EXIT_PICTURE_COUNT) << seed;
  }
}

TEST_F(FrontEndPagesTest, BackOnTheAgreementLeavesThroughTheCredits) {
  Screen* top = OpenStartupPages(nullptr);
  // The player page is not built: GO moves on to the agreement.
  top = Frame(top);
  ASSERT_TRUE(Press(TX_3a_next_btn));
  // This frame opens the agreement as a child; the one after the title check adds its controls,
  // which the button searches need.
  top = Frame(top);
  ASSERT_NE(top->child, nullptr);
  EXPECT_STREQ(reinterpret_cast<HelpScreen*>(top->child)->title, "Agreement");
  top = Frame(top);
  EXPECT_NE(FindControl("i agree"), nullptr);
  ASSERT_TRUE(Press(TX_3a_exit_btn));
  // The closing screen's frame returns its replacement, so top now points to the credits and the
  // old pointer must not be used.
  top = Frame(top);
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->name, "credits");
  CloseAll(top);
}

TEST_F(FrontEndPagesTest, ReplayNamesFromChatAreBoundedAndKeptInTheReplayFolder) {
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  // The request is accepted, but the stored name must have lost its slashes, so it cannot lead out
  // of the replay folder.
  EntryMenuRequestReplay("../../etc/passwd", ENTRY_REPLAY_SPR);
  EXPECT_EQ(EntryMenu->replayStep, ENTRY_REPLAY_OPEN);
  EXPECT_EQ(strchr(EntryMenu->replayName, '/'), nullptr) << EntryMenu->replayName;
  // Back to idle, so that the refusal of the overlong name shows as a step that stays unchanged.
  EntryMenu->replayStep = ENTRY_REPLAY_IDLE;
  const std::string tooLong(200, 'r');
  EntryMenuRequestReplay(tooLong.c_str(), ENTRY_REPLAY_MPR);
  EXPECT_EQ(EntryMenu->replayStep, ENTRY_REPLAY_IDLE);
  CloseAll(top);
}

TEST_F(FrontEndPagesTest, SetUpFileNamesAreForCarsOfTheTableAndFileNamesOnly) {
  struct Case {
    const char* car;
    const char* typed;
    const char* path;  // null: refused
  } cases[] = {
      {"TOVIN GTI", "wet", "data\\settings\\VZA_wet.set"},
      {"NO SUCH CAR", "wet", nullptr},
      {"TOVIN GTI", "..\\..\\cfg", nullptr},
      {"TOVIN GTI", "a/b", nullptr},
      {"TOVIN GTI", "", nullptr},
  };
  for (const Case& c : cases) {
    // The buffer is compared only when a path is expected; for refused names the return value
    // alone is checked.
    char path[96] = "unchanged";
    const bool made = PlayerSetupPath(path, sizeof path, c.car, c.typed);
    EXPECT_EQ(made, c.path != nullptr) << c.car << " / " << c.typed;
    if (c.path) {
      EXPECT_STREQ(path, c.path);
    }
  }
}

}  // namespace
}  // namespace qov
