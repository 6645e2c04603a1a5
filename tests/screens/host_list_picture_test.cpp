// The List of Games drawn by the OpenGL device on the sample data: the
// final list of four hosts, then the meeting room entered against the fake
// master, with its racers, a few chat lines and the answer about who races
// on a host. Run with QOV_UPDATE_PICTURES=1 to write them anew, and look
// at them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/user_list.h"
#include "net/host_list.h"
#include "net/master_link.h"
#include "net/room_chat.h"
#include "platform/net_socket.h"
#include "screens/host_list_screen.h"
#include "tests/net/fake_master.h"
#include "tests/screens/front_end_pictures_setup.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/screen.h"

namespace qov {
namespace {

// Fills the global host list, filter settings and user list, then drives the screen through `top`
// one frame at a time and compares what is drawn with stored pictures. Between frames the test
// plays the master by hand: it accepts the connection, reads what the room sends and writes raw
// replies. Waiting loops run frames without rendering, because the room takes in replies only
// while frames run. The globals changed here are shared with the program, so they are saved at the
// start and put back at the end.
constexpr int WIDTH = 640, HEIGHT = 480;
using testing::Bytes;

HostRecord Listed(const char* name, const char* track, uint16_t ping, uint8_t users, uint8_t maximum,
                  uint16_t flags, uint8_t listFlags, uint8_t lastAddressByte, uint32_t cars) {
  HostRecord h;
  snprintf(h.name, sizeof h.name, "%s", name);
  snprintf(h.track, sizeof h.track, "%s", track);
  snprintf(h.version, sizeof h.version, "Q3");
  h.state = HOST_COMPLETE;
  h.ping = ping;
  h.users = users;
  h.maximum = maximum;
  h.hostFlags = flags;
  h.listFlags = listFlags;
  h.cars = cars;
  // The cast comes before the shift because a byte of 128 or more shifted by 24 would overflow a
  // signed int. For 5 the value is 0x0500000A, stored in memory as 10, 0, 0, 5 on a little-endian
  // machine.
  h.address = 0x0000000Au | static_cast<uint32_t>(lastAddressByte) << 24;  // 10.0.0.n in network order
  h.port = 63392;
  return h;
}

// Puts the id in byte 0, so it must be below 256, and the text from byte 4. `length` must be at
// least 4 plus the text's length; the bytes left over stay zero and end the text.
Bytes Chat(uint32_t id, const char* text, size_t length) {
  Bytes b(length, 0);
  b[0] = static_cast<uint8_t>(id);
  memcpy(&b[4], text, strlen(text));
  return b;
}

class HostListPictureTest : public testing::FrontEndPictureFixture {
 protected:
  void SetUp() override {
    StartFrontEnd(WIDTH, HEIGHT);
    if (!Started()) return;
    saved = MasterAccount;
    savedFlags = SearchFlags;
    savedY = CarsY;
    savedN = CarsN;
    // The list as the filter shows it: the private hosts hidden and one car
    // model required.
    SearchFlags = 4;
    // Bit 0 is the required model. Of the masks below only 0x1C, Quiet Laps, lacks it.
    CarsY = 0x1;
    CarsN = 0;
    snprintf(MasterAccount.serverAddress, sizeof MasterAccount.serverAddress, "127.0.0.1");
    snprintf(MasterAccount.userName, sizeof MasterAccount.userName, "Dara");
    FreeHostList();
    HostList.meetingRoomRacers = 3;
    const HostRecord hosts[] = {
        Listed("Evening Race", "Dqarrin Grand Prix", 24, 5, 12, 0x21, 0, 5, 0x3FFFF),
        Listed("Quiet Laps", "Dqarrin National REV", 41, 1, 8, 0x04, 1, 6, 0x1C),
        Listed("Autocross Club", "Dqarrin Sprint", 77, 8, 8, 0x43, 0, 7, 0x38003),
        Listed("Night Owls", "CV1R", 130, 0, 16, 0x00, 0, 8, 0x00103),  // a track not on this computer
    };
    for (const HostRecord& h : hosts) {
      HostList.all.push_back(h);
      InsertHostByPing(h);
    }
    HostList.canJoin = 4;
    RefilterHostList();
    // Two of the room's racers are known already; the third is asked for.
    AddUser(5, "Bea");
    AddUser(6, "Cal");
    SaveUserList();
  }
  void TearDown() override {
    CloseScreens(top);
    JoinMasterThreads();
    // A front end that did not start left SetUp before anything was saved, so there is nothing to
    // put back.
    if (Started()) {
      MasterAccount = saved;
      SearchFlags = savedFlags;
      CarsY = savedY;
      CarsN = savedN;
    }
    FreeHostList();
    InterfacePictureTest::TearDown();
  }
  // Stops early if the last screen closes. The sleep makes 20000 calls of one frame last at least
  // 6 seconds, which is the limit of the waiting loops below.
  void Frames(int n) {
    NoRender = 1;
    for (int i = 0; i < n && top; ++i) {
      ClearControls();
      top = Screen::Frame(top);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    NoRender = 0;
  }
  // Alternates one frame with one short read, since a single long read would keep the screen from
  // running and sending the awaited frame.
  bool ReadFrameWhileRunning(Bytes& out) {
    for (int i = 0; i < 2000; ++i) {
      Frames(1);
      if (master.ReadFrame(out, 2)) return true;
    }
    return false;
  }
  testing::ColourImage Draw() {
    // The address of `top` is passed so that the screen returned by the frame is stored back into
    // it.
    return DrawnFrame(
        BACKGROUND, [](void* p) { *static_cast<Screen**>(p) = Screen::Frame(*static_cast<Screen**>(p)); }, &top);
  }
  static std::string Picture(const char* name) { return std::string(QOV_SOURCE_DIR "/tests/screens/") + name; }

  MasterAccountSettings saved;
  int savedFlags = 0, savedY = 0, savedN = 0;
  testing::FakeMaster master;
  Screen* top = nullptr;
};

TEST_F(HostListPictureTest, TheListAndTheMeetingRoom) {
  top = OpenHostList(nullptr);
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("host_list.png"), 6, 64));

  ASSERT_TRUE(master.Listen());
  MasterAccount.serverPort = master.port();
  HostListEnterRoom(top, 1);
  Frames(1);
  Bytes frame;
  ASSERT_TRUE(master.AcceptRequest(frame));
  for (int i = 0; i < 20000 && top && !MasterConnected.load(); ++i) Frames(1);
  ASSERT_TRUE(MasterConnected.load());
  Bytes users(132, 0);
  users[4] = 5;
  users[8] = 6;
  users[12] = 9;
  master.Send(users);
  ASSERT_TRUE(ReadFrameWhileRunning(frame));
  Bytes name(32, 0);
  name[0] = 7;
  name[4] = 9;
  memcpy(&name[8], "Eli", 3);
  master.Send(name);
  master.Send({10, 0, 0, 0});
  master.Send(Chat(5, "anyone for a race at Dqarrin?", 68));
  master.Send(Chat(6, "/me waves", 28));
  master.Send(Chat(9, "Evening Race has room", 28));
  // The line from 9 was sent last, so finding it in the last history slot shows that the earlier
  // messages were taken in too.
  for (int i = 0; i < 20000 && top && HostListRoom(top)->history[ROOM_HISTORY - 1].id != 9; ++i) Frames(1);
  ASSERT_EQ(HostListRoom(top)->history[ROOM_HISTORY - 1].id, 9u);
  // "?" on the first row: who races at Evening Race.
  const InterfaceControl* ask = nullptr;
  ClearControls();
  top = Screen::Frame(top);
  for (int c = 0; c < Controls.count && !ask; ++c) {
    const InterfaceControl& k = Controls.controls[c];
    // The pointer refers into `Controls`, so it must be used before the next frame clears and
    // refills them.
    if (k.style == ControlStyle::Button && k.callback && strcmp(k.text.Text(), "?") == 0) ask = &k;
  }
  ASSERT_NE(ask, nullptr);
  ask->callback(ask->owner, ask->param1, ask->value);
  ASSERT_TRUE(ReadFrameWhileRunning(frame));
  ASSERT_EQ(frame[0], 8);
  Bytes answer(196, 0);
  answer[1] = 5;  // a race of 5 laps
  const uint8_t entries[][3] = {{5, 0, 3}, {6, 14, 6}, {9, 255, 0}};
  for (size_t i = 0; i < 3; ++i) {
    // Entries are 8 bytes apart after a 4-byte head: for i = 2 the id 9 goes to byte 20, and 255
    // and 0 to bytes 24 and 25.
    answer[4 + 8 * i] = entries[i][0];
    answer[8 + 8 * i] = entries[i][1];
    answer[9 + 8 * i] = entries[i][2];
  }
  master.Send(answer);
  for (int i = 0; i < 20000 && top && !HostListRoom(top)->answerReceived; ++i) Frames(1);
  ASSERT_TRUE(HostListRoom(top)->answerReceived);
  ClearMessageLines();
  EXPECT_TRUE(testing::MatchesPicture(Draw(), Picture("host_list_room.png"), 6, 64));
}

}  // namespace
}  // namespace qov
