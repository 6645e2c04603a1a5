/*
 * Exercises the settings file through real loads and saves. A test writes cfg.txt in its temporary
 * folder, loads it and looks at the global settings, or saves those globals and looks at the text.
 * The globals, the environment variables and the key file path outlive a test, so the fixture puts
 * the ones that matter back before each run. Beyond the round trips, the tests cover clamping, key
 * matching, password protection, the values worked out after a load, and the number and text
 * readers on their own.
 */
#include "core/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/core.h"
#include "core/debug_log.h"
#include "core/device_caps.h"
#include "core/player_profile.h"
#include "core/version.h"
#include "platform/files.h"
#include "platform/secrets.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

// Each test starts with the settings of a fresh program: C locale, its own
// secret key, the starting control bindings.
class ConfigTest : public testing::InTempDir {
 protected:
  void SetUp() override {
    // The language is picked from these variables, and LC_MESSAGES goes before LANG, so setting
    // LANG alone would let the developer's own locale change the saved Translation line.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C", 1);
    SetSecretKeyFile((dir.path() + "/key/secret.key").c_str());
    SetDefaultControlBindings();
    ConfigHooks = {};
    // Other tests here leave this at 1 and GfxTripleScreen at 1. The first is saved in place of
    // MpSpeedupOpt and the second makes the view factor come from WideFov, so without the reset
    // results could depend on test order.
    MpSpeedupOptUser = -1;
    GfxTripleScreen = 0;
  }
  void TearDown() override { SetSecretKeyFile(nullptr); }

  static void LoadText(const std::string& text) {
    testing::WriteFileText("cfg.txt", text);
    LoadConfig();
  }
  // Saving overwrites the cfg.txt that LoadText wrote and can change the settings themselves:
  // DrumelMode, for one, is 0 afterwards.
  static std::string SavedText() {
    SaveConfig();
    return testing::ReadFileText("cfg.txt");
  }
  // The value part of the saved line of a key.
  static std::string SavedLine(const std::string& key) {
    std::string text = SavedText();
    // The line feed in front ties the key to the start of a line, so "Options " is not found
    // inside "Editor Options ". A key on the very first line is not found either. For "Game Name "
    // the value begins 1 + 10 bytes after the match.
    size_t at = text.find("\n" + key);
    if (at == std::string::npos) return "<missing>";
    size_t begin = at + 1 + key.size();
    return text.substr(begin, text.find('\n', begin) - begin);
  }
};

// The comparison is byte for byte, so a new key, a changed default or a different number format
// also needs a change to default_cfg.txt.
TEST_F(ConfigTest, DefaultFileIsTheGoldenFile) {
  LoadConfig();
  std::string golden = testing::ReadFileText(std::string(QOV_SOURCE_DIR) + "/tests/core/default_cfg.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(SavedText(), golden);
}

// The values in every_key_cfg.txt must be within their ranges and written just as the saver writes
// them; one that is clamped or reformatted would come back as different text.
TEST_F(ConfigTest, FileWithEveryKeyReadsAndWritesBack) {
  std::string every = testing::ReadFileText(std::string(QOV_SOURCE_DIR) + "/tests/core/every_key_cfg.txt");
  ASSERT_FALSE(every.empty());
  LoadText(every);
  // Equal text is not proof enough by itself: LoadText put the same text in cfg.txt, and a failed
  // save leaves the old file standing. That is why single values are looked at as well.
  EXPECT_EQ(SavedText(), every);
  // Spot checks that the values really arrived.
  EXPECT_EQ(ControlKey[13], 72);
  EXPECT_EQ(StoredDisplayModes[3].width, 1600);
  EXPECT_EQ(PitStrategy.tyreLimit, 45);
  EXPECT_STREQ(PlayerProfile.name.name, "Driver One");
  EXPECT_STREQ(MasterServerText, "10.0.0.7:29339");
  EXPECT_STREQ(SkinHostName, "skins.example");
}

TEST_F(ConfigTest, ValuesAreReadClampedAndByForm) {
  // The value is a function because the globals must be read after the row's own load. Numbers out
  // of range mostly move to the nearest bound, but a button or key out of range becomes -1, and a
  // colour part keeps its low byte: 300 - 256 = 44. An empty text value leaves the default, and
  // the line after it is still read. Several rows join their results, so the "10" after the long
  // game name is MinSleep 1 and ShowFps 0.
  struct Row {
    const char* file;
    std::function<std::string()> value;
    const char* expected;
  } rows[] = {
      {"Min Frame Time 5\n", [] { return std::to_string(MinFrameTime); }, "10"},
      {"Min Frame Time 500\n", [] { return std::to_string(MinFrameTime); }, "100"},
      {"Min Frame Time -2147483649\n", [] { return std::to_string(MinFrameTime); }, "10"},
      {"Show FPS x2\n", [] { return std::to_string(ShowFps); }, "1"},  // not a number: the default stays
      {"Min Sleep7", [] { return std::to_string(MinSleep); }, "1"},    // a key needs its blank
      {"Min Sleep 7\r\nShow FPS 2\r\n", [] { return std::to_string(MinSleep) + std::to_string(ShowFps); }, "72"},
      {"x Min Sleep 4", [] { return std::to_string(MinSleep); }, "4"},  // stray text passes through
      {"Fuel Start 200\nTyre Limit -5\n", [] { return std::to_string(PitStrategy.fuelStart) + "," + std::to_string(PitStrategy.tyreLimit); }, "100,0"},
      {"Thr Brk Rate 9.5\n", [] { return std::to_string(ThrBrkRate); }, "6.000000"},
      {"KB Limit Mul 0.05\n", [] { return std::to_string(KbLimitMul); }, "0.400000"},
      {"Rubber Dark 7.25\n", [] { return std::to_string(RubberDark); }, "7.250000"},  // not clamped
      {"Bias Mip -1e0\n", [] { return std::to_string(BiasMip); }, "-1.000000"},
      {"Wheel Turn 1e999\n", [] { return std::to_string(WheelTurn); }, "270.000000"},
      {"TrackEd Speed -7\n", [] { return std::to_string(TrackEdSpeed); }, "-7"},
      {"Sky High 1 2 300\n", [] { return std::to_string(SkyHighColour.red) + " " + std::to_string(SkyHighColour.green) + " " + std::to_string(SkyHighColour.blue) + " " + std::to_string(SkyHighColour.flags); }, "1 2 44 0"},
      {"Screen Info 0 60 800 600\n", [] { return std::to_string(ScreenInfo.refresh) + " " + std::to_string(ScreenInfo.width); }, "60 800"},
      {"KAC_HORN 400 70\n", [] { return std::to_string(ControlButton[13]) + " " + std::to_string(ControlKey[13]); }, "-1 70"},
      {"KAC_HORN 5 262\n", [] { return std::to_string(ControlButton[13]) + " " + std::to_string(ControlKey[13]); }, "5 -1"},
      {"STR Axis -9\n", [] { return std::to_string(AxisBinding[AXIS_STEER]); }, "-3"},
      {"Selected Car \nMap Name Blackwood\n", [] { return std::string(SelectedCar) + "/" + MapName; }, "TOVIN GTI/Blackwood"},
      {"Selected Car QUARN GT\r\n", [] { return std::string(SelectedCar); }, "QUARN GT"},
      {"Ply Name a:b*c\n", [] { return std::string(PlayerProfile.name.name); }, "abc"},
      {"Setup Name ..\\up/x\n", [] { return std::string(SetupName); }, "..upx"},
      {"Game Name abc\r\nMin Sleep 3", [] { return std::string(GameName) + std::to_string(MinSleep); }, "abc3"},
      // The tail of a value too long for its field is skipped, not read as keys.
      {"Game Name xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxMin Sleep 9\nShow FPS 0\n", [] { return std::string(GameName) + std::to_string(MinSleep) + std::to_string(ShowFps); }, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx10"},
      {"Options 5\n", [] { return std::to_string(Options) + " " + std::to_string(EditorOptions); }, "5 33"},
      {"Editor Options 5\n", [] { return std::to_string(Options) + " " + std::to_string(EditorOptions); }, "1 5"},
      {"Screen Options 7\n", [] { return std::to_string(Options) + " " + std::to_string(ScreenOptions); }, "1 7"},
      // The two longer keys that begin with "Steer Look ".
      {"Steer Look 2\nSteer Look Amount 1.5\nSteer Look Reduce 0.25\n", [] { return std::to_string(SteerLook) + " " + std::to_string(SteerLookAmount) + " " + std::to_string(SteerLookReduce); }, "2 1.500000 0.250000"},
      {"Steer Look Reduce 0.75\nSteer Look Amount 2\n", [] { return std::to_string(SteerLook) + " " + std::to_string(SteerLookAmount) + " " + std::to_string(SteerLookReduce); }, "0 2.000000 0.750000"},
      {"", [] { return std::to_string(ModemTypeSetting); }, "3"},  // the default is clamped too
  };
  for (const Row& r : rows) {
    // The bindings are put back by hand for each row. Other settings return to their defaults
    // within LoadConfig: Min Sleep is 3 after one row and 1 again after the next.
    SetDefaultControlBindings();
    LoadText(r.file);
    EXPECT_EQ(r.value(), r.expected) << r.file;
  }
}

TEST_F(ConfigTest, LongestKeyThatEndsTheWindowWins) {
  // The window is the text read so far, and a key matches when the window ends with the whole of
  // it, blank included. "Editor Options " ends with two keys, and taking the shorter would store
  // the number in Options. "in Sleep " holds only part of a key and matches nothing.
  struct Row {
    const char* window;
    const char* key;  // null: none
  } rows[] = {
      {"Steer Look ", "Steer Look "},
      {"Steer Look Amount ", "Steer Look Amount "},
      {"\nSteer Look Reduce ", "Steer Look Reduce "},
      {"Editor Options ", "Editor Options "},
      {"Options ", "Options "},
      {"x Options ", "Options "},
      {"Min Sleep", nullptr},
      {"in Sleep ", nullptr},
      {"", nullptr},
  };
  for (const Row& r : rows) {
    int index = MatchConfigKey(r.window, static_cast<int>(strlen(r.window)));
    if (r.key) {
      EXPECT_STREQ(ConfigKeyText(index), r.key) << r.window;
    } else {
      // The key count, one past the last index, means no match, so a caller must test for it
      // before using the index.
      EXPECT_EQ(index, ConfigKeyCount()) << r.window;
    }
  }
}

TEST_F(ConfigTest, VersionOfTheFileDecidesWindowedLink) {
  // Windowed Link 0 is kept only from a file whose version equals the program's; otherwise the
  // setting is 1. The last row has the key ahead of an empty version, and the value is still
  // dropped. ConfigVersion holds the program's own version afterwards, whatever the file said.
  struct Row {
    std::string file;
    int windowedLink;
  } rows[] = {
      {"Version " + std::string(VERSION_TEXT) + "\nWindowed Link 0\n", 0},
      {"Version 0.0X\nWindowed Link 0\n", 1},
      {"Windowed Link 0\nVersion \n", 1},
  };
  for (const Row& r : rows) {
    LoadText(r.file);
    EXPECT_EQ(WindowedLink, r.windowedLink) << r.file;
    EXPECT_STREQ(ConfigVersion, VERSION_TEXT);
  }
}

TEST_F(ConfigTest, SavingAdjustsDrumelModeAndTheOverriddenSpeedup) {
  LoadText("Drumel Mode 3\nMP Speedup Opt 1\n");
  EXPECT_EQ(DrumelMode, 3);
  MpSpeedupOpt = 0;  // a host switched it off for the session
  // The saver writes the user's own choice, 1, instead of the session's 0, so a host's setting
  // does not end up in the player's file.
  MpSpeedupOptUser = 1;
  std::string text = SavedText();
  EXPECT_NE(text.find("\nDrumel Mode 0\n"), std::string::npos);
  EXPECT_NE(text.find("\nMP Speedup Opt 1\n"), std::string::npos);
  EXPECT_EQ(DrumelMode, 0);
}

TEST_F(ConfigTest, SavedTextsStayOnTheirLine) {
  LoadConfig();
  // A line break inside a value would end it, and the rest would be read as a key of its own on
  // the next load. The saver drops both break characters and joins the pieces. The smuggled
  // values, 20 and 0, differ from the defaults, so the checks after the reload would notice them.
  snprintf(GameName, sizeof GameName, "%s", "evil\r\nMin Sleep 20");
  snprintf(ServerName, sizeof ServerName, "%s", "host\nShow FPS 0");
  EXPECT_EQ(SavedLine("Game Name "), "evilMin Sleep 20");
  LoadConfig();
  EXPECT_EQ(MinSleep, 1);
  EXPECT_EQ(ShowFps, 1);
  EXPECT_STREQ(ServerName, "hostShow FPS 0");
}

TEST_F(ConfigTest, PasswordsAreStoredProtected) {
  LoadConfig();
  snprintf(GamePass, sizeof GamePass, "%s", "s3cret pw");
  snprintf(GameAdmin, sizeof GameAdmin, "%s", "adm");
  snprintf(MasterPassword, sizeof MasterPassword, "%s", "acct-pw9");
  std::string text = SavedText();
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  // Three letters could turn up by chance within a protected value, so this one is looked for
  // together with the line end that would follow it in plain form.
  EXPECT_EQ(text.find("adm\n"), std::string::npos);
  EXPECT_EQ(text.find("acct-pw9"), std::string::npos);
  EXPECT_NE(text.find("\nMaster Pass "), std::string::npos);
  EXPECT_NE(text.find("\nServer Pass \n"), std::string::npos);  // empty stays empty
  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/key/secret.key").c_str(), &st), 0);
  // Only the owner may read or write the key, since whoever has it can open the stored passwords.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  LoadConfig();
  EXPECT_STREQ(GamePass, "s3cret pw");
  EXPECT_STREQ(GameAdmin, "adm");
  EXPECT_STREQ(MasterPassword, "acct-pw9");
  EXPECT_EQ(testing::ReadFileText(DebugLogName()).find("s3cret"), std::string::npos);
  EXPECT_EQ(testing::ReadFileText(DebugLogName()).find("acct-pw9"), std::string::npos);

  // A plain value is read as it stands; one protected with another key
  // gives no password rather than its stored form.
  std::string otherUsers = text.substr(text.find("\nGame Pass ") + 11);
  // The 11 bytes skipped above are the line feed and the ten of "Game Pass "; cutting at the next
  // line feed leaves just the protected value.
  otherUsers = otherUsers.substr(0, otherUsers.find('\n'));
  SetSecretKeyFile((dir.path() + "/other.key").c_str());
  LoadText("Server Pass plain pw\nGame Pass " + otherUsers + "\n");
  EXPECT_STREQ(ServerPass, "plain pw");
  EXPECT_STREQ(GamePass, "");
}

TEST_F(ConfigTest, TranslationFollowsTheUserLanguageUntilChosen) {
  // English is an empty CurrentLanguage in memory but the word "English" in the file. That word
  // lets a later load tell a chosen English from no choice at all, where the environment decides.
  // Only the language part of the locale counts, so de_AT gives German, and an unknown locale
  // falls back to English.
  struct Row {
    const char* lang;
    const char* file;
    const char* language;
    const char* saved;
  } rows[] = {
      {"de_AT.UTF-8", "", "German", "German"},
      {"ru_RU", "", "Russian", "Russian"},
      {"en_GB.UTF-8", "", "", "English"},
      {"de_DE", "Translation English\n", "", "English"},  // chosen English stays English
      {"de_DE", "Translation english\n", "", "English"},
      {"C", "Translation Greek\n", "Greek", "Greek"},
      {"xx_YY", "", "", "English"},
  };
  for (const Row& r : rows) {
    setenv("LANG", r.lang, 1);
    LoadText(r.file);
    EXPECT_STREQ(CurrentLanguage, r.language) << r.lang << " " << r.file;
    EXPECT_EQ(SavedLine("Translation "), r.saved) << r.lang << " " << r.file;
  }
  setenv("LANG", "fr_FR", 1);
  setenv("LC_MESSAGES", "it_IT", 1);
  LoadText("");
  EXPECT_STREQ(CurrentLanguage, "Italian");
}

TEST_F(ConfigTest, DerivedValuesAndServices) {
  // It is static because a lambda without captures can write to it. Starting from -1, it shows
  // both that the hook ran and that it ran after Vol Music had been read.
  static float appliedMusic = -1;
  ConfigHooks.applyVolumes = [] { appliedMusic = VolMusic; };
  LoadText("User LOD 0.5\nShadow Mode 1\nDriver FOV 90\nEditor FOV 120\nVol Music 7\n");
  EXPECT_FLOAT_EQ(LodScale, 2.0f);
  EXPECT_EQ(ShadowTextureSize, 32);
  // The factor is twice the tangent of half the angle: 90 degrees gives 2 x tan 45 = 2, and 120
  // degrees gives 2 x tan 60, about 3.46.
  EXPECT_NEAR(ViewScaleFactor, 2.0f, 1e-5);
  EXPECT_NEAR(EditorViewFactor, 2.0f * std::sqrt(3.0f), 1e-5);
  EXPECT_FLOAT_EQ(appliedMusic, 7.0f);
  EXPECT_EQ(MenuFrameLimit, 25);
  EXPECT_EQ(DisplayModeIndex, -1);
  EXPECT_EQ(PackSurfaceColour, Pack565);
  LoadText("RGB Type 1\n");
  EXPECT_EQ(PackSurfaceColour, Pack555);

  // With three screens the angle comes from WideFov instead of DriverFov. Globals changed directly
  // do not update the factor, hence the call.
  GfxTripleScreen = 1;
  WideFov = 120;
  SetFieldOfViewFactor();
  EXPECT_NEAR(ViewScaleFactor, 2.0f * std::sqrt(3.0f), 1e-5);
}

TEST_F(ConfigTest, DeviceCapabilitiesLowerTheOptions) {
  // The texture limit is the smaller of the two sizes, 1024 for 2048 by 1024, and at most 4096,
  // although the log still gives the device's 8192.
  struct Row {
    DeviceCapsQuery caps;
    const char* log;
    int maxTexture, shadowMode, modulate2x, multiTexture, halfTexRes, dxt;
  } rows[] = {
      {{2048, 1024, true, true, true, true, 2, true, true, true},
       "max texture size 1024\ncan do shadows\ncan use 2x tex\ncan do multi tex\ncan use dynamic tex\n"
       "can use compressed tex\n",
       1024, 2, 1, 1, 0, 1},
      {{8192, 8192, true, false, true, true, 1, false, true, false},
       "max texture size 8192\ncan't do shadows\ncan't use 2x tex\ncan't do multi tex\ncan't use dynamic tex\n"
       "can't use compressed tex\n",
       4096, 0, 0, 0, 1, 0},
  };
  for (const Row& r : rows) {
    // LogDeviceCaps lowers the options in place, so each row loads the defaults again first. The
    // log is cleared after that load because its whole text is compared.
    LoadConfig();
    ClearDebugLog();
    DeviceCaps = r.caps;
    LogDeviceCaps();
    EXPECT_EQ(testing::ReadFileText(DebugLogName()), r.log);
    EXPECT_EQ(MaxTextureSize, r.maxTexture);
    EXPECT_EQ(ShadowMode, r.shadowMode);
    EXPECT_EQ(ShadowTextureSize, 64);
    EXPECT_EQ(Modulate2xOption, r.modulate2x);
    EXPECT_EQ(MultiTextureOption, r.multiTexture);
    EXPECT_EQ(HalfTexRes, r.halfTexRes);
    EXPECT_EQ(TextureDxtSupported, r.dxt);
  }
}

TEST_F(ConfigTest, AFailedSaveKeepsTheOldFile) {
  testing::WriteFileText("cfg.txt", "Min Sleep 5\n");
  ASSERT_TRUE(MakeDirectory("cfg.txt.new"));  // the new file cannot be created
  LoadConfig();
  SaveConfig();
  // A save that went through would have written the full list of settings, so this single line
  // shows that cfg.txt was not touched.
  EXPECT_EQ(testing::ReadFileText("cfg.txt"), "Min Sleep 5\n");
}

TEST_F(ConfigTest, SharedReadersStopAtTheirValue) {
  testing::WriteFileText("values.txt", "  -12x 3.5e1y 0,75 long text value\r\nnext");
  FILE* f = OpenFile("values.txt", "rb");
  ASSERT_NE(f, nullptr);
  int i = 99;
  float v = 0;
  // Room for four characters and the end mark: the reader keeps " lon", leading blank included,
  // and throws away the rest of the line.
  char text[5];
  ReadIntClamped(f, &i, -100, 100);
  EXPECT_EQ(i, -12);
  // Each number reader leaves the character that stopped it in the file, so the next read gets it.
  // The config loader needs this to see the line end after a value.
  EXPECT_EQ(getc(f), 'x');
  ReadFloatClamped(f, &v, 0, 100);
  EXPECT_FLOAT_EQ(v, 35.0f);
  EXPECT_EQ(getc(f), 'y');
  ReadFloatClamped(f, &v, 0, 100);  // a comma ends the number in the "C" locale
  EXPECT_FLOAT_EQ(v, 0.0f);
  EXPECT_EQ(getc(f), ',');
  // These two reads step over the 7 and the 5 that the comma cut off, so the text value starts at
  // the blank.
  getc(f);
  getc(f);
  ReadTextValue(f, text, sizeof text);
  EXPECT_STREQ(text, " lon");
  EXPECT_EQ(getc(f), '\n');  // the rest of the line and the CR are gone
  fclose(f);
}

TEST_F(ConfigTest, MutatedFilesStayInBounds) {
  std::string every = testing::ReadFileText(std::string(QOV_SOURCE_DIR) + "/tests/core/every_key_cfg.txt");
  // The two added lines bring the password decoding into the mutations, one with a short protected
  // value and one far longer than the password field.
  every += "Game Pass {sb1}AAAA\nServer Pass {sb1}" + std::string(120, 'Q') + "\n";
  testing::RunMutations(std::vector<uint8_t>(every.begin(), every.end()), 300, [](const std::vector<uint8_t>& data) {
    testing::WriteFileBytes("cfg.txt", data);
    LoadConfig();
    // A length below 32 also shows that the end mark is still inside the field, whatever the
    // damaged file held.
    for (const char* text : {GameName, ServerPass, GamePass, SelectedCar, MapName, CurrentLanguage}) {
      EXPECT_LT(strlen(text), 32u);
    }
    EXPECT_GE(MinSleep, 1);
    EXPECT_LE(MinSleep, 20);
  });
}

}  // namespace
}  // namespace qov
