// The skin downloader against a small fake HTTP skin service on loopback:
// the responses it takes and refuses, the request line it sends, the names
// that never reach a request or a file name, and the time-out on a
// service that says nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "net/connection.h"
#include "net/join_client.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/skin_download.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/events.h"
#include "platform/net_socket.h"
#include "screens/skin_download_screen.h"
#include "ui/controls.h"
#include "ui/screen.h"
#include "tests/net/fake_skin_service.h"
#include "tests/support/parent_screen.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {
namespace {

// A clock that runs a hundred times faster while the worker sleeps: each
// sleep waits a tenth of a millisecond or so of real time and moves the
// clock on by the whole time asked, so the worker's pauses and its 16 s
// limit pass quickly while the loopback's bytes still come in real time.
std::atomic<uint32_t> fastOffset{0};
// The sum is taken in uint32_t, so it wraps as the clock does. The offset is atomic because the
// worker's sleeps add to it while the test thread may be reading the time.
uint32_t FastNow() { return SystemClock.now() + fastOffset.load(); }
// FastSleep(10) waits at least 0.1 ms and adds 10 ms to the clock on top of the real time that
// passes, so a 16 s limit walked in such steps takes about 1600 sleeps.
void FastSleep(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::microseconds(100));
  fastOffset += ms;
}
const ClockService FAST_CLOCK = {FastNow, FastSleep};

// The downloader works on process-wide settings, queues and a worker thread, so the fixture puts
// its own service address and clock in place for each test and undoes that afterwards. The port is
// left to the test, since it is known only once its fake service has started.
class SkinDownloadTest : public InTempDir {
 protected:
  void SetUp() override {
    saved = SkinService;
    snprintf(SkinService.address, sizeof SkinService.address, "127.0.0.1");
    autoGet = AutoGetSkins;
    AutoGetSkins = 1;
    runMode = RunMode;
    // The queue refuses requests under RUN_NOGFX, so the tests need another run mode.
    RunMode = RUN_GAME;
    AcquireWinsock(WINSOCK_SKINS);
    InitialiseSkinDownloadLocks();
    fastOffset = 0;
    UseClock(FAST_CLOCK);
  }
  // The worker is stopped first, while the clock and the service settings it works with are still
  // in place. The old values go back after that.
  void TearDown() override {
    StopSkinDownloads();
    // A screen of the test may have left the focus on its parent, which
    // went with it.
    SetFocusScreen(nullptr);
    UseClock(SystemClock);
    ReleaseWinsock(WINSOCK_SKINS);
    SkinService = saved;
    AutoGetSkins = autoGet;
    RunMode = runMode;
    char drop[80];
    // Messages outlast the download that caused them. One left here would come back from the next
    // test's Download() as if it were its own result.
    while (TakeSkinMessage(drop, sizeof drop)) {
    }
    SkinRequest r;
    // A 404 leaves its request behind as well. Taken here, it cannot be mistaken for the result of
    // a later test.
    TakeSkinNotFound(r);
  }
  // Queues one skin, runs the worker to its end (bounded in real time)
  // and returns its message ("" on success).
  std::string Download(const char* car, const char* skin) {
    // With 0 as the last argument the request is accepted whatever OnlineMode is, so the tests
    // need no game on the master.
    EXPECT_EQ(QueueSkinDownload(car, skin, 0), 1);
    StartSkinDownloads();
    // The loop gives the worker at least 30 s of real time in steps of 1 ms. A worker that hangs
    // then fails the check below instead of holding the test here.
    for (int i = 0; i < 30000 && SkinWorkerBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(SkinWorkerBusy());
    // The result of the take is not looked at: after a success there is no message, and the empty
    // text is what the caller gets.
    char text[80] = "";
    TakeSkinMessage(text, sizeof text);
    return text;
  }
  SkinServiceSettings saved;
  int autoGet = 0;
  int runMode = 0;
};

// Content-Length is counted from the body itself, so a test that wants a wrong or missing length
// has to write its answer out by hand.
std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

TEST_F(SkinDownloadTest, ResponsesOfTheService) {
  struct Row {
    const char* what;
    std::string answer;
    // Whether the service hangs up after its answer. This decides if a short body ends in a closed
    // socket or in a wait for more bytes.
    bool closeAfter;
    const char* message;  // "" for a saved file
  };
  const std::string longLine = "X-Filler: " + std::string(190, 'a') + "\r\n";  // 200 characters
  // 1048577 is one byte more than 1 MiB and is refused on the header alone, as no body follows. In
  // the extra data row 3 bytes are promised and 6 come; in the closed row 10 are promised and 3
  // come. The silent service keeps the connection open, so only the clock can end that wait.
  const Row rows[] = {
      {"200 with its length", Ok("JPEGDATA"), false, ""},
      {"200 in bare LF lines", "http/1.0 200 OK\nContent-length: 4\n\nABCD", false, ""},
      {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true, "SKIN : Not found - VZA_RED1"},
      {"no length", "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n\r\nJPEG", true,
       "SKIN : No file size info - VZA_RED1"},
      {"too long", "HTTP/1.1 200 OK\r\nContent-Length: 1048577\r\n\r\n", false,
       "SKIN : Skin file is too big - VZA_RED1"},
      {"extra data", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nABCDEF", false, "SKIN : Too much data - VZA_RED1"},
      {"a long header", "HTTP/1.1 200 OK\r\n" + longLine + "Content-Length: 3\r\n\r\nABC", false,
       "SKIN : Header is too long - VZA_RED1"},
      {"a bad status", "HTTP/1.1 500 Oops\r\n\r\n", false, "SKIN : Unknown file transfer error - VZA_RED1"},
      {"not HTTP", "SSH-2.0-x\r\n", false, "SKIN : Unknown protocol - VZA_RED1"},
      {"closed before the body ends", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nABC", true,
       "SKIN : Socket closed - VZA_RED1"},
      {"silence", "", false, "SKIN : Time out - VZA_RED1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FakeSkinService service;
    ASSERT_TRUE(service.Start(r.answer, r.closeAfter));
    SkinService.port = service.port();
    // A file saved by an earlier row would still be there when a refused answer is expected to
    // leave none.
    RemoveFile("data\\skins_x\\VZA_RED1.jpg");
    const uint32_t gameClock = GameClockMs;
    EXPECT_EQ(Download("VZA", "RED1"), r.message);
    EXPECT_EQ(GameClockMs, gameClock) << "the game clock stood still: the limit is on the real clock";
    // An empty message stands for success, so the file must exist in exactly those rows.
    EXPECT_EQ(PathExists("data\\skins_x\\VZA_RED1.jpg"), r.message[0] == 0);
    service.Stop();
  }
}

// The request carries the skin name in upper case, while the saved file keeps the case that was
// queued: blue-2 is asked for as BLUE-2. The body has bytes above 127, which must reach the file
// unchanged.
TEST_F(SkinDownloadTest, SavedBodyAndRequestLine) {
  FakeSkinService service;
  ASSERT_TRUE(service.Start(Ok("\xFF\xD8picture\xFF\xD9"), false));
  SkinService.port = service.port();
  snprintf(SkinService.hostName, sizeof SkinService.hostName, "skins.example");
  EXPECT_EQ(Download("HEL", "blue-2"), "");
  EXPECT_EQ(ReadFileText("data/skins_x/HEL_blue-2.jpg"), "\xFF\xD8picture\xFF\xD9");
  const std::string request = service.request();
  // rfind with position 0 can match only at the very start, so this checks the prefix of the
  // request.
  EXPECT_EQ(request.rfind("GET /HEL/256/HEL_BLUE-2.JPG HTTP/1.1\r\nHost: skins.example\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Accept: image/jpeg\r\n"), std::string::npos);
  EXPECT_EQ(request.substr(request.size() - 4), "\r\n\r\n");
}

TEST_F(SkinDownloadTest, TheReplayScreenFetchesTheMissingSkinsWhenAsked) {
  FakeSkinService service;
  ASSERT_TRUE(service.Start(Ok("JPEG"), true));
  SkinService.port = service.port();
  // The fixture's own use is given up first. Otherwise Winsock would count as in use at the end
  // even if the screen had taken and released nothing.
  ReleaseWinsock(WINSOCK_SKINS);  // the screen takes its own use
  const bool inUseBefore = IsWinsockInUse();
  ClearMissingSkins();
  QueueMissingSkin("VZA_RED1");
  QueueMissingSkin("HEL_BLUE");
  // This name is dropped before the count is made, which is why the progress text below is
  // expected to end in "/2)" and not "/3)".
  QueueMissingSkin("VZA_..");  // never fetched
  Screen parent{};
  Screen::Init(&parent, nullptr, RunChildFrame, Screen::DefaultEvent, nullptr, 0);
  Screen::SetChild(&parent, CreateSkinDownloadScreen(&parent));
  ASSERT_NE(parent.child, nullptr);
  ClearControls();
  Screen::Frame(&parent);
  int enter = VK_RETURN;
  // The first frame has run by now; the Return key is what makes the screen start fetching.
  parent.child->Event(parent.child, SCREEN_EVENT_KEY, &enter);
  bool sawProgress = false;
  // The screen closes itself by leaving parent.child null, which ends the loop. The bound of 20000
  // passes of at least 0.2 ms gives it 4 s or more.
  for (int i = 0; i < 20000 && parent.child; ++i) {
    ClearControls();
    Screen::Frame(&parent);
    for (int c = 0; c < Controls.count; ++c) {
      const char* text = Controls.controls[c].text.Text();
      // The progress line is on view only for some of the frames, so one sighting is kept. Both
      // parts must be in the same control, and a control may have no text.
      sawProgress |= text && strstr(text, "Downloading Skin : ") && strstr(text, "/2)");
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(parent.child, nullptr) << "the screen closes when every skin is fetched";
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(PathExists("data\\skins_x\\VZA_RED1.jpg"));
  EXPECT_TRUE(PathExists("data\\skins_x\\HEL_BLUE.jpg"));
  EXPECT_EQ(IsWinsockInUse(), inUseBefore) << "the screen gives its use back";
  // TearDown releases one use, so the one given up above is taken again.
  AcquireWinsock(WINSOCK_SKINS);
  ClearMissingSkins();
  EXPECT_NE(service.request().find("GET /HEL/256/HEL_BLUE.JPG"), std::string::npos);
  EXPECT_EQ(service.request().find(".."), std::string::npos);
}

std::vector<std::string> arrived;
// Stands in for the cars' side of the link and notes each skin handed over as CODE_NAME.
void RecordArrival(const char* code, const char* skin) { arrived.push_back(std::string(code) + "_" + skin); }

TEST_F(SkinDownloadTest, TheNetworkFrameHandsAFinishedSkinToTheCars) {
  FakeSkinService service;
  ASSERT_TRUE(service.Start(Ok("JPEG"), false));
  SkinService.port = service.port();
  MultiplayerGameOn = 1;
  // The fixture does not look after this link or MultiplayerGameOn, so the test puts both back
  // itself.
  const auto savedLink = NetLinks.skinArrived;
  NetLinks.skinArrived = RecordArrival;
  arrived.clear();
  EXPECT_EQ(Download("VZA", "RED1"), "");
  ServiceSkinDownloads();
  EXPECT_EQ(arrived, std::vector<std::string>{"VZA_RED1"});
  ServiceSkinDownloads();
  EXPECT_EQ(arrived.size(), 1u) << "handed over once";
  NetLinks.skinArrived = savedLink;
  MultiplayerGameOn = 0;
}

TEST_F(SkinDownloadTest, NotFoundIsKeptForTheNetworkFrame) {
  FakeSkinService service;
  ASSERT_TRUE(service.Start("HTTP/1.1 404 Not Found\r\n\r\n", true));
  SkinService.port = service.port();
  // The message is ignored here; its text is checked in the 404 row of ResponsesOfTheService.
  Download("XRT", "GOLD");
  SkinRequest missing;
  ASSERT_TRUE(TakeSkinNotFound(missing));
  EXPECT_STREQ(missing.carCode, "XRT");
  EXPECT_STREQ(missing.skinName, "GOLD");
  EXPECT_FALSE(TakeSkinNotFound(missing)) << "taken once";
}

TEST_F(SkinDownloadTest, NamesThatCouldLeaveTheFolderOrTheRequestLineAreRefused) {
  // Dots and slashes could lead out of the skin folder, a line break could add a header of its
  // own, and ? or # would cut the path of the request short.
  const char* const names[] = {"..", "../x", "a/b", "a\\b", "x\r\nHost: y", "ab?c", "a b", "ab#", "A.JPG",
                               "ABCDEFGHIJKLMNOPQ" /* 17 characters */, ""};
  for (const char* name : names) EXPECT_EQ(QueueSkinDownload("VZA", name, 0), 0) << name;
  EXPECT_EQ(QueueSkinDownload("../", "RED", 0), 0);
  EXPECT_EQ(QueueSkinDownload("vz/", "RED", 0), 0);
  EXPECT_EQ(SkinQueueCount(), 0);
  // The request is filled in directly, past the checks of the queue, to show that the request
  // builder and the file writer each refuse a bad name themselves.
  SkinRequest r;
  snprintf(r.carCode, sizeof r.carCode, "VZA");
  snprintf(r.skinName, sizeof r.skinName, "..");
  char text[256];
  EXPECT_EQ(BuildSkinRequestText(r, 512, text, sizeof text), 0);
  EXPECT_FALSE(SaveSkinFile(r, {1, 2, 3}));
  EXPECT_EQ(QueueSkinDownload("VZA", "ABCDEFGHIJKLMNOP", 0), 1) << "16 characters are allowed";
}

TEST_F(SkinDownloadTest, QueueKeepsOneRequestPerPairAndHoldsFortyEight) {
  EXPECT_EQ(QueueSkinDownload("VZA", "Red", 0), 1);
  // The pair is compared without regard to case. A repeat still returns 1, since the skin is on
  // its way, but adds no entry.
  EXPECT_EQ(QueueSkinDownload("vza", "RED", 0), 1);
  EXPECT_EQ(SkinQueueCount(), 1);
  // S1 to S47 join the one already queued and make 48, so the next new name is refused.
  for (int i = 1; i < SKIN_QUEUE_MAX; ++i) EXPECT_EQ(QueueSkinDownload("VZA", ("S" + std::to_string(i)).c_str(), 0), 1);
  EXPECT_EQ(SkinQueueCount(), SKIN_QUEUE_MAX);
  EXPECT_EQ(QueueSkinDownload("VZA", "ONEMORE", 0), 0);
  AutoGetSkins = 0;
  StopSkinDownloads();
  EXPECT_EQ(QueueSkinDownload("VZA", "RED", 0), 0) << "downloads off";
  AutoGetSkins = 1;
  // AutoGetSkins is on again by now, so the refusal can come only from the run mode.
  RunMode = RUN_NOGFX;
  EXPECT_EQ(QueueSkinDownload("VZA", "RED", 0), 0) << "a dedicated host downloads nothing";
}

// The cars ask only in a game on the master, listed or hidden: a game on
// the local network has no skin service.
TEST_F(SkinDownloadTest, CarsAskForSkinsOnlyInAGameOnTheMaster) {
  // This local hides the fixture's member of the same name, which TearDown still uses for the
  // service settings.
  const int saved = OnlineMode;
  struct Case {
    int onlineMode;
    int queued;
  };
  // The queue is not emptied between the cases. RED is first tried in mode 0, where it must be
  // refused; in mode 2 it is a repeat of mode 1's request, which also returns 1.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
    SCOPED_TRACE(c.onlineMode);
    OnlineMode = c.onlineMode;
    EXPECT_EQ(QueueSkinDownload("VZA", "RED", 1), c.queued);
    EXPECT_EQ(QueueSkinDownload("VZA", "BLUE", 0), 1) << "the replay screen's own fetch";
  }
  OnlineMode = saved;
}

TEST(SkinNameEscapeTest, UpperCaseAndPercentCodes) {
  struct Row {
    const char* name;
    const char* escaped;
  };
  // Letters, digits, _ and - pass through, and the percent sign is itself escaped, so a name
  // cannot bring in a code of its own. Bytes above 127 change case before they are written as a
  // code.
  const Row rows[] = {
      {"ab c#", "AB%20C%23"},
      {"x%&y", "X%25%26Y"},
      {"\xe9t\xff", "%C9T%9F"},  // 233 - 32 = 201; 255 becomes 159
      {"\x9a", "%8A"},           // 154 - 16
      {"Plain_1-2", "PLAIN_1-2"},
  };
  for (const Row& r : rows) {
    char out[64];
    EscapeSkinName(r.name, out, sizeof out);
    EXPECT_STREQ(out, r.escaped);
  }
}

TEST(SkinResponseReaderTest, LinesMayBreakAnywhereBetweenReads) {
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nHELLO";
  // The answer has 43 bytes, so the splits run from 1 to 42. A split at 16 parts the first line's
  // CR from its LF, and the last one leaves a single body byte for the second read.
  for (size_t split = 1; split < answer.size(); ++split) {
    SkinResponseReader reader;
    const auto* bytes = reinterpret_cast<const uint8_t*>(answer.data());
    int result = reader.Feed(bytes, split);
    // At least one body byte is outstanding after the first piece, so the reader should still be
    // running. Any other result is kept and fails the check below.
    if (result == SKIN_RUNNING) result = reader.Feed(bytes + split, answer.size() - split);
    EXPECT_EQ(result, SKIN_OK) << "split at " << split;
    EXPECT_EQ(std::string(reader.Body().begin(), reader.Body().end()), "HELLO");
  }
}

}  // namespace
}  // namespace qov::testing
