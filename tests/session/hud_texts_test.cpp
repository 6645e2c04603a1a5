// The race overlay's texts, chosen without a display: the lap time
// format, the gear letter, the speedometer's range, the yellow flag's
// reach and the title line's rules in their order.
#include "session/hud_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ui/text_helpers.h"

namespace qov::testing {
namespace {

// Checks the pure functions behind the overlay's texts with tables of inputs and expected results.
// The first four tests walk their rows through one function at a time: FormatLapTime, GearText,
// SpeedometerRange and IsYellowFlagAhead. The last one builds a TitleInputs from Driving(), lets a
// row's lambda change a few fields, and has ChooseTitleLine fill a TitleLine whose rule and text
// are compared. After that table it checks colour, shadow and second line for a few rules. No
// state is shared between tests, so a row can be added without regard to the others.
TEST(HudTextsTest, LapTimes) {
  const struct {
    const char* prefix;
    // Nonzero puts one space between prefix and time: "+" with 360000 gives "+ 1:00:00.00", while
    // 0 joins them as in "+0:01.50".
    int spaced;
    // Negative times show as zero. 6123 is 61.23 s, so 1:01.23. From 360000 on an hour field
    // appears and the minutes are padded to two digits: 366101 is 3661.01 s, so 1:01:01.01.
    int hundredths;
    const char* text;
  } rows[] = {
      {"", 0, 0, "0:00.00"},
      {"", 0, -5, "0:00.00"},
      {"", 0, -360000, "0:00.00"},
      {"", 0, 5, "0:00.05"},
      {"", 0, 6123, "1:01.23"},
      {"", 0, 359999, "59:59.99"},
      {"", 0, 360000, "1:00:00.00"},
      {"", 0, 366101, "1:01:01.01"},
      {"lap time", 1, 9050, "lap time 1:30.50"},
      {"+", 0, 150, "+0:01.50"},
      {"+", 1, 360000, "+ 1:00:00.00"},
      {nullptr, 0, 100, "0:01.00"},
  };
  for (const auto& r : rows) {
    char out[64];
    FormatLapTime(out, sizeof out, r.prefix, r.spaced, r.hundredths);
    // The streamed value alone does not identify a row, since 360000 occurs twice with different
    // prefixes; the printed text tells them apart.
    EXPECT_STREQ(out, r.text) << r.hundredths;
  }
}

// Gear 0 is reverse, 1 is neutral and higher values show one less, so 7 reads "6". A target that
// differs matters in neutral, where it gives a dash for a change in either direction; {4, 5} still
// reads "3".
TEST(HudTextsTest, GearLetters) {
  const struct {
    int gear, target;
    const char* text;
  } rows[] = {{0, 0, "R"}, {1, 1, "N"}, {1, 2, "-"}, {1, 0, "-"}, {2, 2, "1"}, {4, 5, "3"}, {7, 7, "6"}};
  for (const auto& r : rows) EXPECT_STREQ(GearText(r.gear, r.target), r.text) << r.gear << " " << r.target;
}

// The range is the top speed in display units, cut to whole tens, plus one ten, so the needle has
// room above the top speed: 176.4 gives 17 + 1 tens, 180. Zero, negative and NaN speeds all give
// the smallest range, 10.
TEST(HudTextsTest, SpeedometerRange) {
  const struct {
    float topSpeed;  // m/s
    // 1 selects km/h and 0 selects mph.
    int milesKm;
    int range;
  } rows[] = {
      {50.0f, 1, 190},   // 180 km/h: 18 + 1 tens
      {49.0f, 1, 180},   // 176.4 km/h
      {70.0f, 0, 160},   // 156.59 mph
      {0.0f, 1, 10},
      {-3.0f, 1, 10},
      {NAN, 1, 10},
  };
  for (const auto& r : rows) EXPECT_EQ(SpeedometerRange(r.topSpeed, r.milesKm), r.range) << r.topSpeed;
}

// The distance is counted forwards around a closed path: from 190 to 5 of 200 nodes is 5 - 190 +
// 200 = 15. Distances 1 to 30 count as ahead, 0 and 31 do not, and a path with no nodes must give
// false.
TEST(HudTextsTest, YellowFlagReachesThirtyNodesAhead) {
  const struct {
    int viewed, other, nodes;
    bool ahead;
  } rows[] = {
      {10, 40, 200, true},    // 30 ahead
      {10, 41, 200, false},   // 31 ahead
      {10, 11, 200, true},
      {10, 10, 200, false},   // the same node
      {10, 9, 200, false},    // behind
      {190, 5, 200, true},    // 15 ahead across the line
      {190, 21, 200, false},  // 31 ahead across the line
      {0, 0, 0, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(IsYellowFlagAhead(r.viewed, r.other, r.nodes), r.ahead) << r.viewed << " " << r.other;
  }
}

// A driving car on its own in a plain race: the title is the track line.
TitleInputs Driving() {
  TitleInputs in;
  in.configName = "Sample";
  in.lapsByte = 5;
  // -1 leaves the skill suffix off the track line; the row that sets 2 expects " (OK)" at its end.
  in.skillLevel = -1;
  return in;
}

// Many rows set the inputs of two rules at once, and the expected rule is the one that must win:
// the yellow flag row also sets the blue flag, and the blue flag row also sets finished. Moving a
// rule in ChooseTitleLine should therefore break such a row. Others sit on a limit: 3000 ms the
// wrong way keeps the track line and 3010 does not, and the lights need more than 4000 ms.
TEST(HudTextsTest, TheFirstRuleThatAppliesChoosesTheTitle) {
  const struct {
    const char* what;
    // Runs on a fresh Driving(), so a lambda names only what differs from a car driving alone.
    std::function<void(TitleInputs&)> set;
    // Compared as well as the text because several rows expect an empty text, such as the dark
    // half of the pause blink, and only the rule tells them apart.
    int rule;
    // Lap bytes above 100 count in tens, so 101 is 101 x 10 - 900 = 110 laps, and 191 and 193 are
    // 1 and 3 hours. Countdowns round a part second up, 250 showing 3 and 99 showing 1, while pit
    // times are cut, 750 steps showing 7. A served stop-go reads "[penalty]" at 999 steps and
    // "[finished]" from 1000.
    const char* text;
  } rows[] = {
      {"track line", [](TitleInputs&) {}, TITLE_TRACK, "Sample : 5 laps"},
      {"reversed, skill", [](TitleInputs& in) { in.reversed = true, in.skillLevel = 2; }, TITLE_TRACK,
       "Sample [reversed] : 5 laps (OK)"},
      {"practice", [](TitleInputs& in) { in.lapsByte = 0; }, TITLE_TRACK, "Sample : practice"},
      {"one lap", [](TitleInputs& in) { in.lapsByte = 1; }, TITLE_TRACK, "Sample : 1 lap"},
      {"lesson", [](TitleInputs& in) { in.lapsByte = 1, in.lesson = true; }, TITLE_TRACK, "Sample : training"},
      {"tens of laps", [](TitleInputs& in) { in.lapsByte = 101; }, TITLE_TRACK, "Sample : 110 laps"},
      {"one hour", [](TitleInputs& in) { in.lapsByte = 191; }, TITLE_TRACK, "Sample : 1 hour"},
      {"hours", [](TitleInputs& in) { in.lapsByte = 193; }, TITLE_TRACK, "Sample : 3 hours"},
      {"qualifying", [](TitleInputs& in) { in.qualifying = true, in.qualifyingMinutes = 10; }, TITLE_TRACK,
       "Sample : 10 mins qualifying"},
      {"hot lapping", [](TitleInputs& in) { in.hotLapping = true; }, TITLE_TRACK, "Sample : hot lapping"},
      {"vote before all", [](TitleInputs& in) { in.voteCountdown = true, in.voteAction = 1, in.voteFrames = 250, in.paused = true; },
       TITLE_VOTE, "Race ENDS : 3"},
      {"restart vote", [](TitleInputs& in) { in.voteCountdown = true, in.voteAction = 2, in.raceRuns = true; }, TITLE_VOTE,
       "Race RESTARTS : 1"},
      {"qualify vote", [](TitleInputs& in) { in.voteCountdown = true, in.voteAction = 3, in.voteFrames = 99; }, TITLE_VOTE,
       "Qualifying STARTS : 1"},
      {"out of sync, lit", [](TitleInputs& in) { in.outOfSync = true, in.blinkOn = true, in.paused = true; },
       TITLE_OUT_OF_SYNC, "replay OOS error"},
      {"paused, dark half", [](TitleInputs& in) { in.paused = true, in.retired = true; }, TITLE_PAUSED, ""},
      {"paused, lit", [](TitleInputs& in) { in.paused = true, in.blinkOn = true; }, TITLE_PAUSED, "paused"},
      {"world status", [](TitleInputs& in) { in.worldStatus = "Loading track", in.carsLoaded = false; },
       TITLE_WORLD_STATUS, "Loading track"},
      {"car error", [](TitleInputs& in) { in.carsLoaded = false, in.hasViewedCar = false; }, TITLE_CAR_ERROR,
       "car error"},
      {"no viewed car", [](TitleInputs& in) { in.hasViewedCar = false; }, TITLE_NO_CARS, "no cars in race"},
      {"no viewed car, dedicated", [](TitleInputs& in) { in.hasViewedCar = false, in.dedicated = true; },
       TITLE_NO_CARS, ""},
      {"warning", [](TitleInputs& in) { in.warning[0] = 1, in.retired = true; }, TITLE_WARNING,
       "WARNING : WRONG WAY"},
      {"warning with kick", [](TitleInputs& in) { in.warning[0] = 1, in.warning[2] = 1; }, TITLE_WARNING,
       "WARNING : WRONG WAY - KICK"},
      {"retired", [](TitleInputs& in) { in.retired = true, in.yellowFlag = true; }, TITLE_RETIRED, "RETIRED"},
      {"session text", [](TitleInputs& in) { in.sessionText = "Session text", in.yellowFlag = true; },
       TITLE_SESSION_TEXT, "Session text"},
      {"yellow flag", [](TitleInputs& in) { in.yellowFlag = true, in.blueFlag = true; }, TITLE_YELLOW_FLAG,
       "YELLOW FLAG"},
      {"blue flag", [](TitleInputs& in) { in.blueFlag = true, in.finished = true; }, TITLE_BLUE_FLAG, "BLUE FLAG"},
      {"remote pit stop", [](TitleInputs& in) { in.remoteInPitStop = true; }, TITLE_REMOTE_PIT, "PIT STOP"},
      {"own pit stop at work", [](TitleInputs& in) { in.ownInPitStop = true, in.pitSteps = 750, in.pitItem = 17; },
       TITLE_OWN_PIT, "PIT STOP : 7"},
      {"own pit stop over", [](TitleInputs& in) { in.ownInPitStop = true, in.pitState = 4, in.pitSteps = 1230; },
       TITLE_OWN_PIT, "PIT STOP [finished] : 12"},
      {"penalty served, no work",
       [](TitleInputs& in) { in.ownInPitStop = true, in.pitState = 4, in.penaltyState = 2, in.pitSteps = 300; },
       TITLE_OWN_PIT, "PIT STOP [no work] : 3"},
      {"a lesson's 30 s stop not yet over",
       [](TitleInputs& in) { in.ownInPitStop = true, in.pitState = 4, in.pitSteps = 1230, in.lessonPitStopTime = 3000; },
       TITLE_OWN_PIT, "PIT STOP [no work] : 12"},
      {"a lesson's 30 s stop over",
       [](TitleInputs& in) { in.ownInPitStop = true, in.pitState = 4, in.pitSteps = 3000, in.lessonPitStopTime = 3000; },
       TITLE_OWN_PIT, "PIT STOP [finished] : 30"},
      {"stop-go served",
       [](TitleInputs& in) { in.ownInPitStop = true, in.pitState = 4, in.penaltyState = 4, in.pitSteps = 999; },
       TITLE_OWN_PIT, "PIT STOP [penalty] : 9"},
      {"stop-go long over",
       [](TitleInputs& in) { in.ownInPitStop = true, in.pitState = 4, in.penaltyState = 4, in.pitSteps = 1000; },
       TITLE_OWN_PIT, "PIT STOP [finished] : 10"},
      {"finished with a time",
       [](TitleInputs& in) { in.finished = true, in.resultText = "FINISHED", in.resultTime = 12345; }, TITLE_FINISHED,
       "FINISHED in 2:03.45"},
      {"disqualified with a time",
       [](TitleInputs& in) { in.finished = true, in.resultText = "DISQUALIFIED", in.resultTime = 6000; },
       TITLE_FINISHED, "DISQUALIFIED in 1:00.00"},
      {"finished with a text", [](TitleInputs& in) { in.finished = true, in.resultText = "1st"; }, TITLE_FINISHED,
       "1st"},
      {"wrong way 3 s", [](TitleInputs& in) { in.wrongWayMs = 3000; }, TITLE_TRACK, "Sample : 5 laps"},
      {"wrong way over 3 s", [](TitleInputs& in) { in.wrongWayMs = 3010, in.penaltyState = 1; }, TITLE_WRONG_WAY,
       "WRONG WAY"},
      {"race control", [](TitleInputs& in) { in.raceControlText = "Slow down", in.penaltyState = 1; },
       TITLE_RACE_CONTROL, "Slow down"},
      {"drive-through", [](TitleInputs& in) { in.penaltyState = 2; }, TITLE_PENALTY, "DRIVE-THROUGH PENALTY"},
      {"stop-go", [](TitleInputs& in) { in.penaltyState = 3; }, TITLE_PENALTY, "STOP-GO PENALTY"},
      {"30 s", [](TitleInputs& in) { in.penaltyState = 5; }, TITLE_PENALTY, "30 SECOND TIME PENALTY"},
      {"lap time",
       [](TitleInputs& in) { in.timeDisplayRunning = true, in.checkpointText = true, in.shownTime = 9050; },
       TITLE_CHECKPOINT_TIME, "lap time 1:30.50"},
      {"split time",
       [](TitleInputs& in) {
         // Same inputs as the lap time row apart from splitTime, which only changes the words
         // before the time; 3000 hundredths are 0:30.00.
         in.timeDisplayRunning = true, in.checkpointText = true, in.splitTime = true, in.shownTime = 3000;
       },
       TITLE_CHECKPOINT_TIME, "split time 0:30.00"},
      {"lights at 4 s still the track", [](TitleInputs& in) { in.startLightsMs = 4000; }, TITLE_TRACK,
       "Sample : 5 laps"},
      {"ready in qualifying",
       [](TitleInputs& in) { in.startLightsMs = 4001, in.beforeGreen = true, in.qualifyingOrLayoutLaps = true, in.lightState = 1; },
       TITLE_READY, "Ready : 3"},
      {"layout start delay", [](TitleInputs& in) { in.startLightsMs = 5000, in.layoutRace = true, in.startDelaySteps = 250; },
       TITLE_READY, "Ready : 3"},
      {"riding with",
       [](TitleInputs& in) { in.startLightsMs = 5000, in.timeDisplayRunning = true, in.driverName = "Ann"; },
       TITLE_RIDING, "Riding with Ann"},
      {"riding, not in view 2",
       [](TitleInputs& in) { in.startLightsMs = 5000, in.timeDisplayRunning = true, in.viewMode = 2; }, TITLE_NONE,
       ""},
  };
  for (const auto& r : rows) {
    TitleInputs in = Driving();
    r.set(in);
    // Declared inside the loop so that no text or rule from the previous row can satisfy this one.
    TitleLine out;
    ChooseTitleLine(in, out);
    EXPECT_EQ(out.rule, r.rule) << r.what;
    EXPECT_STREQ(out.text, r.text) << r.what;
  }
  // The colours and the shadow of the rules that have their own.
  TitleInputs in = Driving();
  in.warning[0] = 1;
  TitleLine out;
  ChooseTitleLine(in, out);
  EXPECT_EQ(out.colour, 0xFFFF0000u);
  in = Driving();
  // From here on out still holds the previous result, so the check also needs ChooseTitleLine to
  // replace the earlier colour.
  in.yellowFlag = true;
  ChooseTitleLine(in, out);
  EXPECT_EQ(out.colour, 0xFFFFFF78u);
  in = Driving();
  in.raceControlText = "x";
  ChooseTitleLine(in, out);
  EXPECT_FALSE(out.shadow);
  // The pit item at work goes on the second line.
  in = Driving();
  in.ownInPitStop = true;
  // The table's row with item 17 checks only the first line, "PIT STOP : 7"; the item's name is
  // checked here.
  in.pitItem = 17;
  ChooseTitleLine(in, out);
  EXPECT_STREQ(out.second, "REFUELLING");
}

}  // namespace
}  // namespace qov::testing
