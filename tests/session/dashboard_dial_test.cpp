// The dashboard dials: the marks of each kind (count, long or short, red
// from the warning mark, their numbers), the needle's and the clock's
// angles, the digital readout's digits and the clock's reading of the
// local time at most once a minute.
#include "session/dashboard_dial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/frame_clock.h"

namespace qov::testing {
namespace {

constexpr float PI = 3.14159265f;

struct MarkRow {
  const char* what;
  uint8_t kind;
  int maximum, step, warning;
  int count;
  std::vector<int> longMarks;      // indices
  std::vector<std::string> texts;  // the numbers, in order, of the marks that have one
  int firstRed;                    // index, -1 none
};

TEST(DashboardDialTest, MarksOfEachKind) {
  const MarkRow rows[] = {
      {"numbered 0..8 by 1", DIAL_NUMBERED, 8, 1, 6, 9, {0, 2, 4, 6, 8}, {"0", "4", "8"}, 6},
      {"half steps 0..4", DIAL_HALF_STEP, 4, 1, -1, 9, {0, 2, 4, 6, 8}, {"0", "1", "2", "3", "4"}, -1},
      {"decimal 0..20", DIAL_DECIMAL, 20, 1, 15, 21, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20},
       {"0.0", "0.4", "0.8", "1.2", "1.6", "2.0"}, 15},
      {"clock", DIAL_CLOCK, 12, 1, -1, 12, {0, 3, 6, 9}, {"3", "6", "9"}, -1},
      {"gauge of 100 by 5", DIAL_GAUGE, 100, 5, -1, 21, {0, 10, 20}, {"0", "5", "10"}, -1},
      {"warning mark at the end", DIAL_NUMBERED, 8, 1, 8, 9, {0, 2, 4, 6, 8}, {"0", "4", "8"}, 8},
      {"warning mark between marks", DIAL_NUMBERED, 8, 2, 5, 5, {0, 2, 4}, {"0", "8"}, -1},
  };
  for (const MarkRow& r : rows) {
    DashboardDial d;
    d.Init(r.maximum, r.step, 0.0f, -PI, "X");
    d.kind = r.kind;
    d.warningMark = r.warning;
    DialMark marks[DIAL_MAX_MARKS];
    const int n = DialMarks(d, marks, DIAL_MAX_MARKS);
    ASSERT_EQ(n, r.count) << r.what;
    std::vector<int> longs;
    std::vector<std::string> texts;
    int firstRed = -1;
    for (int i = 0; i < n; ++i) {
      if (marks[i].isLong) longs.push_back(i);
      if (marks[i].text[0]) texts.emplace_back(marks[i].text);
      if (marks[i].red && firstRed < 0) firstRed = i;
      // Red from the warning mark to the end.
      if (firstRed >= 0) {
        EXPECT_TRUE(marks[i].red) << r.what << " mark " << i;
      }
    }
    EXPECT_EQ(longs, r.longMarks) << r.what;
    EXPECT_EQ(texts, r.texts) << r.what;
    EXPECT_EQ(firstRed, r.firstRed) << r.what;
    // The marks share the range evenly: the first at the start angle, the
    // last of a dial other than the clock at its end.
    EXPECT_FLOAT_EQ(marks[0].angle, 0.0f) << r.what;
    if (r.kind != DIAL_CLOCK) {
      EXPECT_NEAR(marks[n - 1].angle, -PI, 1e-5) << r.what;
    }
  }
  // The digital readout has no marks.
  DashboardDial digital;
  digital.Init(200, 10, 0, -PI, nullptr);
  digital.kind = DIAL_DIGITAL_SPEED;
  DialMark marks[4];
  EXPECT_EQ(DialMarks(digital, marks, 4), 0);
}

TEST(DashboardDialTest, NeedleAndClockAngles) {
  // 225 degrees at 0, turning 270 degrees clockwise to the maximum.
  DashboardDial d;
  d.Init(8, 1, 1.25f * PI, -1.5f * PI, nullptr);
  d.kind = DIAL_NUMBERED;
  const struct {
    float value, degrees;
  } needles[] = {{0, 225}, {4, 90}, {8, -45}, {2, 157.5f}};
  for (const auto& n : needles) {
    d.value = n.value;
    EXPECT_NEAR(DialNeedleAngle(d), n.degrees * PI / 180, 1e-5) << n.value;
  }
  // The clock: 12 at the top, turning clockwise once round.
  DashboardDial clock;
  clock.Init(12, 1, PI / 2, -2 * PI, nullptr);
  clock.kind = DIAL_CLOCK;
  const struct {
    int hour, minute;
    float hourDegrees, minuteDegrees;
  } times[] = {{0, 0, 90, 90}, {3, 0, 0, 90}, {3, 15, -7.5f, 0}, {6, 30, -105, -90}, {9, 45, -202.5f, -180}};
  for (const auto& t : times) {
    float hourAngle, minuteAngle;
    ClockHandAngles(clock, t.hour, t.minute, &hourAngle, &minuteAngle);
    // The hour hand moves 1/60 of an hour a minute (0.01667).
    EXPECT_NEAR(hourAngle, t.hourDegrees * PI / 180, 2e-4) << t.hour << ":" << t.minute;
    EXPECT_NEAR(minuteAngle, t.minuteDegrees * PI / 180, 1e-5) << t.hour << ":" << t.minute;
  }
}

TEST(DashboardDialTest, DigitalSpeedDigits) {
  const struct {
    float speed;  // m/s
    int milesKm;
    bool drawn;
    int shown;
    const char* digits[3];
  } rows[] = {
      {277.6f, 1, true, 999, {"9", "9", "9"}},  // 999.4 km/h
      {278.0f, 1, false, 0, {}},                // 1000.8 km/h
      {1.5f, 1, true, 5, {"", "", "5"}},        // 5.4 km/h
      {12.5f, 1, true, 45, {"", "4", "5"}},
      {29.2f, 1, true, 105, {"1", "0", "5"}},   // the tens drawn under hundreds
      {0.0f, 1, true, 0, {"", "", "0"}},
      {10.0f, 0, true, 22, {"", "2", "2"}},     // 22.37 mph
      {447.1f, 0, false, 0, {}},                // 1000.16 mph
      {NAN, 1, false, 0, {}},
  };
  for (const auto& r : rows) {
    int shown = -1;
    char digits[3][2];
    const bool drawn = DigitalSpeedDigits(r.speed, r.milesKm, &shown, digits);
    ASSERT_EQ(drawn, r.drawn) << r.speed;
    if (!drawn) continue;
    EXPECT_EQ(shown, r.shown) << r.speed;
    for (int k = 0; k < 3; ++k) EXPECT_STREQ(digits[k], r.digits[k]) << r.speed << " digit " << k;
  }
}

int clockReads = 0;
void FakeTime(int* hour, int* minute) {
  ++clockReads;
  *hour = 14;
  *minute = 20;
}

TEST(DashboardDialTest, TheClockReadsTheTimeAtMostOnceAMinute) {
  UseDialTimeReader(FakeTime);
  ResetDialClock();
  clockReads = 0;
  DashboardDial clock;
  clock.Init(12, 1, PI / 2, -2 * PI, "");
  clock.kind = DIAL_CLOCK;
  GameClockMs = 100000;
  clock.Draw(1.0f, 1.0f, 0);
  EXPECT_EQ(clockReads, 1) << "read on the first frame";
  GameClockMs += 59000;
  clock.Draw(1.0f, 1.0f, 0);
  EXPECT_EQ(clockReads, 1);
  GameClockMs += 2000;
  clock.Draw(1.0f, 1.0f, 0);
  EXPECT_EQ(clockReads, 2) << "read again after a minute";
  UseDialTimeReader(ReadComputerTime);
  ResetDialClock();
}

}  // namespace
}  // namespace qov::testing
