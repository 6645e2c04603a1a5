#include "session/game_session.h"
#include "sound/radio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "ui/screen.h"
#include "platform/files.h"
#include "screens/screen_services.h"
#include "sound/music.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/sound_fixture.h"

namespace qov {
namespace {

using testing::HeaderBytes;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

void Append(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void AppendText(std::vector<uint8_t>& b, const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) b.push_back(i < strlen(text) ? static_cast<uint8_t>(text[i]) : 0);
}

// A radio list body written by hand from the file layout: station count and
// 32-byte names, track count and (name field, 8 weight bytes) per track.
std::vector<uint8_t> ListBody(const std::vector<const char*>& stations,
                              const std::vector<std::pair<const char*, std::vector<uint8_t>>>& tracks,
                              size_t nameSize) {
  std::vector<uint8_t> b;
  Append(b, static_cast<int32_t>(stations.size()));
  for (const char* s : stations) AppendText(b, s, 32);
  Append(b, static_cast<int32_t>(tracks.size()));
  for (const auto& t : tracks) {
    AppendText(b, t.first, nameSize);
    std::vector<uint8_t> w = t.second;
    w.resize(8, 0);
    b.insert(b.end(), w.begin(), w.end());
  }
  return b;
}

class RadioTest : public testing::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    MakeDirectories("data\\ogg");
    MusicSetup = 1;
    MusicGame = 1;
    MusicReplay = 1;
    MusicChannel = 0;
    SessionState = 1;
    SharedRandom = 0;
    tune = testing::EncodeFixture(testing::Tones(2, 0.2f, 0.4f), 2, 0.0f);
  }
  void TearDown() override {
    SessionState = 1;
    SoundTest::TearDown();
  }
  void WriteTrack(const char* name) { WriteFileBytes(std::string("data/ogg/") + name + ".ogg", tune); }
  // The track the radio started, -1 for none, after the file that played
  // before (if any) came to its end.
  int NextPlayed() {
    if (MusicFileOpen()) CloseMusicFile();
    RadioNextTrack();
    return MusicFileOpen() ? CurrentRadioTrack : -1;
  }
  void SetList(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& tracks, int stations = 3) {
    Radio = RadioList();
    Radio.stationCount = stations;
    Radio.trackCount = static_cast<int>(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
      snprintf(Radio.tracks[i].name, sizeof Radio.tracks[i].name, "%s", tracks[i].first);
      for (size_t k = 0; k < tracks[i].second.size(); ++k) Radio.tracks[i].weights[k] = tracks[i].second[k];
    }
  }
  std::vector<uint8_t> tune;
};

TEST_F(RadioTest, AnOldListReadsItsShortNamesAndIsWrittenInTheCurrentLayout) {
  WriteFileBytes("data/ogg/radio.rad",
                 HeaderBytes("KWRDIO", 231, ListBody({"Paddock", "Race"}, {{"first", {1, 2}}, {"second", {0, 3}}}, 24)));
  ASSERT_EQ(LoadRadioList("data\\ogg\\radio.rad"), 1);
  EXPECT_EQ(Radio.stationCount, 2);
  EXPECT_STREQ(Radio.stations[1], "Race");
  ASSERT_EQ(Radio.trackCount, 2);
  EXPECT_STREQ(Radio.tracks[1].name, "second");
  EXPECT_EQ(Radio.tracks[1].weights[1], 3);
  ASSERT_EQ(SaveRadioList("data\\ogg\\saved.rad", nullptr), 1);
  EXPECT_EQ(ReadFileBytes("data/ogg/saved.rad"),
            HeaderBytes("KWRDIO", 246, ListBody({"Paddock", "Race"}, {{"first", {1, 2}}, {"second", {0, 3}}}, 40)));

  // A current file comes back byte for byte, full-length names included.
  std::string full(40, 'n');
  std::vector<uint8_t> current =
      HeaderBytes("KWRDIO", 246, ListBody({"S0", "S1", "S2"}, {{full.c_str(), {3, 3, 3, 3, 3, 3, 3, 3}}}, 40));
  WriteFileBytes("data/ogg/radio.rad", current);
  ASSERT_EQ(LoadRadioList("data\\ogg\\radio.rad"), 1);
  EXPECT_EQ(strlen(Radio.tracks[0].name), 40u);
  ASSERT_EQ(SaveRadioList("data\\ogg\\saved.rad", nullptr), 1);
  EXPECT_EQ(ReadFileBytes("data/ogg/saved.rad"), current);
}

TEST_F(RadioTest, CountsBeyondTheTablesAreReadPastAndBadListsRefused) {
  std::vector<const char*> stations(10, "st");
  std::vector<std::pair<const char*, std::vector<uint8_t>>> tracks(70, {"t", {1}});
  tracks[64].first = "beyond";
  WriteFileBytes("data/ogg/radio.rad", HeaderBytes("KWRDIO", 246, ListBody(stations, tracks, 40)));
  ASSERT_EQ(LoadRadioList("data\\ogg\\radio.rad"), 1);
  EXPECT_EQ(Radio.stationCount, RADIO_MAX_STATIONS);
  EXPECT_EQ(Radio.trackCount, RADIO_MAX_TRACKS);

  std::vector<uint8_t> negative;
  Append(negative, -1);
  std::vector<uint8_t> tooMany;
  Append(tooMany, 1);
  AppendText(tooMany, "one", 32);
  Append(tooMany, 1000000);  // far more tracks than the file holds
  std::vector<uint8_t> cut = ListBody({"a"}, {{"x", {1}}, {"y", {1}}}, 40);
  cut.resize(cut.size() - 3);
  for (const std::vector<uint8_t>& body : {negative, tooMany, cut}) {
    WriteFileBytes("data/ogg/radio.rad", HeaderBytes("KWRDIO", 246, body));
    EXPECT_EQ(LoadRadioList("data\\ogg\\radio.rad"), 0);
    EXPECT_EQ(Radio.trackCount, RADIO_MAX_TRACKS);  // as before
  }
  WriteFileBytes("data/ogg/radio.rad", HeaderBytes("KWRDIO", 247, ListBody({"a"}, {}, 40)));
  EXPECT_EQ(LoadRadioList("data\\ogg\\radio.rad"), 0);
  EXPECT_EQ(LoadRadioList("data\\ogg\\missing.rad"), 0);
  EXPECT_EQ(Radio.stationCount, RADIO_MAX_STATIONS);
}

TEST_F(RadioTest, WeightsSetHowOftenATrackIsPicked) {
  WriteTrack("heavy");
  WriteTrack("light");
  WriteTrack("never");
  SetList({{"heavy", {3}}, {"light", {1}}, {"never", {0, 1}}});
  std::map<int, int> first;
  // The first pick from a fresh radio, for 400 states of the generator.
  for (uint32_t seed = 0; seed < 400; ++seed) {
    SharedRandom = seed;
    RecentTrackCount = 0;
    ++first[NextPlayed()];
  }
  EXPECT_EQ(first[0], 300);
  EXPECT_EQ(first[1], 100);
  EXPECT_EQ(first[2], 0);
}

TEST_F(RadioTest, EveryTrackPlaysOnceBeforeAnyRepeats) {
  WriteTrack("a");
  WriteTrack("b");
  WriteTrack("c");
  SetList({{"a", {1}}, {"b", {1}}, {"c", {1}}});
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) order.push_back(NextPlayed());
  std::vector<int> firstThree(order.begin(), order.begin() + 3);
  std::sort(firstThree.begin(), firstThree.end());
  EXPECT_EQ(firstThree, (std::vector<int>{0, 1, 2}));
  // Then the one played longest ago is the first that may play again.
  EXPECT_EQ(order[3], order[0]);
  EXPECT_EQ(Messages().size(), 0u);  // the front end does not announce tracks
}

TEST_F(RadioTest, TracksThatFailAreStruckOutAndAnEmptyStationTurnsTheRadioOff) {
  WriteTrack("good");
  WriteFileBytes("data/ogg/broken.ogg", std::vector<uint8_t>(5000, 'x'));
  SetList({{"broken", {1}}, {"good", {1}}, {"absent", {3}}});
  SharedRandom = 1;  // the first draw takes "broken"
  EXPECT_EQ(NextPlayed(), 1);
  std::vector<std::string> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Failed : broken");

  SetList({{"broken", {1}}, {"absent", {1}}});
  RecentTrackCount = 0;
  EXPECT_EQ(NextPlayed(), -1);
  EXPECT_EQ(MusicChannel, -1);
}

TEST_F(RadioTest, StationsInARaceFollowTheMusicChannelSetting) {
  WriteTrack("a");
  WriteTrack("b");
  SetList({{"a", {1, 0, 1}}, {"b", {0, 1, 0}}});
  SetRadioEnabled(1);
  SessionState = 2;
  MusicChannel = 7;  // above the three stations: lowered and kept
  EXPECT_EQ(NextPlayed(), 0);
  EXPECT_EQ(MusicChannel, 2);
  EXPECT_EQ(Messages().back(), "Play : a");

  MusicChannel = 1;
  RadioNextTrack();  // "a" has no weight on station 1: it is to go
  EXPECT_EQ(RadioTrackChange, 1);
  RadioNextTrack();
  EXPECT_EQ(CurrentRadioTrack, 1);

  // A negative station is no station: nothing plays and nothing is read
  // before the weights.
  CloseMusicFile();
  MusicChannel = -5;
  RecentTrackCount = 0;
  EXPECT_EQ(NextPlayed(), -1);
  EXPECT_EQ(MusicChannel, -1);

  // Racing without "Music Game ": the file is to close.
  MusicChannel = 1;
  MusicGame = 0;
  PlayMusicFile("a");
  MusicFileSelected = 0;
  RadioNextTrack();
  EXPECT_EQ(RadioTrackChange, 1);
}

TEST_F(RadioTest, AFilePlayedByNameHoldsTheRadioBackUntilItGivesWay) {
  WriteTrack("entry");
  WriteTrack("a");
  SetList({{"a", {1, 1}}});
  PlayMusicFile("entry");
  RadioTrackChange = 1;
  RadioNextTrack();
  EXPECT_EQ(RadioTrackChange, 0);
  EXPECT_TRUE(MusicFileOpen());
  EXPECT_EQ(CurrentRadioTrack, -1);
  // Given way in the front end, it plays to its end.
  MusicFileSelected = 0;
  RadioNextTrack();
  EXPECT_EQ(RadioTrackChange, 0);
  // A race starts: the radio takes over.
  SetRadioEnabled(1);
  SessionState = 2;
  MusicChannel = 1;
  RadioNextTrack();
  EXPECT_EQ(RadioTrackChange, 1);
  RadioNextTrack();
  EXPECT_EQ(CurrentRadioTrack, 0);
}

TEST_F(RadioTest, LeavingTheRaceKeepsATrackOnlyIfTheSetUpStationHasIt) {
  WriteTrack("a");
  WriteTrack("b");
  SetList({{"a", {1, 1}}, {"b", {0, 1}}});
  SetRadioEnabled(1);
  SessionState = 2;
  MusicChannel = 1;
  SharedRandom = 0;
  ASSERT_GE(NextPlayed(), 0);
  int playing = CurrentRadioTrack;
  SetRadioEnabled(0);
  SessionState = 1;
  RadioNextTrack();
  EXPECT_EQ(RadioTrackChange, playing == 1 ? 1 : 0);

  // Without "Music Setup " a radio track in the front end is to close.
  RadioTrackChange = 0;
  MusicSetup = 0;
  RadioNextTrack();
  EXPECT_EQ(RadioTrackChange, 1);
}

// The entry screen reads the radio list as it closes: the stations the
// options may have changed while it ran are the radio's from then on.
TEST_F(RadioTest, TheEntryScreenReadsTheRadioListAsItCloses) {
  Radio.stationCount = 0;
  Radio.trackCount = 0;
  WriteFileBytes("data/ogg/radio.rad", HeaderBytes("KWRDIO", 246, ListBody({"Grid"}, {{"anthem", {5}}}, 40)));
  Screen* entry = OpenEntryScreen();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Screen::Frame(entry), entry);
  EXPECT_EQ(Radio.stationCount, 0);  // not while it runs
  entry->alive = 0;
  // The entry menu takes its place.
  Screen* menu = Screen::Frame(entry);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Radio.stationCount, 1);
  EXPECT_STREQ(Radio.stations[0], "Grid");
  ASSERT_EQ(Radio.trackCount, 1);
  EXPECT_STREQ(Radio.tracks[0].name, "anthem");
  // Closed, the menu hands on to the credits and the exit screen.
  for (int n = 0; menu && n < 4; ++n) {
    menu->alive = 0;
    menu = Screen::Frame(menu);
  }
  EXPECT_EQ(menu, nullptr);
  SetFocusScreen(nullptr);  // it was the closed screens', which are gone
}

}  // namespace
}  // namespace qov
