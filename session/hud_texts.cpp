/*
 * Turns the state of the running game into the one title shown at a time, and into small driving
 * texts such as the gear, the speedometer's range and the countdown of a pending race action.
 * GatherTitleInputs copies the session, viewed car, world, race and settings into a TitleInputs.
 * ChooseTitleLine then works from that struct, taking its wording from the text table, and the
 * first rule that holds fills the TitleLine and returns. The order of its tests is therefore the
 * order of priority, with the track line last.
 */
#include "session/hud_texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/start_options.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

// Counted in the same steps as a car's standing time in the pits, 100 to the second. The title
// reads it only while LessonPhase is 1.
int32_t LessonPitStopTime = 0;

namespace {

// km/h and mph per m/s.
constexpr float KMH_PER_MS = 3.6f, MPH_PER_MS = 2.237f;
// The wrong-way title waits this long (ms of the car's counter x 10).
constexpr int WRONG_WAY_TITLE_MS = 3000;
// The start lights panel's "Ready" countdown begins this long after the
// lights began.
constexpr int READY_AFTER_MS = 4000;
// A penalty stop shows "[penalty]" for this many steps.
constexpr int PENALTY_TITLE_STEPS = 1000;

// The format attribute stands on a separate declaration because GCC rejects it on a function
// definition. It makes the compiler check literal formats against their arguments.
template <size_t N>
void Put(char (&out)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));
// N is deduced from the array, so the bound always matches the buffer and a plain pointer doesn't
// compile. Longer text is cut to N - 1 characters and still terminated.
template <size_t N>
void Put(char (&out)[N], const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(out, N, format, args);
  va_end(args);
}

// The result is either a text of the table or the caller's buffer, so it must not outlive that
// buffer. Numbers outside 1 to 17 give an empty text.
const char* PitItemText(int item, char* buffer, size_t size) {
  // Holds the addresses of the text variables, not their values, so each call reads the current
  // texts. A static table of values would keep whatever they held at the first call.
  static const char* const* const places[6] = {&TX_3g_capsfrnt, &TX_3g_capslefr, &TX_3g_capsrifr,
                                               &TX_3g_capsrear, &TX_3g_capslere, &TX_3g_capsrire};
  if (item == 1) return TX_3g_capsstop;
  if (item >= 2 && item <= 13) {
    // Items 2 to 13 are pairs, one pair per place: the even number takes the first format, the odd
    // one the second. Item 7 gives (7 - 2) / 2 = 2, the third place, with the second format.
    const int place = (item - 2) / 2;
    snprintf(buffer, size, (item % 2 == 0) ? TX_3g_capsxdam : TX_3g_capsxcha, *places[place]);
    return buffer;
  }
  if (item == 14 || item == 15) {
    snprintf(buffer, size, TX_3g_capsxdam, item == 14 ? TX_3g_capsminr : TX_3g_capsmajr);
    return buffer;
  }
  if (item == 16) return TX_3g_capssetu;
  if (item == 17) return TX_3g_capsrefu;
  return "";
}

// Null for a level outside 0 to 4, which makes TrackLine leave out the brackets altogether.
const char* SkillLabel(int level) {
  static const char* const* const labels[5] = {&TX_3a_rsk_noob, &TX_3a_rsk_lrnr, &TX_3a_rsk_okok, &TX_3a_rsk_quik,
                                               &TX_3a_rsk_prof};
  return level >= 0 && level < 5 ? *labels[level] : nullptr;
}

// Builds the session's length first, then joins it to the configuration's name, the reversed mark
// and the skill label. The second line is written only for a required pit stop or wind.
void TrackLine(const TitleInputs& in, TitleLine& out) {
  char length[48];
  if (in.hotLapping) {
    Put(length, "%s", TX_3a_clhotlap);
  } else if (in.lapsByte == 0) {
    Put(length, ": %s", TX_3a_practice);
  } else if (in.qualifying) {
    if (in.qualifyingMinutes == 1) {
      Put(length, "%s", TX_3a_clonemin);
    } else {
      Put(length, TX_3a_cl_xmins, in.qualifyingMinutes);
    }
  } else if (in.lapsByte == 1) {
    Put(length, "%s", in.lesson ? TX_3g_cltrning : TX_3a_clonelap);
  } else if (in.lapsByte > 190) {
    // Values above 190 count hours: 191 is one hour and takes the singular text, 192 gives 2.
    const int hours = in.lapsByte - 190;
    if (hours == 1) {
      Put(length, "%s", TX_3a_clonehor);
    } else {
      Put(length, TX_3a_cl_xhors, hours);
    }
  } else {
    Put(length, TX_3a_cl_xlaps, LapsOfLapsByte(in.lapsByte));
  }
  char reversed[32] = "";
  if (in.reversed) Put(reversed, "[%s] ", TX_3a_reversed);
  const char* skill = SkillLabel(in.skillLevel);
  if (skill) {
    Put(out.text, "%s %s%s (%s)", in.configName ? in.configName : "", reversed, length, skill);
  } else {
    Put(out.text, "%s %s%s", in.configName ? in.configName : "", reversed, length);
  }
  char wind[48] = "";
  // The wind speed is held in m/s: 10 becomes 36 when milesKm is set and about 22 otherwise.
  if (in.wind) Put(wind, TX_3a_windsp_x, in.windSpeed * (in.milesKm ? KMH_PER_MS : MPH_PER_MS),
                   in.milesKm ? TX_3a_smallkmh : TX_3a_smallmph);
  if (in.pitStopRequired) {
    if (in.wind) {
      Put(out.second, "%s ^3%s^8 - %s", TX_3g_pitstopr, TX_3a_smallyes, wind);
    } else {
      Put(out.second, "%s ^3%s^8", TX_3g_pitstopr, TX_3a_smallyes);
    }
  } else if (in.wind) {
    Put(out.second, "%s", wind);
  }
}

}  // namespace

// Gear numbers are shifted by one from what the driver reads: 0 is reverse, 1 neutral, and 2 to 7
// show as "1" to "6". Gear 1 shows "N" only if it is also the target; on the way to another gear
// it shows "-".
const char* GearText(int gear, int targetGear) {
  static const char* const numbers[6] = {"1", "2", "3", "4", "5", "6"};
  if (gear == 0) return "R";
  if (gear == 1) return targetGear == 1 ? "N" : "-";
  if (gear >= 2 && gear <= 7) return numbers[gear - 2];
  return "-";
}

// Rounds up to the next ten strictly above the top speed: 288 gives 290, and 290 gives 300. The
// upper bound in the test keeps the conversion to int within range.
int SpeedometerRange(float topSpeed, int milesKm) {
  const float inUnit = topSpeed * (milesKm ? KMH_PER_MS : MPH_PER_MS);
  // A top speed that is not a number, or none, leaves the first step.
  const int whole = inUnit > 0.0f && inUnit < 100000.0f ? static_cast<int>(inUnit) : 0;
  return (whole / 10 + 1) * 10;
}

bool IsYellowFlagAhead(int viewed, int other, int nodeCount) {
  if (nodeCount <= 0 || viewed < 0 || other < 0) return false;
  // Distance in nodes around a closed lap. The remainder takes the sign of the difference, so it
  // may need one lap added: from node 95 to node 3 of 100 gives -92, then 8. The same node gives 0
  // and doesn't count as ahead.
  int ahead = (other - viewed) % nodeCount;
  if (ahead < 0) ahead += nodeCount;
  return ahead >= 1 && ahead <= YELLOW_FLAG_NODES;
}

void VoteCountdownText(char* out, size_t size, int action, bool qualifyingRuns, bool raceRuns, int countdown) {
  const char* thing = TX_3a_thngrace;
  const char* what = TX_3a_actnstrt;
  if (action == 1) {
    what = TX_3a_actnends;
  } else if (action == 3) {
    thing = TX_3a_thngqual;
    what = qualifyingRuns ? TX_3a_actnrest : TX_3a_actnstrt;
  } else {
    what = raceRuns ? TX_3a_actnrest : TX_3a_actnstrt;
  }
  // Counts in hundredths of a second and starts the last second at 1, not 0: 250 shows 3, and 99
  // down to 1 show 1.
  snprintf(out, size, "%s %s : %d", thing, what, countdown / 100 + 1);
}

void ChooseTitleLine(const TitleInputs& in, TitleLine& out) {
  // Clears what the previous call left, so each rule sets only what differs from the defaults.
  out = TitleLine{};
  // A null text still records the rule. During the dark half of a blink the title is thus empty,
  // and no rule further down shows through. Texts go through "%s" so that a percent sign in them
  // isn't read as a format.
  auto choose = [&](int rule, const char* text) {
    out.rule = rule;
    if (text) Put(out.text, "%s", text);
  };
  if (in.voteCountdown) {
    out.rule = TITLE_VOTE;
    VoteCountdownText(out.text, sizeof out.text, in.voteAction, in.qualifyingRuns, in.raceRuns, in.voteFrames);
    return;
  }
  if (in.outOfSync) return choose(TITLE_OUT_OF_SYNC, in.blinkOn ? TX_3a_reploose : nullptr);
  if (in.paused) return choose(TITLE_PAUSED, in.blinkOn ? TX_3a_pausetxt : nullptr);
  if (in.worldStatus && in.worldStatus[0]) return choose(TITLE_WORLD_STATUS, in.worldStatus);
  if (!in.carsLoaded) return choose(TITLE_CAR_ERROR, TX_3a_carerror);
  if (!in.hasViewedCar) return choose(TITLE_NO_CARS, in.dedicated ? nullptr : TX_3a_noviewcr);
  if (in.warning[0] != 0) {
    static const char* const* const actions[4] = {nullptr, &TX_3g_caps_kik, &TX_3g_caps_ban, &TX_3g_caps_spe};
    out.rule = TITLE_WARNING;
    out.colour = TITLE_RED;
    // The range test also guards the table, whose entry 0 is null. Other values show the warning
    // without an action.
    if (in.warning[2] >= 1 && in.warning[2] <= 3) {
      Put(out.text, "%s : %s - %s", TX_3g_caps_wrn, TX_3a_wrngwcap, *actions[in.warning[2]]);
    } else {
      Put(out.text, "%s : %s", TX_3g_caps_wrn, TX_3a_wrngwcap);
    }
    return;
  }
  if (in.retired) return choose(TITLE_RETIRED, TX_3a_retrdcap);
  if (in.sessionText && in.sessionText[0]) return choose(TITLE_SESSION_TEXT, in.sessionText);
  if (in.yellowFlag) {
    choose(TITLE_YELLOW_FLAG, TX_3g_yellcaps);
    out.colour = TITLE_YELLOW;
    return;
  }
  if (in.blueFlag) {
    choose(TITLE_BLUE_FLAG, TX_3g_bluecaps);
    out.colour = TITLE_BLUE;
    return;
  }
  if (in.remoteInPitStop) return choose(TITLE_REMOTE_PIT, TX_3g_pit_stop);
  if (in.ownInPitStop) {
    out.rule = TITLE_OWN_PIT;
    const int seconds = in.pitSteps / 100;
    // In state 4 the wording depends on what holds the car: a penalty state of 2 comes first, then
    // the first 1000 steps of state 4, then a lesson's minimum time. The finished text remains
    // when none applies. Each format receives the whole seconds stood, so 350 steps show 3.
    if (in.pitState == 4) {
      const char* format = TX_3g_p_finshx;
      if (in.penaltyState == 2) {
        format = TX_3g_p_nowrkx;
      } else if (in.penaltyState == 4 && in.pitSteps < PENALTY_TITLE_STEPS) {
        format = TX_3g_p_pnltyx;
      } else if (in.pitSteps < in.lessonPitStopTime) {
        format = TX_3g_p_nowrkx;
      }
      snprintf(out.text, sizeof out.text, format, seconds);
    } else {
      Put(out.text, TX_3g_pitstopx, seconds);
      char item[48];
      Put(out.second, "%s", PitItemText(in.pitItem, item, sizeof item));
    }
    return;
  }
  if (in.finished) {
    out.rule = TITLE_FINISHED;
    // Without a positive time only the result text is shown; without a result text, only the time.
    if (in.resultTime > 0) {
      // "FINISHED in 2:03.45": the result text, then the time.
      char time[32], result[64];
      FormatLapTime(time, sizeof time, "", 0, in.resultTime);
      if (in.resultText && in.resultText[0]) {
        snprintf(result, sizeof result, TX_3a_finshxin, in.resultText);
        snprintf(out.text, sizeof out.text, "%s %s", result, time);
      } else {
        Put(out.text, "%s", time);
      }
    } else {
      Put(out.text, "%s", in.resultText ? in.resultText : "");
    }
    return;
  }
  if (in.wrongWayMs > WRONG_WAY_TITLE_MS) return choose(TITLE_WRONG_WAY, TX_3a_wrngwcap);
  if (in.raceControlText && in.raceControlText[0]) {
    choose(TITLE_RACE_CONTROL, in.raceControlText);
    out.shadow = false;
    return;
  }
  // States 1 and 2 share one text, as do 3 and 4; entry 0 is null and kept out by the range test.
  if (in.penaltyState >= 1 && in.penaltyState <= 6) {
    static const char* const* const penalties[7] = {nullptr,        &TX_3g_drthrcap, &TX_3g_drthrcap, &TX_3a_stpgocap,
                                                    &TX_3a_stpgocap, &TX_3g_30stimep, &TX_3g_45stimep};
    return choose(TITLE_PENALTY, *penalties[in.penaltyState]);
  }
  if (in.timeDisplayRunning && in.checkpointText) {
    out.rule = TITLE_CHECKPOINT_TIME;
    FormatLapTime(out.text, sizeof out.text, in.splitTime ? TX_3a_smlspltm : TX_3a_smllaptm, 1, in.shownTime);
    return;
  }
  // Once the lights have run this long the track line no longer appears: the return below is taken
  // even if none of the three cases matches, which leaves the title empty.
  if (in.startLightsMs > READY_AFTER_MS) {
    if (in.beforeGreen && in.qualifyingOrLayoutLaps) {
      out.rule = TITLE_READY;
      // Counts down as the light state rises: state 1 shows 3, state 3 shows 1.
      Put(out.text, TX_3a_readynum, 4 - in.lightState);
    } else if (in.layoutRace && in.startDelaySteps > 0) {
      out.rule = TITLE_READY;
      Put(out.text, TX_3a_readynum, in.startDelaySteps / 100 + 1);
    } else if (in.viewMode != 2 && in.timeDisplayRunning) {
      out.rule = TITLE_RIDING;
      Put(out.text, TX_3a_riding_x, in.driverName ? in.driverName : "");
    }
    return;
  }
  out.rule = TITLE_TRACK;
  TrackLine(in, out);
}

// Race, world and viewed car may each be null; their fields then keep the values of the reset.
// Call it afresh before each choice, since it copies the state of that moment.
void GatherTitleInputs(const GameSession& s, TitleInputs& in) {
  in = TitleInputs{};
  const Race* race = CurrentRace;
  const TrackWorld* world = CurrentWorld;
  // Requiring a positive countdown hides the title once the count has run out, even if the action
  // is still pending.
  in.voteCountdown = PendingRaceAction != 0 && PendingRaceCountdown > 0;
  in.voteAction = PendingRaceAction;
  in.voteFrames = PendingRaceCountdown;
  in.qualifyingRuns = RaceKind == RACE_KIND_QUALIFYING;
  in.raceRuns = RaceKind == RACE_KIND_RACE;
  // Bit 10 of the millisecond clock flips every 1024 ms, so blinking titles are on and off for
  // about a second each.
  in.blinkOn = (GameClockMs & 0x400) != 0;
  in.outOfSync = s.outOfSync != 0;
  in.paused = SessionPaused != 0;
  in.worldStatus = world && world->IsLoading() ? world->loadingText : nullptr;
  // Without a race there are no cars to miss, so this counts as loaded and no car error is shown.
  in.carsLoaded = !race || race->carsLoaded != 0;
  in.dedicated = RunMode != RUN_GAME;
  const Car* car = s.viewedCar;
  in.hasViewedCar = car != nullptr;
  in.sessionText = s.statusText;
  in.yellowFlag = s.messageCountdown1 != 0;
  in.blueFlag = s.messageCountdown2 != 0;
  if (car) {
    memcpy(in.warning, car->wrongWay, 4);
    in.retired = car->outOfPlay != 0;
    // The same work item feeds both pit titles; drivenElsewhere decides which, so they can't both
    // be set.
    in.remoteInPitStop = car->drivenElsewhere && car->pitWorkItem != 0;
    in.ownInPitStop = !car->drivenElsewhere && car->pitWorkItem != 0;
    in.pitState = car->pitLaneState;
    in.penaltyState = car->penaltyState;
    in.pitItem = car->pitWorkItem;
    // Steps since the car stopped, the basis of the seconds in the pit titles.
    in.pitSteps = static_cast<int>(car->stepCounter - car->stoppedStep);
    in.finished = car->finished != 0;
    in.resultText = car->resultText;
    // The shown result includes the time penalty. An unfinished car, or one without a total,
    // leaves the time unset and the title falls back to the result text.
    if (car->finished && car->totalTime > 0) in.resultTime = car->totalTime + car->penaltyTime;
    // One count is 10 ms, so the wrong-way title appears from a count of 301.
    in.wrongWayMs = car->wrongWayCount * 10;
    in.timeDisplayRunning = car->timeDisplay > 0;
    // When checkpoint 1 is next, the shown time is labelled a lap time, otherwise a split time.
    in.splitTime = car->nextCheckPoint != 1;
    in.shownTime = car->lastTime;
    in.driverName = car->driverName;
  }
  in.checkpointText = CheckpointText != 0;
  if (world) {
    in.startLightsMs = static_cast<int>(world->startLightClock);
    in.lightState = world->startLightState;
    in.beforeGreen = world->startLightState < START_LIGHTS_GREEN;
    in.configName = world->GetConfigName();
    in.reversed = world->reversed != 0;
    in.windSpeed = world->windBaseStrength;
  }
  in.layoutRace = LayoutStartSet != 0;
  in.viewMode = ViewMode;
  if (race) {
    in.lapsByte = race->laps;
    in.qualifyingMinutes = race->qualifyingMinutes;
    in.qualifying = RaceKind == RACE_KIND_QUALIFYING;
    in.qualifyingOrLayoutLaps = in.qualifying || (in.layoutRace && race->laps != 0);
    in.hotLapping = race->hotLapMode != 0;
    in.wind = race->wind != 0;
    // Replays and layout starts keep the reset value here instead of the race's skill level.
    if (!MultiplayerReplayPlaying && !in.layoutRace) in.skillLevel = race->skillLevel;
  }
  in.lesson = LessonPhase != 0;
  if (LessonPhase == 1) in.lessonPitStopTime = LessonPitStopTime;
  in.milesKm = MilesKm;
  in.pitStopRequired = NetworkGame && (HostFlags & HOST_PIT_STOP_REQUIRED) != 0;
}

}  // namespace qov
