// qov-fuzz-seeds DIR: beside the content builder's sample data in DIR, the
// files the program writes for itself, each made by the program's own
// writer: cfg.txt, card_cfg.txt, interface_cfg.txt, English.txt, a player
// profile, the user list, a car colour file, a layout of the sample track,
// a host configuration file, a controller calibration and a keyboard
// steering set. The fuzz targets start from them.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "controls/controllers.h"
#include "controls/keyboard_steering.h"
#include "core/config.h"
#include "core/fixed.h"
#include "core/player_profile.h"
#include "core/user_list.h"
#include "graphics/car_colours.h"
#include "graphics/card_config.h"
#include "graphics/custom_view.h"
#include "net/ban_list.h"
#include "net/game_packets.h"
#include "platform/files.h"
#include "platform/net_socket.h"
#include "platform/secrets.h"
#include "ui/interface_colours.h"
#include "ui/language.h"
#include "world/layout.h"
#include "world/track_world.h"
#include "world/world.h"

using namespace qov;

namespace {

bool Fail(const char* what) {
  fprintf(stderr, "qov-fuzz-seeds: %s\n", what);
  return false;
}

bool WriteSettings() {
  LoadConfig();
  SaveConfig();
  if (!PathExists("cfg.txt")) return Fail("cfg.txt");
  LoadCardConfig();
  if (!SaveCardConfig()) return Fail("card_cfg.txt");
  LoadInterfaceConfig();
  if (!SaveInterfaceConfig()) return Fail("interface_cfg.txt");
  WriteEnglishFile();
  if (!PathExists(ENGLISH_FILE_NAME)) return Fail("English.txt");
  return true;
}

bool WritePlayerFiles() {
  snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "Seed");
  SetDefaultPlayerProfile();
  PlayerProfile.credits = 12;
  PlayerProfile.hornNumber = 2;
  memcpy(PlayerProfile.name.plate, "QOV 1234", 8);
  PlayerProfile.lessonBlock[3] = 7;
  PlayerProfile.carColours[1].coloursIndex = -1;
  snprintf(PlayerProfile.carColours[1].coloursName, sizeof PlayerProfile.carColours[1].coloursName, "Seed");
  SavePlayerProfile();
  if (!PathExists("data\\misc\\Seed.ply")) return Fail("profile");

  LoadUserList();
  AddUser(1017, "Orrin");
  AddUser(33, "Maelis");
  AddUser(65000, "Tavrel");
  SaveUserList();
  if (!PathExists("data\\misc\\usr.bin")) return Fail("usr.bin");

  CarColours colours;
  snprintf(colours.name, sizeof colours.name, "Seed");
  for (int i = 0; i < 8; ++i) colours.colours[i] = {static_cast<uint8_t>(20 + 15 * i), 90, 140, 0};
  if (!CarColours::Save(colours, "data\\settings\\VZA_Seed.col", nullptr)) return Fail("colour file");
  return true;
}

// A few cones and the markers of a layout on the first configuration.
bool WriteLayout() {
  BuildSineTables();
  TrackWorld world;
  if (!world.Open("DQ1", "DQ", 0, 0, 1, 0, 0)) return Fail("sample track");
  int result = WORLD_LOAD_MORE;
  while (result == WORLD_LOAD_MORE) result = world.LoadStep();
  if (result != WORLD_LOAD_DONE) return Fail("sample track load");
  int model = -1;
  for (int i = 0; i < world.modelCount && model < 0; ++i) {
    if (world.models[static_cast<size_t>(i)].flagBytes[MODEL_LAYOUT_BYTE]) model = i;
  }
  FixedVector start;
  float heading = 0;
  world.GetStartPosition(start, heading, 0, true, nullptr);
  for (int k = 0; k < 6; ++k) {
    LayoutRecord record;
    record.x = static_cast<int16_t>((start.x >> 12) + 40 * k);
    record.y = static_cast<int16_t>((start.y >> 12) + 16 * (k % 2));
    record.z = static_cast<int8_t>(start.z >> 14);
    record.index = static_cast<uint8_t>(model < 0 ? 0 : model);
    record.heading = static_cast<uint8_t>(32 * k);
    // The last two are the start marker and a finish line.
    if (k == 4) record.flags = LAYOUT_RECORD_MARKER;
    if (k == 5) record.flags = LAYOUT_RECORD_MARKER | (6 << 2);
    AddLayoutObject(record, false, true, nullptr);
  }
  bool saved = SaveLayout("Seed", nullptr);
  CurrentWorld = nullptr;
  return saved ? true : Fail("layout");
}

bool WriteCustomView() {
  LoadCustomView("VZA");
  CustomView.style = CUSTOM_EXTERNAL;
  CustomView.offsetX = 0.4f;
  CustomView.offsetZ = 0.3f;
  CustomView.inCarRotation = 0.1f;
  CustomView.mirrorLateral = 0.05f;
  SaveCustomView();
  if (!PathExists("data\\misc\\VZ.cvw")) return Fail("custom view");
  return true;
}

bool WriteHostConfiguration() {
  FILE* f = OpenFile("host.cfg", "wb");
  if (!f) return Fail("host.cfg");
  fputs("/host=Seed host // the name in the host list\r\n"
        "/pass=\r\n/usemaster=no\r\n/track=DQ1\r\n/reversed=yes\r\n/weather=2\r\n"
        "/cars=ROAD+GTR-VZA\r\n/maxguests=8\r\n/carsmax=12\r\n/pps=5\r\n/qual=10\r\n/laps=25\r\n"
        "/wind=1\r\n/vote=yes\r\n/select=yes\r\n/midrace=no\r\n/mustpit=no\r\n/rstmin=30\r\n/rstend=60\r\n"
        "/autokick=ban\r\n/start=finish\r\n/port=63392\r\n",
        f);
  return fclose(f) == 0 ? true : Fail("host.cfg");
}

// The host's ban list as the program saves it, stamped at a fixed time.
uint64_t SeedTime() { return 133000000000000000ull; }
bool WriteBans() {
  SetBanClock(SeedTime);
  uint32_t address = 0;
  ParseIPv4("192.168.1.20", address);
  BanAddress(address, 0);
  ParseIPv4("10.0.0.7", address);
  BanAddress(address, 3);
  BanName("Maelis", 0);
  BanName("Tavrel", 2);
  SetBanClock(nullptr);
  return PathExists("data\\misc\\bans.ban") ? true : Fail("bans.ban");
}

// One frame block of each type that travels in blocks, from the host and
// from the guest, each packet of its type's size and naming the guest's
// player (id 2) where a packet names one: [sender][n][packet].
bool WriteFrameBlocks() {
  if (!MakeDirectories("fuzz/blocks")) return Fail("fuzz/blocks");
  for (int type = 1; type <= MPT_LAST; ++type) {
    const GamePacketSpec& spec = PacketSpec(type);
    if (!(spec.transport & IN_BLOCK)) continue;
    for (int sender = 0; sender < 2; ++sender) {
      uint8_t block[2 + 255] = {static_cast<uint8_t>(sender), spec.size, static_cast<uint8_t>(type), 2};
      if (type == MPT_TRACK) block[3] = 1;
      char path[64];
      snprintf(path, sizeof path, "fuzz/blocks/%02d_%d.blk", type, sender);
      FILE* f = OpenFile(path, "wb");
      if (!f) return Fail(path);
      fwrite(block, 1, 2u + spec.size, f);
      fclose(f);
    }
  }
  return true;
}

// Two axes learned, the rest as reset, and the lock set; the keyboard
// steering set of the defaults with a quicker return.
bool WriteControlsFiles() {
  ResetAxisCalibration();
  AxisEntries[0].lowest = -950;
  AxisEntries[0].highest = 980;
  AxisEntries[1].lowest = -20;
  AxisEntries[1].highest = 1000;
  CalibrationLocked = 1;
  NoteCalibrationChanged();
  SaveCalibration();
  if (!PathExists("data\\misc\\cfg.clb")) return Fail("cfg.clb");
  KbReturnRate = 0.35f;
  return SaveKeyboardSteering("Seed") ? true : Fail("Seed.kbs");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: qov-fuzz-seeds DIR\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) return Fail("no such folder") ? 0 : 1;
  // Empty passwords need no key; a key made anyway stays in DIR.
  SetSecretKeyFile("seed-secret.key");
  bool ok = WriteSettings() && WritePlayerFiles() && WriteLayout() && WriteHostConfiguration() && WriteBans() &&
            WriteFrameBlocks() && WriteControlsFiles() && WriteCustomView();
  RemoveFile("seed-secret.key");
  return ok ? 0 : 1;
}
