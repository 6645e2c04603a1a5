// The connection layer over loopback: the framing of the stream, the
// event-select rules of the sockets, the backlog of a peer that never
// reads, and connects that an address never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "platform/net_socket.h"

namespace qov::testing {
namespace {

// Feeds hand-made byte streams to ReassembleStream and then drives real sockets on 127.0.0.1.
// Completed frames reach a callback that copies them into delivered, which a framing test clears
// before it starts. The socket tests keep their sockets in LoopbackTest, whose TearDown closes
// them and resets the global connection table. Connect threads report through ConnectSlots and put
// a finished connection into that same table.
std::vector<std::vector<uint8_t>> delivered;
void Collect(int, int n, const uint8_t* p) { delivered.emplace_back(p, p + n); }

// Frames [n][n bytes] of the given payload sizes, each byte its frame's
// number.
std::vector<uint8_t> Frames(const std::vector<int>& sizes) {
  // The length is a single byte, so sizes must lie between 1 and 255. Frames({3, 1}) gives 3 1 1 1
  // 1 2: a length of 3 and three bytes of 1, then a length of 1 and one byte of 2.
  std::vector<uint8_t> s;
  for (size_t i = 0; i < sizes.size(); ++i) {
    s.push_back(static_cast<uint8_t>(sizes[i]));
    s.insert(s.end(), static_cast<size_t>(sizes[i]), static_cast<uint8_t>(i + 1));
  }
  return s;
}

TEST(FramingTest, EveryFrameIsDeliveredOnceWholeHoweverTheBytesCome) {
  struct Row {
    const char* what;
    std::vector<int> sizes;
    int chunk;  // bytes a read brings; 0: everything in one
  };
  std::vector<int> sixteenFull(16, 255);  // 16 x 256 bytes: the buffer exactly
  std::vector<int> seventeen(17, 255);
  // A size of 255 takes 256 bytes on the stream, so seventeen such frames make 4352: read in
  // 4096-byte chunks, the last frame comes alone in a second read. Three of them make 768 bytes,
  // which 100-byte chunks bring in eight reads, the last of 68.
  const Row rows[] = {
      {"1-byte chunks", {3, 1, 200}, 1},
      {"two frames in one read", {5, 7}, 0},
      {"frames ending exactly at 4096", sixteenFull, 0},
      {"one more frame after a full buffer", seventeen, 4096},
      {"a read larger than the buffer", seventeen, 0},
      {"reads that split every frame", {255, 255, 255}, 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    delivered.clear();
    ReceiveBuffer buffer;
    const std::vector<uint8_t> stream = Frames(r.sizes);
    const size_t chunk = r.chunk ? static_cast<size_t>(r.chunk) : stream.size();
    for (size_t at = 0; at < stream.size(); at += chunk) {
      const int n = static_cast<int>(std::min(chunk, stream.size() - at));
      ASSERT_EQ(ReassembleStream(buffer, 0, stream.data() + at, n, Collect), 0);
    }
    ASSERT_EQ(delivered.size(), r.sizes.size());
    for (size_t i = 0; i < delivered.size(); ++i) {
      // The content is compared as well as the count: as the bytes carry their frame's number,
      // frames swapped or run together would show.
      EXPECT_EQ(delivered[i], std::vector<uint8_t>(static_cast<size_t>(r.sizes[i]), static_cast<uint8_t>(i + 1)));
    }
    // A stream that ends with a whole frame must leave nothing waiting in the buffer.
    EXPECT_EQ(buffer.fill, 0);
  }
}

TEST(FramingTest, AZeroLengthByteIsAProtocolError) {
  delivered.clear();
  ReceiveBuffer buffer;
  // A frame of two bytes, then a length of 0, then a good frame of four. The first is delivered,
  // the 0 makes the call return 1, and the frame behind it is not delivered.
  const uint8_t stream[] = {2, 9, 9, 0, 4, 1, 2, 3, 4};
  EXPECT_EQ(ReassembleStream(buffer, 0, stream, sizeof stream, Collect), 1);
  EXPECT_EQ(delivered.size(), 1u);
}

void FreeOwnConnection(int connection, int n, const uint8_t* p) {
  Collect(connection, n, p);
  // Destroys the receive buffer of the record while ReassembleStream is still working through it.
  Connections.records[connection].Free(true);
}

TEST(FramingTest, ACallbackThatFreesItsConnectionStopsTheDelivery) {
  delivered.clear();
  Connections.records[0] = IPClientInfo();
  // The buffer has to belong to the record, since Free then destroys the very object that was
  // passed to ReassembleStream.
  Connections.records[0].receive = std::make_unique<ReceiveBuffer>();
  Connections.count = 1;
  const std::vector<uint8_t> stream = Frames({4, 4, 4});
  // The buffer is freed inside the call: the sanitizer catches any touch.
  EXPECT_EQ(ReassembleStream(*Connections.records[0].receive, 0, stream.data(), static_cast<int>(stream.size()),
                             FreeOwnConnection),
            0);
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_EQ(Connections.records[0].receive, nullptr);
  // The delivery also clears this global, so that it does not go on pointing at a buffer that is
  // gone.
  EXPECT_EQ(DeliveringBuffer, nullptr);
  Connections.records[0] = IPClientInfo();
  Connections.count = 0;
}

TEST(SocketErrorTest, FatalErrorsAreTheTablesAndRepeatsAreToldOnce) {
  struct Row {
    SocketError error;
    const char* text;
    bool fatal;
  };
  const Row rows[] = {
      {SOCK_INTR, "INTR", false},         {SOCK_ACCES, "ACCES", true},
      {SOCK_WOULDBLOCK, "WOULDBLOCK", false}, {SOCK_CONNRESET, "CONNRESET", true},
      {SOCK_NOBUFS, "NOBUFS", false},     {SOCK_TIMEDOUT, "TIMEDOUT", true},
      {SOCK_HOSTUNREACH, "HOSTUNREACH", false}, {SOCK_OTHER, "UNKNOWN", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_STREQ(SocketErrorText(r.error), r.text);
    // Starts at 0 for every row, so no error counts as a repeat of the one before.
    int last = 0;
    EXPECT_EQ(ReportSocketError(-1, r.error, last, 0), r.fatal ? 1 : 0);
  }
  int last = 0;
  // A send of no bytes is fatal.
  EXPECT_EQ(ReportSocketError(0, SOCK_OK, last, 0), 1);
  ReportSocketError(-1, SOCK_NOBUFS, last, 0);
  // The last error is kept in the caller's variable; it is what a repeat is compared with.
  EXPECT_EQ(last, SOCK_NOBUFS);
}

class LoopbackTest : public ::testing::Test {
 protected:
  // Closes whatever Keep collected. A test that closes a socket itself, or gives it to a record,
  // must take it out of the list first: the number could belong to another socket by the time it
  // is closed again.
  void TearDown() override {
    for (int s : sockets) CloseSocket(s);
    for (IPClientInfo& r : Connections.records) r = IPClientInfo();
    Connections.count = 0;
  }
  int Keep(int s) {
    sockets.push_back(s);
    return s;
  }
  int Listener(int backlog) {
    SocketError e;
    int step = 0;
    // Port 0 lets the system choose a free one; Connect asks the listener for it with
    // SocketLocalPort.
    return Keep(OpenTcpListener({LoopbackAddress(), 0}, backlog, e, step));
  }
  int Connect(int listener, int timeoutMs = 2000) {
    SocketError e;
    int step = 0;
    return Keep(ConnectTcp({LoopbackAddress(), SocketLocalPort(listener)}, timeoutMs, nullptr, e, step));
  }
  // Polls for up to 200 x 5 ms, about a second, and returns 0 when nothing came. It returns all
  // the events of the successful poll, not just those asked for, so comparing with one event also
  // proves that no other came with it.
  static uint32_t Wait(int s, uint32_t events) {
    for (int i = 0; i < 200; ++i) {
      const uint32_t e = EnumSocketEvents(s);
      if (e & events) return e;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }
  std::vector<int> sockets;
};

TEST_F(LoopbackTest, AnAcceptedSocketHasItsListenersEventsAndCloseWaitsForTheData) {
  const int listener = Listener(5);
  ASSERT_TRUE(SelectSocketEvents(listener, NET_ACCEPT | NET_READ | NET_CLOSE));
  const int client = Connect(listener);
  ASSERT_NE(client, NO_SOCKET);
  ASSERT_EQ(Wait(listener, NET_ACCEPT), NET_ACCEPT);
  SocketAddress peer;
  SocketError e;
  const int accepted = Keep(AcceptTcp(listener, peer, e));
  ASSERT_NE(accepted, NO_SOCKET);
  EXPECT_EQ(peer.address, LoopbackAddress());
  const char data[10] = "ten bytes";
  // Nine letters and the terminating zero make the ten bytes.
  ASSERT_EQ(SendSocket(client, data, sizeof data, e), 10);
  // Closing before the other side has read anything leaves data and close waiting together, which
  // is the case under test. No events are selected for the accepted socket; it must have them from
  // its listener.
  CloseSocket(client);
  sockets.erase(std::find(sockets.begin(), sockets.end(), client));
  // The close is not told while bytes wait; they are read first.
  EXPECT_EQ(Wait(accepted, NET_READ | NET_CLOSE), NET_READ);
  char got[32];
  EXPECT_EQ(ReceiveSocket(accepted, got, sizeof got, e), 10);
  EXPECT_EQ(Wait(accepted, NET_CLOSE), NET_CLOSE);
  EXPECT_EQ(EnumSocketEvents(accepted), 0u) << "a close is told once";
}

TEST_F(LoopbackTest, AnEmptyDatagramIsAReadAndUdpNeverCloses) {
  SocketError e;
  int step = 0;
  const int a = Keep(OpenUdpSocket({LoopbackAddress(), 0}, e, step));
  const int b = Keep(OpenUdpSocket({LoopbackAddress(), 0}, e, step));
  ASSERT_TRUE(SelectSocketEvents(a, NET_READ | NET_CLOSE));
  EXPECT_EQ(SendToSocket(b, "", 0, {LoopbackAddress(), SocketLocalPort(a)}, e), 0);
  EXPECT_EQ(Wait(a, NET_READ | NET_CLOSE), NET_READ);
  char got[8];
  SocketAddress from;
  // On a stream 0 bytes would mean that the peer has closed; here it is a datagram without
  // content, and the sender's address still comes with it.
  EXPECT_EQ(ReceiveFromSocket(a, got, sizeof got, from, e), 0);
  EXPECT_EQ(from.port, SocketLocalPort(b));
}

TEST_F(LoopbackTest, APeerThatNeverReadsGrowsTheBacklogTo64AndTheRecordGoesFatal) {
  const int listener = Listener(5);
  const int client = Connect(listener);
  ASSERT_NE(client, NO_SOCKET);
  IPClientInfo& r = Connections.records[0];
  r = IPClientInfo();
  r.socket = client;
  r.open = 1;
  Connections.count = 1;
  // The record owns the socket now and closes it when it goes fatal, so TearDown must not close it
  // too.
  sockets.erase(std::find(sockets.begin(), sockets.end(), client));
  uint8_t payload[255];
  memset(payload, 0x5A, sizeof payload);
  size_t largestBacklog = 0;
  int sends = 0;
  // The peer's socket and ours fill up; from then on every frame waits.
  while (!r.fatal && sends < 200000) {
    SendToConnection(0, payload, sizeof payload);
    largestBacklog = std::max(largestBacklog, r.backlog.size());
    ++sends;
  }
  ASSERT_TRUE(r.fatal) << "after " << sends << " frames";
  // The record goes fatal when the limit is passed, not when it is reached, so the largest backlog
  // seen is one frame above it.
  EXPECT_EQ(largestBacklog, static_cast<size_t>(BACKLOG_LIMIT + 1));
  EXPECT_EQ(r.open, 0);
  EXPECT_EQ(r.socket, NO_SOCKET);
  EXPECT_EQ(SendToConnection(0, payload, sizeof payload), 0) << "nothing more goes to a fatal record";
}

// A listener that never accepts, with its one place taken: a connect to
// it is never answered.
int Blackhole(LoopbackTest& t, std::vector<int>& keep) {
  SocketError e;
  int step = 0;
  const int listener = OpenTcpListener({LoopbackAddress(), 0}, 0, e, step);
  // Both sockets must stay open while the test runs: closing either would free the place and a
  // later connect could be answered. The caller's list keeps them until TearDown.
  keep.push_back(listener);
  keep.push_back(ConnectTcp({LoopbackAddress(), SocketLocalPort(listener)}, 1000, nullptr, e, step));
  (void)t;
  return listener;
}

TEST_F(LoopbackTest, AConnectThatIsNeverAnsweredEndsWithinItsLimit) {
  const int hole = Blackhole(*this, sockets);
  const SocketAddress peer{LoopbackAddress(), SocketLocalPort(hole)};
  SocketError e;
  int step = 0;
  const auto start = std::chrono::steady_clock::now();
  const int s = ConnectTcp(peer, 300, nullptr, e, step);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(s, NO_SOCKET);
  EXPECT_EQ(e, SOCK_TIMEDOUT);
  EXPECT_EQ(step, 1);
  // A little under 300, to leave room for the coarseness of timers; the upper bound is wide so
  // that a busy machine does not fail the test.
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, 2000);
}

TEST_F(LoopbackTest, AConnectThreadGivesUpInTimeAndAnAbandonedOneAddsNothing) {
  const int hole = Blackhole(*this, sockets);
  char port[8];
  snprintf(port, sizeof port, "%u", SocketLocalPort(hole));
  const int saved = ConnectTimeoutMs;
  // The connect threads take their limit from this global, so it is shortened before they start
  // and put back before the good connect below.
  ConnectTimeoutMs = 300;
  ASSERT_EQ(StartConnectThread(0, "127.0.0.1", port, 0, 0, 0), 1);
  ASSERT_EQ(StartConnectThread(1, "127.0.0.1", port, 0, 0, 0), 1);
  // Slot 1 is given up while its thread is still connecting. The thread runs on and has to free
  // the slot itself, without adding a connection.
  CancelConnectSlot(1);
  const auto start = std::chrono::steady_clock::now();
  while (ConnectSlots[0].state.load() != SLOT_FREE || ConnectSlots[1].state.load() != SLOT_FREE) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  JoinConnectThreads();
  ConnectTimeoutMs = saved;
  EXPECT_EQ(ConnectSlots[0].error.load(), CONNECT_FAILED);
  // Neither the thread that timed out nor the abandoned one may leave a record behind.
  EXPECT_EQ(Connections.count, 0);
  // A good address connects and is handed over to the table.
  const int listener = Listener(5);
  snprintf(port, sizeof port, "%u", SocketLocalPort(listener));
  ASSERT_EQ(StartConnectThread(2, "127.0.0.1", port, 0, 0, 0), 1);
  // Waits for the thread to end, so the slot and the table can be read without polling.
  JoinConnectThreads();
  EXPECT_EQ(ConnectSlots[2].progress.load(), 2);
  EXPECT_EQ(Connections.count, 1);
  EXPECT_EQ(Connections.records[0].connIndex, 0);
  EXPECT_STREQ(Connections.records[0].addressText, "127.0.0.1");
  Connections.records[0].Free(true);
}

}  // namespace
}  // namespace qov::testing
