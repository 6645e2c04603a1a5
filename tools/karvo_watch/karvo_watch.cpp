/*
 * Talks to the program's link over UDP and turns each datagram received into a line of text. Start
 * checks the options, opens the socket and sends the registration; after that everything happens
 * inside Poll, which must be called regularly. Poll reads the waiting datagrams, has
 * DescribePacket decode them by tag and size, acknowledges those marked reliable, and registers
 * again while the link is silent. Numbers on the wire are little-endian and are read and written
 * byte by byte. The destructor signs off before closing the socket.
 */
#include "tools/karvo_watch/karvo_watch.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/net_socket.h"

namespace qov::watch {

namespace {

// Works at any alignment and on any host byte order: the bytes 34 12 (hex) give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The high half is widened before the shift, as 0x8000 or more shifted by 16 would not fit a
// signed int.
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
float F32(const uint8_t* p) {
  const uint32_t bits = U32(p);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}
// Keeps just the low 16 bits of v; Put32 relies on that for its lower half.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// A text field of n bytes: up to its first zero, never beyond the field.
// A control character would break the packet's line apart: it shows as
// "?".
std::string Text(const uint8_t* p, int n) {
  std::string text;
  for (int i = 0; i < n && p[i]; ++i) text += p[i] < 0x20 || p[i] == 0x7F ? '?' : static_cast<char>(p[i]);
  return text;
}

// Minutes, seconds and hundredths.
std::string Time(const uint8_t* p) {
  // Sixteen bytes hold the longest result, "255:255.255". The bytes 1, 5, 7 give "1:05.07".
  char text[16];
  snprintf(text, sizeof text, "%d:%02d.%02d", p[0], p[1], p[2]);
  return text;
}

// Tag and size must both match before a packet counts as reliable.
struct Reliable {
  const char* tag;
  int size;
};
// Every packet the link sends reliably, with its size.
const Reliable RELIABLE[] = {{"NCN", 60}, {"CNL", 56}, {"CPR", 88},  {"NPL", 100}, {"PLP", 60}, {"PLL", 60},
                             {"CLR", 8},  {"REO", 64}, {"RST", 20},  {"REN", 8},   {"LAP", 92}, {"SP1", 12},
                             {"SP2", 12}, {"SP3", 12}, {"RES", 108}};

// The attribute lets the compiler check the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Text beyond 255 characters is cut. The lists in DescribePacket append one short piece per
  // entry, so the limit applies to each piece and not to the whole line.
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Three capitals and a zero byte, where the third may be a digit, as in SP1. Reads four bytes, so
// the caller checks the size first.
bool IsTag(const uint8_t* p) {
  return p[3] == 0 && p[0] >= 'A' && p[0] <= 'Z' && p[1] >= 'A' && p[1] <= 'Z' &&
         ((p[2] >= 'A' && p[2] <= 'Z') || (p[2] >= '0' && p[2] <= '9'));
}

// Positions are signed 16.16 fixed point, hence the division by 65536: 98304 shows as 1.50 m. The
// velocity is printed first although it lies after the acceleration in the packet.
std::string Motion(const uint8_t* p, int size) {
  std::string line = Format("DRUMEL t=%u ms heading=%.3f pitch=%.3f roll=%.3f v=(%.2f %.2f %.2f) m/s "
                            "a=(%.2f %.2f %.2f) pos=(%.2f %.2f %.2f) m",
                            U32(p), F32(p + 16), F32(p + 20), F32(p + 24), F32(p + 40), F32(p + 44), F32(p + 48),
                            F32(p + 28), F32(p + 32), F32(p + 36), static_cast<int32_t>(U32(p + 52)) / 65536.0,
                            static_cast<int32_t>(U32(p + 56)) / 65536.0, static_cast<int32_t>(U32(p + 60)) / 65536.0);
  // The id is an optional last field, present only in the longer form.
  if (size == 68) line += Format(" id=%u", U32(p + 64));
  return line;
}

}  // namespace

// Each layout is read only after its exact size has been checked, which keeps the fixed offsets
// inside the buffer.
std::string DescribePacket(const uint8_t* p, int size, bool& reliable, uint16_t& sequence) {
  reliable = false;
  sequence = 0;
  if (size < 4) return Format("(%d bytes)", size);
  // The motion stream has no tag, and REO is also 64 bytes long, so size alone cannot tell them
  // apart.
  if ((size == 64 || size == 68) && !IsTag(p)) return Motion(p, size);
  if (!IsTag(p)) return Format("(%d bytes without a tag)", size);
  const std::string tag = Text(p, 4);
  for (const Reliable& r : RELIABLE) {
    if (tag == r.tag && size == r.size) {
      reliable = true;
      // The sequence is in the last two bytes, whatever the packet: at offset 90 in a LAP of 92
      // bytes.
      sequence = U16(p + size - 2);
    }
  }
  if (tag == "VER" && size == 20) return Format("VER %s %s version %d", Text(p + 4, 8).c_str(), Text(p + 12, 6).c_str(), U16(p + 18));
  if (tag == "STA" && size == 28) {
    return Format("STA speed=%.2f flags=0x%04x view=%d viewed=%d players=%d connections=%d results=%d kind=%d "
                  "qual=%d laps=%d track=%s weather=%d wind=%d",
                  F32(p + 4), U16(p + 8), p[10], p[11], p[12], p[13], p[14], p[15], p[16], p[17],
                  Text(p + 20, 6).c_str(), p[26], p[27]);
  }
  if (tag == "MSO" && size == 132) return "MSO " + Text(p + 4, 128);
  if (tag == "MSS" && size == 116) return "MSS " + Text(p + 4, 24) + " (" + Text(p + 28, 24) + ") " + Text(p + 52, 64);
  if (tag == "LAP" && size == 92) {
    return Format("LAP %s %s %s %s index=%d id=%d", Text(p + 28, 24).c_str(), Text(p + 52, 32).c_str(),
                  Time(p + 84).c_str(), Text(p + 4, 24).c_str(), p[88], p[89]);
  }
  if (tag.compare(0, 2, "SP") == 0 && size == 12) return Format("%s %s index=%d id=%d", tag.c_str(), Time(p + 4).c_str(), p[8], p[9]);
  if (tag == "RES" && size == 108) {
    // The place is stored from zero: 0 of 3 shows as "1/3".
    return Format("RES %d/%d %s laps=%d total=%s best=%s", p[104] + 1, p[105], Text(p + 28, 32).c_str(), U16(p + 88),
                  Time(p + 96).c_str(), Time(p + 100).c_str());
  }
  if (tag == "NPL" && size == 100) return Format("NPL %s %s index=%d id=%d of %d", Text(p + 28, 32).c_str(), Text(p + 60, 32).c_str(), p[96], p[95], p[97]);
  if (tag == "PLL" && size == 60) return Format("PLL %s id=%d, %d left", Text(p + 28, 24).c_str(), p[52], p[57]);
  if (tag == "NCN" && size == 60) {
    return Format("NCN %s (%s) connection=%d of %d admin=%d", Text(p + 4, 24).c_str(), Text(p + 28, 24).c_str(), p[56],
                  p[57], p[52]);
  }
  if (tag == "CNL" && size == 56) {
    return Format("CNL %s (%s) connection=%d, %d left", Text(p + 4, 24).c_str(), Text(p + 28, 24).c_str(), p[52], p[53]);
  }
  if (tag == "REO" && size == 64) {
    std::string line = Format("REO %d players, ids by grid place:", p[61]);
    // At most 24 ids are read whatever the count says; the last is at byte 51, inside the 64.
    for (int k = 0; k < 24 && k < p[61]; ++k) line += Format(" %d", p[5 + 2 * k]);
    return line;
  }
  if (tag == "ISM" && size == 40) {
    if (!p[4] && !p[8]) return "ISM no multiplayer game";
    return Format("ISM %s %s", p[4] ? "hosting" : "joined", Text(p + 8, 32).c_str());
  }
  if (tag == "RST" && size == 20) return Format("RST laps=%d qual=%d players=%d track=%s", p[4], p[5], p[6], Text(p + 8, 6).c_str());
  if (tag == "NLP" && size == 124) {
    std::string line = Format("NLP nodes=%d finish=%d players=%d:", U16(p + 4), U16(p + 6), p[8]);
    // The limit of 28 entries of four bytes from offset 12 ends exactly at the packet's 124 bytes.
    // The second number is shown one lower than stored, so a stored 0 appears as -1.
    for (int i = 0; i < p[8] && i < 28; ++i) line += Format(" %d/%d", U16(p + 12 + 4 * i), p[14 + 4 * i] - 1);
    return line;
  }
  if (tag == "MCI" && size == 204) {
    std::string line = Format("MCI from %d:", p[9]);
    // One packet holds up to eight records, starting with player p[9] of p[8]: with 18 players and
    // a start of 16, two records are read.
    for (int k = 0; k < 8 && p[9] + k < p[8]; ++k) {
      const uint8_t* r = p + 12 + 24 * k;
      // Speed comes in units of 1/327.68 m/s: 16384 is 50 m/s, shown as 180.0 km/h.
      line += Format(" [id %d node %d %.1f km/h]", r[3], U16(r), U16(r + 16) / 327.68 * 3.6);
    }
    return line;
  }
  if (size == 8) return Format("%s %d", tag.c_str(), static_cast<int32_t>(U32(p + 4)));
  // Unknown tags end here, and so do known ones whose size fits no layout above.
  return Format("%s (%d bytes)", tag.c_str(), size);
}

KarvoWatch::~KarvoWatch() {
  if (socket_ != NO_SOCKET) {
    // Must go out before the socket is closed.
    Request("ISC", 0);
    CloseSocket(socket_);
  }
}

// Call it once per watcher, since socket_ is simply overwritten. The options are checked before
// the socket is opened, so a refused option leaves nothing to release.
bool KarvoWatch::Start(const WatchOptions& o, std::string& error) {
  if (!ParseIPv4(o.address.c_str(), address_)) {
    error = "not a dotted address: " + o.address;
    return false;
  }
  // Checked before the narrowing to 16 bits, which would turn 65536 into 0. The default port 0 is
  // refused as well.
  if (o.port < 1 || o.port > 65535) {
    error = "the link's port is 1 .. 65535";
    return false;
  }
  port_ = static_cast<uint16_t>(o.port);
  // Port 0 lets the system choose a free port; it is read back below because Register has to tell
  // it to the link.
  SocketAddress any{0, 0};
  SocketError e = SOCK_OK;
  int step = 0;
  socket_ = OpenUdpSocket(any, e, step);
  if (socket_ == NO_SOCKET) {
    error = "could not open a UDP socket";
    return false;
  }
  SelectSocketEvents(socket_, NET_READ);
  localPort_ = SocketLocalPort(socket_);
  options_ = o;
  Register();
  return true;
}

void KarvoWatch::Register() {
  // Restarts the wait that Poll measures. Poll subtracts unsigned values, so the clock's wrap to
  // zero does no harm.
  registeredMs_ = timeGetTime();
  // ISI: the reply port (this socket's, where the motion stream comes too),
  // the wishes, the interval and the admin password.
  uint8_t isi[24] = {'I', 'S', 'I', 0};
  Put16(isi + 4, localPort_);
  isi[6] = static_cast<uint8_t>(1 | 2 | 0x10 | (options_.carInfo ? 0x20 : 0));
  // One byte in the packet, so the interval's range is 0 to 255 seconds.
  isi[7] = static_cast<uint8_t>(options_.intervalSeconds);
  // Copies at most 15 of the field's 16 bytes; the last one stays zero from the initialisation and
  // ends the text.
  strncpy(reinterpret_cast<char*>(isi + 8), options_.password.c_str(), 15);
  SendBytes(isi, sizeof isi);
  Request("VER", 0);
  Request("SST", 0);
  if (options_.drumelDelay > 0) Request("SSP", options_.drumelDelay);
}

// A failed send is not reported. For a registration, Poll makes up for it by sending another while
// no answer has come.
void KarvoWatch::SendBytes(const uint8_t* data, int size) {
  SocketError e = SOCK_OK;
  SendToSocket(socket_, data, static_cast<size_t>(size), SocketAddress{address_, port_}, e);
}

// The tag must have three characters; the fourth byte stays zero, the same form IsTag accepts.
void KarvoWatch::Request(const char* tag, int32_t value) {
  uint8_t p[8] = {};
  memcpy(p, tag, 3);
  Put32(p + 4, static_cast<uint32_t>(value));
  SendBytes(p, sizeof p);
}

std::vector<std::string> KarvoWatch::Poll() {
  std::vector<std::string> lines;
  for (;;) {
    uint8_t buffer[512];
    SocketAddress from;
    SocketError e = SOCK_OK;
    const long n = ReceiveFromSocket(socket_, buffer, sizeof buffer, from, e);
    // A negative result ends the loop, whether nothing is waiting or the receive failed. An empty
    // datagram gives 0 and is still told as a line.
    if (n < 0) break;
    // Only a datagram from the link's own address and port stops the repeated registrations;
    // others are still told as lines.
    if (from.address == address_ && from.port == port_) answered_ = true;
    bool reliable = false;
    uint16_t sequence = 0;
    lines.push_back(DescribePacket(buffer, static_cast<int>(n), reliable, sequence));
    if (reliable) Request("ACK", sequence);
    // The link's keep-alive ("ACK" 0) asks for a sign of life: a client
    // silent for two minutes is dropped, and a quiet race sends it nothing
    // reliable to answer.
    if (n == 8 && memcmp(buffer, "ACK", 4) == 0 && U32(buffer + 4) == 0) Request("ACK", 0);
  }
  // A program that has bound its port but not yet read it keeps every
  // registration sent meanwhile, and answers each: the waits grow (1, 2,
  // 4, 8 s) so that few pile up.
  if (!answered_ && timeGetTime() - registeredMs_ >= registerWaitMs_) {
    // Doubled before registering, so the wait after the second registration is already 2 s; it
    // stays at 8 s from the fourth on.
    registerWaitMs_ = registerWaitMs_ < 8000 ? registerWaitMs_ * 2 : 8000;
    Register();
  }
  return lines;
}

}  // namespace qov::watch
