#include "sound/music.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "platform/files.h"
#include "sound/output.h"
#include "sound/sound_services.h"
#include "tests/sound/ogg_fixture.h"
#include "tests/sound/sound_fixture.h"
#include "ui/message_lines.h"

namespace qov {
namespace {

using testing::DecodedFile;
using testing::EncodeFixture;
using testing::ExpectedRing;
using testing::ReferenceDecode;
using testing::Tones;

class MusicTest : public testing::SoundTest {
 protected:
  // Plays the open file as the device would: each frame the mixer runs,
  // then the device takes an uneven number of frames, which are heard.
  // Stops `tail` frames after the file has closed (the music decoded
  // ahead, up to a ring, is still to come then).
  std::vector<int16_t> Listen(int longestStep, int tail = OUTPUT_RING_FRAMES + 20000) {
    std::vector<int16_t> heard;
    uint32_t seed = 7;
    int after = 0;
    for (int frame = 0; frame < 1000000 && after < tail; ++frame) {
      MixSoundFrame();
      seed = seed * 1103515245u + 12345u;
      int step = 1 + static_cast<int>((seed >> 16) % static_cast<uint32_t>(longestStep));
      int play = GetPlayPosition();
      for (int k = 0; k < step; ++k) {
        int i = (play + k) % OUTPUT_RING_FRAMES;
        heard.push_back(OutputRing[i * 2]);
        heard.push_back(OutputRing[i * 2 + 1]);
      }
      sink.Advance(static_cast<uint64_t>(step));
      if (!MusicFileOpen()) after += step;
    }
    return heard;
  }

  // Frames of at most 1500 output frames (34 ms) unless said.
  void ExpectHeard(const std::vector<uint8_t>& file, int tolerance = 0, int longestStep = 1500) {
    std::vector<int16_t> expected = ExpectedRing(ReferenceDecode(file), MusicStream.volume);
    ASSERT_FALSE(expected.empty());
    SyncMusicPosition();
    PlayMusicData(file.data(), file.size(), "fixture");
    ASSERT_TRUE(MusicFileOpen());
    std::vector<int16_t> heard = Listen(longestStep);
    ASSERT_GT(heard.size(), expected.size());
    size_t wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (std::abs(heard[i] - expected[i]) > tolerance && wrong++ < 5) {
        ADD_FAILURE() << "value " << i << ": heard " << heard[i] << ", decoded " << expected[i];
      }
    }
    EXPECT_EQ(wrong, 0u);
    // Then silence: the ring carries nothing round again.
    for (size_t i = expected.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
  }

  void WriteMusic(const std::string& name, const std::vector<uint8_t>& bytes) {
    MakeDirectories("data\\ogg");
    testing::WriteFileBytes("data/ogg/" + name + ".ogg", bytes);
  }
};

TEST_F(MusicTest, TheVolumeSettingIsAFactorOf115PerStep) {
  struct Row {
    float setting;
    float volume;
  };
  const Row rows[] = {{20, 0.99997f}, {0, 0.0611f}, {19, 0.99997f / 1.15f}, {10, 0.2472f}};
  for (const Row& row : rows) {
    SetMusicVolume(row.setting);
    EXPECT_NEAR(MusicStream.volume, row.volume, 0.0001f) << row.setting;
  }
}

TEST_F(MusicTest, AStereoFileIsHeardAsItsDecodeTimesTheVolume) {
  std::vector<uint8_t> file = EncodeFixture(Tones(2, 3.0f, 0.5f), 2, 0.3f);
  SetMusicVolume(17);
  ExpectHeard(file);
}

// At a high frame rate the free room behind the play position is often
// just over its threshold when a whole packet is decoded; the music must
// still stop short of the frames about to play.
TEST_F(MusicTest, AFastFrameRateNeverOvertakesThePlayPosition) {
  ExpectHeard(EncodeFixture(Tones(2, 2.0f, 0.5f), 2, 0.3f), 0, 40);
}

TEST_F(MusicTest, ADecodeStepStoresNoMoreThanTheRoomGiven) {
  std::vector<uint8_t> file = EncodeFixture(Tones(2, 1.0f, 0.5f), 2, 0.3f);
  PlayMusicData(file.data(), file.size(), "room");
  ASSERT_TRUE(MusicFileOpen());
  int w = 0, stored = 0;
  for (int i = 0; i < 400 && MusicStream.ok; ++i) {
    int bytes = MusicStream.Decode(MusicBuffer, OutputRing, &w, 10);
    ASSERT_LE(bytes, 40);
    stored += bytes / 4;
  }
  EXPECT_GT(stored, 1000);
  EXPECT_EQ(w, stored);
}

TEST_F(MusicTest, MonoAndSixChannelFilesAreMixedToTwoSpeakers) {
  // One channel is heard on both sides.
  ExpectHeard(EncodeFixture(Tones(1, 1.5f, 0.6f), 1, 0.2f));
  // Six channels: each side from its front, centre and rear channels.
  ExpectHeard(EncodeFixture(Tones(6, 1.5f, 0.4f), 6, 0.1f), 1);
}

TEST_F(MusicTest, SmallAndLargeFilesStreamThroughTheWindow) {
  // At a low sample rate the set-up header is small enough.
  std::vector<uint8_t> small = EncodeFixture(Tones(2, 0.05f, 0.3f), 2, 0.0f, {}, 11025);
  ASSERT_LT(small.size(), 4096u);
  ExpectHeard(small);
  // A small file is read whole at once and never topped up.
  PlayMusicData(small.data(), small.size(), "small");
  EXPECT_EQ(MusicBuffer.bytesRead, small.size());
  EXPECT_EQ(FillMusicBuffer(), 0);
  CloseMusicFile();

  std::vector<uint8_t> large = EncodeFixture(testing::NoiseSignal(2, 5.0f, 3), 2, 1.0f);
  ASSERT_GT(large.size(), 300u * 1024);
  ExpectHeard(large);
}

TEST_F(MusicTest, ATruncatedFileEndsWhereItsDataEnds) {
  std::vector<uint8_t> large = EncodeFixture(testing::NoiseSignal(2, 5.0f, 4), 2, 1.0f);
  std::vector<uint8_t> cut(large.begin(), large.begin() + 200000);
  ExpectHeard(cut);
}

TEST_F(MusicTest, DecoderStatesStartCleanForTheNextFile) {
  std::vector<uint8_t> mono = EncodeFixture(Tones(1, 1.0f, 0.5f), 1, 0.2f);
  std::vector<uint8_t> stereo = EncodeFixture(Tones(2, 1.0f, 0.5f), 2, 0.2f);
  // A file stopped half way, then another of a different layout.
  PlayMusicData(mono.data(), mono.size(), "mono");
  MixSoundFrame();
  ExpectHeard(stereo);
  ExpectHeard(mono);
}

TEST_F(MusicTest, FilesThatAreNotOggVorbisShowTheStepThatFailed) {
  // An Ogg page whose packet is not a Vorbis header.
  ogg_stream_state stream;
  ogg_stream_init(&stream, 5);
  unsigned char text[] = "not a vorbis header at all";
  ogg_packet packet = {};
  packet.packet = text;
  packet.bytes = sizeof text;
  packet.b_o_s = 1;
  ogg_stream_packetin(&stream, &packet);
  ogg_page page;
  std::vector<uint8_t> otherCodec;
  while (ogg_stream_flush(&stream, &page)) {
    otherCodec.insert(otherCodec.end(), page.header, page.header + page.header_len);
    otherCodec.insert(otherCodec.end(), page.body, page.body + page.body_len);
  }
  ogg_stream_clear(&stream);

  std::vector<uint8_t> good = EncodeFixture(Tones(2, 1.0f, 0.5f), 2, 0.2f);
  struct Row {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Row rows[] = {
      {std::vector<uint8_t>(5000, 'x'), "OGG: Input does not appear to be an Ogg bitstream"},
      {std::vector<uint8_t>(100, 'x'), "OGG: Run out of data"},
      {{}, "OGG: Run out of data"},
      {otherCodec, "OGG: This Ogg bitstream does not contain Vorbis audio data"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 1000), "OGG: End of file before finding all Vorbis headers"},
  };
  for (const Row& row : rows) {
    ResetMessageLines();
    WriteMusic("bad", row.bytes);
    PlayMusicFile("bad");
    EXPECT_FALSE(MusicFileOpen());
    EXPECT_EQ(Messages(), (std::vector<std::string>{row.message, "Error initialising : ^Ldata\\ogg\\bad.ogg"}))
        << row.message;
  }

  // A damaged second header.
  std::vector<uint8_t> damaged = good;
  for (size_t i = 100; i < 400; ++i) damaged[i] ^= 0x5A;
  ResetMessageLines();
  WriteMusic("bad", damaged);
  PlayMusicFile("bad");
  EXPECT_FALSE(MusicFileOpen());
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(MusicTest, MissingFilesAndPathsOutsideTheMusicFolder) {
  std::vector<uint8_t> good = EncodeFixture(Tones(2, 1.0f, 0.5f), 2, 0.2f);
  WriteMusic("tune", good);
  PlayMusicFile("tune");
  ASSERT_TRUE(MusicFileOpen());
  ResetMessageLines();
  // The music playing so far goes on.
  PlayMusicFile("nothing");
  EXPECT_TRUE(MusicFileOpen());
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not open file : ^Lnothing"}));

  EXPECT_EQ(MusicFilePath("tune"), "data\\ogg\\tune.ogg");
  EXPECT_EQ(MusicFilePath("..\\..\\secret"), "data\\ogg\\secret.ogg");
  EXPECT_EQ(MusicFilePath("/etc/passwd"), "data\\ogg\\etcpasswd.ogg");
  snprintf(MusicPath, sizeof MusicPath, "%s", "music\\");
  EXPECT_EQ(MusicFilePath("tune"), "music\\data\\ogg\\tune.ogg");
}

TEST_F(MusicTest, CommentsAreShownCutToALine) {
  std::string longComment = "COMMENT=" + std::string(300, 'y');
  std::vector<uint8_t> file =
      EncodeFixture(Tones(2, 0.5f, 0.5f), 2, 0.2f, {"TITLE=Entry", "ARTIST=Line\nBreak", longComment});
  ResetMessageLines();
  PlayMusicData(file.data(), file.size(), "commented");
  ASSERT_TRUE(MusicFileOpen());
  std::string cut = "OGG: " + longComment.substr(0, 122);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"OGG: TITLE=Entry", "OGG: ARTIST=Line Break", cut}));
}

TEST_F(MusicTest, WithoutMusicTheFramesAlreadyPlayedAreSilenced) {
  for (int16_t& v : OutputRing) v = 1234;
  SyncMusicPosition();
  sink.Advance(1000);
  MixSoundFrame();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(testing::SoundTest::Left(i), 0) << i;
  EXPECT_EQ(testing::SoundTest::Left(1000), 1234);
  EXPECT_EQ(MusicWritePosition, 1000);
}

}  // namespace
}  // namespace qov
