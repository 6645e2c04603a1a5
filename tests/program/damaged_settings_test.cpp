// The settings files the program rewrites when it ends: one that could not
// be read whole is kept as it was beside the new one, and the user is told
// on stderr and in deb.log; a whole file, or one written by hand, is not.
#include "core/damaged_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/debug_log.h"
#include "core/player_profile.h"
#include "graphics/card_config.h"
#include "platform/files.h"
#include "platform/secrets.h"
#include "tests/support/temp_dir.h"
#include "ui/interface_colours.h"

namespace qov {
namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that no text file holds: a fixed pseudo-random run with NULs.
Bytes Noise(size_t n) {
  Bytes b(n);
  uint32_t x = 12345;
  for (uint8_t& c : b) {
    x = x * 1103515245u + 12345u;
    c = static_cast<uint8_t>(x >> 16);
  }
  b[n / 2] = 0;
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The file the program saves, cut: in the middle of a line (of a binary
// file: in its middle), or just after a line end.
enum Cut { WHOLE, MID_LINE, AT_LINE_END };
Bytes Saved(const char* path, const std::function<void()>& save, Cut cut) {
  save();
  Bytes b = testing::ReadFileBytes(path);
  if (cut == WHOLE) return b;
  size_t at = b.size() / 2;
  while (at < b.size() && b[at] != '\n') ++at;
  if (at == b.size()) {
    b.resize(b.size() / 2);
  } else {
    b.resize(cut == AT_LINE_END ? at + 1 : at - 2);
  }
  return b;
}

class DamagedSettingsTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    setenv("LANG", "C", 1);
    SetSecretKeyFile((dir.path() + "/secret.key").c_str());
    ASSERT_TRUE(MakeDirectories("data/misc"));
    memset(&PlayerProfile, 0, sizeof PlayerProfile);
    snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "%s", "Ann");
    SetDefaultPlayerProfile();
  }
  void TearDown() override { SetSecretKeyFile(nullptr); }
};

TEST_F(DamagedSettingsTest, AFileThatCouldNotBeReadWholeIsKeptAndTold) {
  const auto saveConfig = [] {
    LoadConfig();
    StartWindowed = 1;  // an early key: read back from a cut file
    SaveConfig();
  };
  const auto saveColours = [] {
    LoadInterfaceConfig();
    InterfaceColours.bigOpacity = 0.9f;  // the first key
    SaveInterfaceConfig();
  };
  // "Ply Name " is a setting: the rows of cfg.txt reset it.
  const auto nameDriver = [] { snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "%s", "Ann"); };
  const auto saveProfile = [&] {
    nameDriver();
    PlayerProfile.credits = 55;
    SavePlayerProfile();
  };
  const auto saveCard = [] {
    LoadCardConfig();
    SaveCardConfig();
  };
  const auto loadConfig = [] { LoadConfig(); };
  const auto loadCard = [] { LoadCardConfig(); };
  const auto loadColours = [] { LoadInterfaceConfig(); };
  const auto loadProfile = [&] {
    nameDriver();
    LoadPlayerProfile(true);
  };
  const char* const PROFILE = "data/misc/Ann.ply";
  struct Row {
    const char* what;
    const char* path;
    std::function<Bytes()> file;
    std::function<void()> load;
    const char* fault;  // null: nothing kept, nothing said
  };
  const Row rows[] = {
      {"cfg.txt of random bytes", "cfg.txt", [] { return Noise(3000); }, loadConfig, "holds bytes that are not text"},
      {"cfg.txt cut inside a line", "cfg.txt", [&] { return Saved("cfg.txt", saveConfig, MID_LINE); }, loadConfig,
       "is cut short"},
      {"cfg.txt cut at a line end", "cfg.txt", [&] { return Saved("cfg.txt", saveConfig, AT_LINE_END); }, loadConfig,
       "is cut short"},
      {"cfg.txt whole", "cfg.txt", [&] { return Saved("cfg.txt", saveConfig, WHOLE); }, loadConfig, nullptr},
      {"cfg.txt by hand", "cfg.txt", [] { return Text("Min Frame Time 5"); }, loadConfig, nullptr},
      // Another version's file may hold other keys: a missing one says
      // nothing there.
      {"cfg.txt of another version", "cfg.txt", [] { return Text("Version 0.0\nStart Windowed 1\n"); }, loadConfig,
       nullptr},
      {"interface_cfg.txt of random bytes", "interface_cfg.txt", [] { return Noise(500); }, loadColours,
       "holds bytes that are not text"},
      {"interface_cfg.txt cut", "interface_cfg.txt",
       [&] { return Saved("interface_cfg.txt", saveColours, AT_LINE_END); }, loadColours, "is cut short"},
      {"interface_cfg.txt by hand", "interface_cfg.txt", [] { return Text("Button Red 255 0 0\n"); }, loadColours,
       nullptr},
      {"card_cfg.txt of random bytes", "card_cfg.txt", [] { return Noise(200); }, loadCard,
       "holds bytes that are not text"},
      {"card_cfg.txt cut", "card_cfg.txt", [&] { return Saved("card_cfg.txt", saveCard, MID_LINE); }, loadCard,
       "is cut short"},
      {"card_cfg.txt whole", "card_cfg.txt", [&] { return Saved("card_cfg.txt", saveCard, WHOLE); }, loadCard, nullptr},
      {"card_cfg.txt by hand", "card_cfg.txt", [] { return Text("Use HVS 1"); }, loadCard, nullptr},
      {"a profile of random bytes", PROFILE, [] { return Noise(700); }, loadProfile, "is not a player profile"},
      {"a profile cut short", PROFILE, [&] { return Saved(PROFILE, saveProfile, MID_LINE); }, loadProfile,
       "is cut short"},
      {"a profile of a later version", PROFILE, [] { return testing::HeaderBytes("QOVPLY", 9, Bytes(668)); },
       loadProfile, "was written by a later version"},
      {"a profile whole", PROFILE, [&] { return Saved(PROFILE, saveProfile, WHOLE); }, loadProfile, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string kept = std::string(row.path) + ".bad";
    const Bytes file = row.file();
    RemoveFile(kept.c_str());
    testing::WriteFileBytes(row.path, file);
    ClearDebugLog();
    ::testing::internal::CaptureStderr();
    row.load();
    const std::string told = ::testing::internal::GetCapturedStderr();
    const std::string logged = testing::ReadFileText(DebugLogName());
    if (!row.fault) {
      EXPECT_FALSE(PathExists(kept.c_str()));
      EXPECT_EQ(told, "");
      EXPECT_EQ(logged, "");
      continue;
    }
    // The file as it was, beside the one the program will write.
    EXPECT_EQ(testing::ReadFileBytes(kept), file);
    const std::string text = std::string(row.path) + " " + row.fault;
    EXPECT_NE(told.find(text), std::string::npos) << told;
    EXPECT_NE(told.find("kept as " + kept), std::string::npos) << told;
    EXPECT_NE(logged.find(text), std::string::npos) << logged;
  }
}

TEST_F(DamagedSettingsTest, WhatCameBeforeTheCutIsRead) {
  LoadConfig();
  StartWindowed = 1;
  MinSleep = 7;
  SaveConfig();
  std::string saved = testing::ReadFileText("cfg.txt");
  // Cut after "Min Sleep 7": the settings from there on get their defaults.
  size_t cut = saved.find("Min Sleep 7\n");
  ASSERT_NE(cut, std::string::npos);
  testing::WriteFileText("cfg.txt", saved.substr(0, cut + 12));
  ::testing::internal::CaptureStderr();
  LoadConfig();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(StartWindowed, 1);
  EXPECT_EQ(MinSleep, 7);
  // The next save is whole again; the kept file stays as it was.
  const std::string kept = testing::ReadFileText("cfg.txt.bad");
  ASSERT_TRUE(SaveConfig());
  ::testing::internal::CaptureStderr();
  LoadConfig();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::ReadFileText("cfg.txt.bad"), kept);
}

TEST_F(DamagedSettingsTest, AKeptCopyThatCannotBeWrittenIsSaidAllTheSame) {
  ASSERT_TRUE(MakeDirectories("cfg.txt.bad/in the way"));
  testing::WriteFileBytes("cfg.txt", Noise(100));
  ::testing::internal::CaptureStderr();
  LoadConfig();
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("cfg.txt holds bytes that are not text"), std::string::npos) << told;
  EXPECT_NE(told.find("could not be kept"), std::string::npos) << told;
  EXPECT_FALSE(PathExists("cfg.txt.bad.new"));
}

}  // namespace
}  // namespace qov
