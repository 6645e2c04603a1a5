// A single-player race reached through the menus, headless on the sample
// data with a fake clock: the menu, the race setup screen's defaults without
// a race setup file, the packets its buttons and the track selection's
// send, GO, the race of AI cars to its end, back to the menu, and the race
// setup file that closing writes and reopening reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "core/config.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "screens/entry_menu.h"
#include "screens/race_setup.h"
#include "screens/race_setup_internal.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_spr.h"
#include "tests/screens/front_end_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/text_table.h"
#include "world/layout_messages.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {
namespace {

using testing::FrontEndTest;

bool SetupReady() {
  return RaceSetup && CurrentWorld && !CurrentWorld->IsLoading() && CurrentRace && CurrentRace->playerCount > 0;
}

class SinglePlayerTest : public FrontEndTest {
 protected:
  // The menu through the intro, then the race setup of the menu's entry
  // with its world loaded and a player on the grid; null when it failed.
  Screen* OpenSetupFromMenu(const char* entry) {
    Screen* top = OpenMenuThroughTheIntro();
    if (!EntryMenu) return nullptr;
    Frame(top);
    if (!Press(entry) || !RunUntil(top, SetupReady, 2000)) return nullptr;
    return top;
  }
  // On the open race setup: an AI driver joins the player, and GO starts
  // the race of the two; false when it did not.
  bool RaceWithAnAiDriver(Screen*& top) {
    Frame(top);
    if (!Press(TX_3a_addaidrv)) return false;
    Frame(top);
    Frame(top);
    if (!Press(TX_3a_capitlgo) || !RunUntil(top, [] { return CurrentSession != nullptr; }, 20)) return false;
    return CurrentRace->playerCount == 2;
  }
  // The user leaves the race, and then the replay of it that plays.
  void LeaveSession(Screen* top) {
    for (int n = 0; n < 3 && CurrentSession; ++n) {
      LeaveRaceMenu();
      Frame(top);
      Frame(top);
    }
  }
  // The track requests sent to the host (the host's change that follows
  // each is a packet of the same type to every user).
  static std::vector<std::vector<uint8_t>> TrackRequests() {
    std::vector<std::vector<uint8_t>> out;
    for (const Packet& p : packets) {
      if (p.toHost && !p.bytes.empty() && p.bytes[0] == 10) out.push_back(p.bytes);
    }
    return out;
  }
};

constexpr uint8_t JOIN_RACE = 3, TRACK = 10, READY = 14, QUALIFY_TIME = 27, WIND = 29;

// A track request as the track selection sends it: the packet type, the
// configuration, the reversed flag, the weather, the track's name in 32
// zero-padded bytes.
std::vector<uint8_t> TrackRequest(int configuration, int reversed, int weather, const char* name) {
  std::vector<uint8_t> p(36, 0);
  p[0] = TRACK;
  p[1] = static_cast<uint8_t>(configuration);
  p[2] = static_cast<uint8_t>(reversed);
  p[3] = static_cast<uint8_t>(weather);
  memcpy(&p[4], name, strlen(name));
  return p;
}

bool TrackLoaded(const char* name) {
  return RaceSetup && CurrentWorld && !CurrentWorld->IsLoading() && !IsChangingTrack() &&
         strcmp(TrackSelection.trackName, name) == 0;
}
// The arrows of the settings, at the middle of each: the race length and
// the wind at the right, the qualifying time at the left.
constexpr float LAPS_DOWN_X = 0.35f, LAPS_UP_X = 0.65f, LAPS_Y = 0.86f;
constexpr float WIND_UP_X = 0.65f, WIND_Y = 0.92f;
constexpr float QUALIFY_UP_X = 0.2f, QUALIFY_DOWN_X = -0.1f, QUALIFY_Y = 0.92f;

TEST_F(SinglePlayerTest, ARaceFromTheMenuRunsToItsEndAndReturnsToTheMenu) {
  Screen* top = OpenSetupFromMenu(TX_3a_spselect);
  ASSERT_NE(top, nullptr);
  // No race setup file: the defaults of a first race, with the player on
  // the grid in the chosen car.
  EXPECT_FALSE(PathExists("data/misc/cfg.voz"));
  EXPECT_EQ(SetupRaceLength, 3);
  EXPECT_EQ(SetupQualifyingMinutes, 0);
  EXPECT_STREQ(TrackSelection.trackName, "DQ1");
  EXPECT_EQ(TrackSelection.configuration, 1);
  ASSERT_EQ(CurrentRace->playerCount, 1);
  EXPECT_EQ(CurrentRace->players[0].info.kind, PLAYER_LOCAL);
  const int windBefore = SetupWind;

  // Each arrow queues its packet; the setting changes when it is played.
  packets.clear();
  Frame(top);
  ASSERT_TRUE(PressAt(LAPS_UP_X, LAPS_Y));
  EXPECT_EQ(PacketsOfType(MPT_LAPS), (std::vector<std::vector<uint8_t>>{{MPT_LAPS, 0, 4, 0}}));
  Frame(top);
  Frame(top);
  EXPECT_EQ(SetupRaceLength, 4);
  // The right button steps the race length by ten.
  ASSERT_TRUE(PressAt(LAPS_UP_X, LAPS_Y, 2));
  EXPECT_EQ(PacketsOfType(MPT_LAPS).back(), (std::vector<uint8_t>{MPT_LAPS, 0, 14, 0}));
  Frame(top);
  Frame(top);
  EXPECT_EQ(SetupRaceLength, 14);
  for (int n = 0; n < 20 && SetupRaceLength > 1; ++n) {
    Frame(top);
    ASSERT_TRUE(PressAt(LAPS_DOWN_X, LAPS_Y));
    Frame(top);
  }
  EXPECT_EQ(SetupRaceLength, 1);
  EXPECT_EQ(PacketsOfType(MPT_LAPS).back(), (std::vector<uint8_t>{MPT_LAPS, 0, 1, 0}));

  // The wind stops at high wind: a press beyond it queues nothing.
  packets.clear();
  for (int n = 0; n < 4; ++n) {
    Frame(top);
    PressAt(WIND_UP_X, WIND_Y);
    Frame(top);
  }
  EXPECT_EQ(SetupWind, WIND_MAX);
  const std::vector<std::vector<uint8_t>> winds = PacketsOfType(WIND);
  ASSERT_EQ(winds.size(), static_cast<size_t>(WIND_MAX - windBefore));
  EXPECT_EQ(winds.back(), (std::vector<uint8_t>{WIND, 2, 0, 0}));

  // Qualifying of one minute, then none again.
  packets.clear();
  Frame(top);
  ASSERT_TRUE(PressAt(QUALIFY_UP_X, QUALIFY_Y));
  Frame(top);
  EXPECT_EQ(SetupQualifyingMinutes, 1);
  Frame(top);
  ASSERT_TRUE(PressAt(QUALIFY_DOWN_X, QUALIFY_Y));
  Frame(top);
  EXPECT_EQ(SetupQualifyingMinutes, 0);
  EXPECT_EQ(PacketsOfType(QUALIFY_TIME),
            (std::vector<std::vector<uint8_t>>{{QUALIFY_TIME, 1, 0, 0}, {QUALIFY_TIME, 0, 0, 0}}));

  // The track selection: each click asks the host for the track with its
  // configuration, direction and weather. Clicking the track shown asks
  // nothing; another track asks for its first configuration, forwards, in
  // the first weather.
  packets.clear();
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_trackbtn));
  Frame(top);
  ASSERT_NE(RaceSetup->screen.child, nullptr);
  ASSERT_TRUE(Press("Dqarrin DQ1"));
  EXPECT_TRUE(TrackRequests().empty());
  ASSERT_TRUE(Press("Dqarrin DQ2"));
  EXPECT_EQ(TrackRequests(), (std::vector<std::vector<uint8_t>>{TrackRequest(1, 0, 0, "DQ2")}));
  ASSERT_TRUE(RunUntil(top, [] { return TrackLoaded("DQ2"); }, 2000));
  packets.clear();
  Frame(top);
  ASSERT_TRUE(Press("Dqarrin DQ1"));
  EXPECT_EQ(TrackRequests(), (std::vector<std::vector<uint8_t>>{TrackRequest(1, 0, 0, "DQ1")}));
  ASSERT_TRUE(RunUntil(top, [] { return TrackLoaded("DQ1"); }, 2000));
  // A configuration keeps the weather; a weather keeps the configuration.
  packets.clear();
  Frame(top);
  ASSERT_TRUE(Press("National [standard]"));
  Frame(top);
  Frame(top);
  EXPECT_EQ(TrackSelection.configuration, 2);
  ASSERT_TRUE(Press("Evening"));
  Frame(top);
  Frame(top);
  EXPECT_EQ(TrackSelection.weather, 1);
  EXPECT_EQ(TrackRequests(),
            (std::vector<std::vector<uint8_t>>{TrackRequest(2, 0, 0, "DQ1"), TrackRequest(2, 0, 1, "DQ1")}));
  ASSERT_TRUE(Press(TX_3a_capitlok));
  Frame(top);
  EXPECT_EQ(RaceSetup->screen.child, nullptr);
  // Another track or configuration empties the grid: the player joins again.
  EXPECT_EQ(CurrentRace->playerCount, 0);
  ASSERT_TRUE(RunUntil(top, [] { return TrackLoaded("DQ1"); }, 2000));
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_joinrace));
  Frame(top);
  Frame(top);
  ASSERT_EQ(CurrentRace->playerCount, 1);

  // Two AI drivers join; the player leaves the grid to watch them.
  packets.clear();
  for (int n = 0; n < 2; ++n) {
    Frame(top);
    ASSERT_TRUE(Press(TX_3a_addaidrv));
    Frame(top);
    Frame(top);
  }
  EXPECT_EQ(PacketsOfType(JOIN_RACE).size(), 2u);
  ASSERT_EQ(CurrentRace->playerCount, 3);
  Frame(top);
  ASSERT_TRUE(PressAt(-0.92f, -0.21f));  // the "-" of the first row
  Frame(top);
  Frame(top);
  ASSERT_EQ(CurrentRace->playerCount, 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(CurrentRace->players[i].info.kind, PLAYER_LOCAL_AI);

  // GO: this computer says it is ready, and the race starts.
  packets.clear();
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_capitlgo));
  EXPECT_EQ(PacketsOfType(READY), (std::vector<std::vector<uint8_t>>{{READY, 1, 0, 0}}));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr; }, 20));
  Race* race = CurrentRace;
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->laps, 1);
  EXPECT_EQ(race->wind, WIND_MAX);
  for (int i = 0; i < race->playerCount; ++i) EXPECT_NE(race->players[i].car, nullptr);

  // The AI cars race their lap to the results.
  ASSERT_TRUE(RunUntil(top, [race] { return race->resultsCount == 2; }, 30000));
  // The user leaves: the race just driven plays, and leaving that ends
  // the session on the race setup screen.
  LeaveSession(top);
  EXPECT_EQ(CurrentSession, nullptr);
  ASSERT_NE(RaceSetup, nullptr);
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_backbutt));
  Frame(top);
  EXPECT_EQ(RaceSetup, nullptr);
  ASSERT_NE(EntryMenu, nullptr);
  EXPECT_EQ(top, &EntryMenu->screen);
  EXPECT_EQ(EntryMenu->screen.child, nullptr);

  // Closing wrote the race setup file: the header, the race settings, the
  // track as chosen (National, in the evening), and the two AI drivers'
  // blocks of 260 bytes each.
  const std::vector<uint8_t> bytes = testing::ReadFileBytes("data/misc/cfg.voz");
  ASSERT_EQ(bytes.size(), 56u + 2u * 260u);
  std::vector<uint8_t> header = {'Q', 'O', 'V', 'G', 'S', 'C', 0, 250,
                                 0,                                    // qualifying minutes
                                 bytes[9], bytes[10], bytes[11],       // kept as the race holds them
                                 1,                                    // race length: one lap
                                 static_cast<uint8_t>(SkillLevel), WIND_MAX, 0};  // skill, wind, not a hot lap
  const uint8_t name[32] = {'D', 'Q', '1'};
  header.insert(header.end(), name, name + 32);
  const uint8_t rest[] = {2,     // configuration: National
                          0,     // forwards
                          1,     // weather: the evening
                          2,     // players
                          0xFF,  // no grid row selected
                          0, 0,
                          6};    // format
  header.insert(header.end(), rest, rest + sizeof rest);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 56), header);
  // The names the AI drivers joined under: the name index starts again at
  // a track change and moves on before each.
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[56]), "AI 2");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[56 + 260]), "AI 3");

  // Reopened, the race setup screen reads it back.
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_spselect));
  ASSERT_TRUE(RunUntil(top, SetupReady, 2000));
  EXPECT_EQ(SetupRaceLength, 1);
  EXPECT_EQ(SetupWind, WIND_MAX);
  EXPECT_EQ(TrackSelection.configuration, 2);
  EXPECT_EQ(TrackSelection.weather, 1);
  ASSERT_EQ(CurrentRace->playerCount, 2);
  EXPECT_EQ(CurrentRace->players[0].info.kind, PLAYER_LOCAL_AI);
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_backbutt));
  Frame(top);
  CloseAll(top);
}

TEST_F(SinglePlayerTest, HotLappingFromTheMenuDrivesAloneAndReturnsToTheMenu) {
  Screen* top = OpenSetupFromMenu(TX_3a_hlselect);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(HotlapMode, 1);
  // The player alone against the clock: no AI, no race length or wind.
  ASSERT_EQ(CurrentRace->playerCount, 1);
  EXPECT_EQ(CurrentRace->players[0].info.kind, PLAYER_LOCAL);
  EXPECT_EQ(SetupRaceLength, 0);
  EXPECT_EQ(SetupWind, 0);
  Frame(top);
  EXPECT_EQ(FindControl(TX_3a_addaidrv), nullptr);
  packets.clear();
  ASSERT_TRUE(Press(TX_3a_readybtn));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr; }, 20));
  EXPECT_EQ(CurrentRace->hotLapMode, 1);
  // A few seconds on the track, then the user leaves.
  for (int n = 0; n < 300; ++n) top = Frame(top);
  LeaveSession(top);
  EXPECT_EQ(CurrentSession, nullptr);
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_backbutt));
  Frame(top);
  EXPECT_EQ(RaceSetup, nullptr);
  EXPECT_EQ(HotlapMode, 0);
  ASSERT_NE(EntryMenu, nullptr);
  EXPECT_EQ(top, &EntryMenu->screen);
  CloseAll(top);
}

// Qualifying set in the race setup: GO starts the qualifying session, and
// the race with it.
TEST_F(SinglePlayerTest, QualifyingSetInTheSetupStartsAQualifyingSession) {
  Screen* top = OpenSetupFromMenu(TX_3a_spselect);
  ASSERT_NE(top, nullptr);
  Frame(top);
  ASSERT_TRUE(PressAt(QUALIFY_UP_X, QUALIFY_Y));
  Frame(top);
  Frame(top);
  ASSERT_EQ(SetupQualifyingMinutes, 1);
  ASSERT_EQ(SetupRaceLength, 3);
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_capitlgo));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr; }, 20));
  EXPECT_EQ(RaceKind, RACE_KIND_QUALIFYING);
  EXPECT_EQ(CurrentSession->qualifyingRun, 1);
  EXPECT_EQ(CurrentRace->qualifyingMinutes, 1);
  LeaveSession(top);
  EXPECT_EQ(CurrentSession, nullptr);
  CloseAll(top);
}

// The race menu's replay of the race being driven, the player's car and an
// AI car on the move when it is asked for: it plays from the start at once,
// every check matching.
TEST_F(SinglePlayerTest, TheReplayOfTheRaceBeingDrivenPlaysAtOnceAndMatches) {
  Screen* top = OpenSetupFromMenu(TX_3a_spselect);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(RaceWithAnAiDriver(top));
  Race* race = CurrentRace;
  // The left mouse button accelerates.
  KeyDown[1] = 1;
  ASSERT_TRUE(RunUntil(top, [race] { return race->stepCounter >= 3000; }, 3000));
  KeyDown[1] = 0;
  for (int i = 0; i < 2; ++i) ASSERT_GT(race->players[i].car->speed, 5.0f) << i;
  // The race setup asks for qualifying (this race came after it): a race's
  // replay records none, and watching it leaves the setting alone.
  SetupQualifyingMinutes = 2;
  WatchReplay();
  ASSERT_TRUE(CurrentSession->replayPlayback);
  EXPECT_EQ(SetupQualifyingMinutes, 2);
  // 15 s of it within 20 s.
  ASSERT_TRUE(RunUntil(top, [] { return CurrentRace->stepCounter >= 1500; }, 1000)) << CurrentRace->stepCounter;
  EXPECT_EQ(GetSprPlaybackState().mismatches, 0);
  EXPECT_EQ(CurrentSession->outOfSync, 0);
  LeaveSession(top);
  // Back in the race setup, which still names the player.
  ASSERT_NE(RaceSetup, nullptr);
  Frame(top);
  EXPECT_STREQ(UserTable[OwnConnectionId].driverName, PlayerProfile.name.name);
  EXPECT_NE(FindControl(PlayerProfile.name.name), nullptr);
  EXPECT_EQ(SetupQualifyingMinutes, 2);
  SetupQualifyingMinutes = 0;
  CloseAll(top);
}

// A lesson's layout goes with the lesson: a race afterwards has none, and
// its start is a restart for everyone, not the requester going to watch
// (the start of a race with a layout).
TEST_F(SinglePlayerTest, ALessonsLayoutEndsWithTheLesson) {
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  Frame(top);
  ASSERT_TRUE(Press(TX_3g_tr_selct));
  Frame(top);
  ASSERT_TRUE(Press("Lesson2_Cones"));
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_capitlgo));
  ASSERT_TRUE(RunUntil(top, [] { return LayoutSource == 2; }, 200));
  ASSERT_STREQ(LayoutName, "Lesson2_Cones");
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_backbutt));  // the lesson
  Frame(top);
  EXPECT_EQ(LayoutSource, 0);
  EXPECT_STREQ(LayoutName, "");
  ASSERT_TRUE(Press(TX_3a_backbutt));  // the lesson list
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_spselect));
  ASSERT_TRUE(RunUntil(top, SetupReady, 2000));
  ASSERT_TRUE(RaceWithAnAiDriver(top));
  packets.clear();
  RequestStartRace();
  EXPECT_EQ(PacketsOfType(17), (std::vector<std::vector<uint8_t>>{{17, 1, 0, 0}}));
  LeaveSession(top);
  CloseAll(top);
}

// "Start race" on a layout the others race on: the driver leaves the race
// and joins it again.
TEST_F(SinglePlayerTest, StartRaceOnALayoutTakesTheDriverOutAndBackIn) {
  Screen* top = OpenSetupFromMenu(TX_3a_spselect);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(RaceWithAnAiDriver(top));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentRace->stepCounter >= 100; }, 200));
  LayoutSource = 1;  // a layout of the user's, without a start of its own
  packets.clear();
  RequestStartRace();
  EXPECT_EQ(PacketsOfType(17), (std::vector<std::vector<uint8_t>>{{17, 7, 0, 0}}));
  ASSERT_TRUE(RunUntil(top, [] { return !CurrentRace->HasLocalPlayer(); }, 50)) << "out as a spectator";
  ASSERT_TRUE(RunUntil(top, [] { return CurrentRace->HasLocalPlayer(); }, 50)) << "and back in";
  EXPECT_EQ(CurrentRace->playerCount, 2);
  EXPECT_EQ(JoinRequested, 0);
  LayoutSource = 0;
  LeaveSession(top);
  CloseAll(top);
}

// The garage over the race setup with the player on the grid: OK sends his
// car, and the garage closes once it is played.
TEST_F(SinglePlayerTest, TheGarageClosesWithOkOnceThePlayersCarIsTaken) {
  Screen* top = OpenSetupFromMenu(TX_3a_spselect);
  ASSERT_NE(top, nullptr);
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_garagbtn));
  ASSERT_TRUE(RunUntil(top, [] { return RaceSetup->screen.child != nullptr; }, 20));
  Frame(top);
  packets.clear();
  ASSERT_TRUE(Press(TX_3a_capitlok));
  EXPECT_EQ(PacketsOfType(MPT_CAR).size(), 1u);
  EXPECT_TRUE(RunUntil(top, [] { return RaceSetup->screen.child == nullptr; }, 50));
  // The race setup is back, and GO starts the race.
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_capitlgo));
  EXPECT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr; }, 20));
  LeaveSession(top);
  CloseAll(top);
}

// "Pits" in a race: the driver's car leaves the race and the garage opens
// over it; its OK takes him back into the race with the car chosen.
TEST_F(SinglePlayerTest, PitsInARaceOpenTheGarageAndItsOkRejoins) {
  Screen* top = OpenSetupFromMenu(TX_3a_spselect);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(RaceWithAnAiDriver(top));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentRace->stepCounter >= 200; }, 400));
  const uint8_t pit[4] = {18, 0, 0, 0};
  QueueGamePacket(pit, sizeof pit);
  ASSERT_TRUE(RunUntil(top, [] { return RaceSetup->screen.child != nullptr; }, 50)) << "the garage";
  RacePlayer* own = CurrentRace->FindLocalPlayer();
  ASSERT_NE(own, nullptr) << "still in the race, in the pits";
  EXPECT_EQ(own->car, nullptr);
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_capitlok));
  ASSERT_TRUE(RunUntil(top, [] {
    RacePlayer* p = CurrentRace->FindLocalPlayer();
    return p && p->car && RaceSetup->screen.child == nullptr;
  }, 100)) << "back in the race";
  LeaveSession(top);
  CloseAll(top);
}

// The track is drawn only once its load has built its graphics, the stage
// after the 16 of reading. Each screen that owns the load steps it to the
// end: the intro's entry screen, the race setup, and the race when a display
// change sends the world back to that stage.
TEST_F(SinglePlayerTest, TheScreensBuildTheTracksGraphicsToTheEnd) {
  Screen* top = OpenMenuThroughTheIntro();
  ASSERT_NE(EntryMenu, nullptr);
  ASSERT_NE(CurrentWorld, nullptr);
  EXPECT_EQ(CurrentWorld->loadStage, 0) << CurrentWorld->loadingText;
  Frame(top);
  ASSERT_TRUE(Press(TX_3a_spselect));
  ASSERT_TRUE(RunUntil(top, SetupReady, 2000));
  ReloadWorldGraphics();
  ASSERT_EQ(CurrentWorld->loadStage, 17);
  Frame(top);
  EXPECT_TRUE(Shows(TX_3a_gene_brk));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentWorld->loadStage == 0; }, 2000)) << CurrentWorld->loadingText;
  Frame(top);
  EXPECT_TRUE(Shows(TX_3a_trackbtn));
  EXPECT_FALSE(Shows(TX_3a_gene_brk));

  ASSERT_TRUE(Press(TX_3a_capitlgo));
  ASSERT_TRUE(RunUntil(top, [] { return CurrentSession != nullptr; }, 20));
  ReloadWorldGraphics();
  ASSERT_EQ(CurrentWorld->loadStage, 17);
  EXPECT_TRUE(RunUntil(top, [] { return CurrentWorld->loadStage == 0; }, 2000)) << CurrentWorld->loadingText;
  LeaveSession(top);
  CloseAll(top);
}

}  // namespace
}  // namespace qov
