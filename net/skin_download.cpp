/*
 * Downloads car skin pictures over HTTP, one at a time, on a worker thread, and saves them as JPG
 * files. QueueSkinDownload adds a request; ServiceSkinDownloads, to be called repeatedly, starts a
 * worker for the head of the queue and hands out what earlier workers left. The worker connects,
 * sends the request, feeds the bytes to a SkinResponseReader, saves the body, and only then takes
 * its request off the queue. Results cross back to the caller's thread in slots under messageLock,
 * while the busy flag tells when the next worker may start.
 */
#include "net/skin_download.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/config.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/join_client.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/message_lines.h"

namespace qov {

SkinServiceSettings SkinService;

void ReadSkinServiceSetting() {
  // Starts from the defaults, so an empty or refused setting also undoes an earlier one.
  SkinService = SkinServiceSettings();
  uint16_t port = 0;
  if (SkinServerText[0] && !ParseServerAddress(SkinServerText, SkinService.address, port)) {
    ShowMessage("Skin service : the address must be a.b.c.d or a.b.c.d:port", &NamedColours[COLOUR_PASTEL_RED], -1);
  }
  // A port of 0 means that the text named none, and the default stays.
  if (port) SkinService.port = port;
  // The name goes into the request's Host line: no blank, CR or LF.
  bool plain = SkinHostName[0] != 0;
  // Only characters 33 to 126 pass. One bad character drops the whole name, and the default host
  // name stays.
  for (const char* c = SkinHostName; *c; ++c) plain &= *c > ' ' && *c < 127;
  if (plain) snprintf(SkinService.hostName, sizeof SkinService.hostName, "%s", SkinHostName);
}

namespace {

// Guards queue and queueCount.
std::mutex queueLock;
// Guards finished, message, notFound and their count and flag. No function here holds this lock
// and queueLock together, so their order cannot deadlock.
std::mutex messageLock;
SkinRequest queue[SKIN_QUEUE_MAX];
int queueCount = 0;
SkinRequest finished[SKIN_QUEUE_MAX];
int finishedCount = 0;
// One slot only: a newer failure replaces one that has not been taken yet.
char message[65] = {};
SkinRequest notFound;
bool notFoundSet = false;

// 1 from just before a worker is created until its very last step.
std::atomic<int> busy{0};
std::thread worker;

constexpr uint32_t START_PAUSE_MS = 1000;
constexpr uint32_t POLL_MS = 10;
constexpr int RECEIVE_CHUNK = 512;

// Case is ignored because the request upper-cases the skin name, so two spellings would fetch the
// same picture.
bool SamePair(const SkinRequest& r, const char* code, const char* name) {
  return strcasecmp(r.carCode, code) == 0 && strcasecmp(r.skinName, name) == 0;
}

void Fill(SkinRequest& r, const char* code, const char* name) {
  r = SkinRequest();
  snprintf(r.carCode, sizeof r.carCode, "%s", code);
  snprintf(r.skinName, sizeof r.skinName, "%s", name);
}

// Upper case in code page 1252.
unsigned char Upper1252(unsigned char c) {
  // Letters 224 to 254 lie 32 above their capitals: 233 becomes 201. 247 is left out because it is
  // the division sign, not a letter.
  if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 246) || (c >= 248 && c <= 254)) return c - 32;
  // These three letters lie only 16 above their capitals, and 255 has its capital at 159.
  if (c == 154 || c == 156 || c == 158) return c - 16;
  if (c == 255) return 159;
  return c;
}

bool StartsWithNoCase(const char* text, const char* prefix) { return strncasecmp(text, prefix, strlen(prefix)) == 0; }

// Returns SKIN_RUNNING once the whole request is sent, otherwise the error. The socket may be open
// even after an error; closing it is the caller's task.
int ConnectService(const SkinRequest& request, int size, int& socket) {
  SocketAddress peer;
  peer.port = SkinService.port;
  if (!ParseIPv4(SkinService.address, peer.address)) return SKIN_NO_CONNECT;
  SocketError error;
  int step = 0;
  socket = ConnectTcp(peer, ConnectTimeoutMs, nullptr, error, step);
  // The step reached tells a socket that could not be opened from a connection that failed.
  if (socket == NO_SOCKET) return step == 0 ? SKIN_NO_SOCKET : SKIN_NO_CONNECT;
  Sleep(POLL_MS);
  if (!SelectSocketEvents(socket, NET_READ | NET_CLOSE)) return SKIN_EVENTS;
  char text[512];
  const int n = BuildSkinRequestText(request, size, text, sizeof text);
  if (n <= 0) return SKIN_REQUEST_FAILED;
  Sleep(POLL_MS);
  long sent = 0;
  while (sent < n) {
    const long k = SendSocket(socket, text + sent, static_cast<size_t>(n - sent), error);
    // A full send buffer is no failure: the loop waits a millisecond and sends the rest. Any other
    // result of 0 or less ends the attempt.
    if (k <= 0 && !(k < 0 && error == SOCK_WOULDBLOCK)) return SKIN_REQUEST_FAILED;
    if (k > 0) sent += k;
    if (k <= 0) Sleep(1);
  }
  return SKIN_RUNNING;
}

// One poll of the socket: the result, SKIN_RUNNING to go on.
int ReceiveSkinData(int socket, SkinResponseReader& reader, uint32_t& lastReceive) {
  if (socket == NO_SOCKET) return SKIN_INVALID_SOCKET;
  const uint32_t events = EnumSocketEvents(socket);
  if (events & (NET_READ | NET_CLOSE)) {
    uint8_t data[RECEIVE_CHUNK];
    // Reads until the socket has nothing more, since the last bytes can arrive together with the
    // close event.
    for (;;) {
      SocketError error;
      const long n = ReceiveSocket(socket, data, sizeof data, error);
      if (n < 0 && error == SOCK_WOULDBLOCK) break;
      if (n == 0) break;  // closed: every byte before it was read
      if (n < 0) return reader.InBody() ? SKIN_RECEIVE_BODY : SKIN_RECEIVE_HEADER;
      // The time-out measures silence, not the whole transfer, so a slow download goes on while
      // bytes keep coming.
      lastReceive = timeGetTime();
      const int result = reader.Feed(data, static_cast<size_t>(n));
      if (result != SKIN_RUNNING) return result;
    }
  }
  // Reached only when the bytes read did not complete the picture; a finished one has already
  // returned its result above.
  if (events & NET_CLOSE) return SKIN_CLOSED;
  return SKIN_RUNNING;
}

// Runs on the worker thread with its own copy of the request, so changes to the queue do not touch
// it.
void SkinThreadProc(SkinRequest request, int size) {
  Sleep(START_PAUSE_MS);
  int socket = NO_SOCKET;
  int result = ConnectService(request, size, socket);
  SkinResponseReader reader;
  if (result == SKIN_RUNNING) {
    uint32_t lastReceive = timeGetTime();
    while (result == SKIN_RUNNING) {
      Sleep(POLL_MS);
      result = ReceiveSkinData(socket, reader, lastReceive);
      // The unsigned difference stays right when the millisecond clock wraps: 0x10 - 0xFFFFFFF0 is
      // 32.
      if (result == SKIN_RUNNING && timeGetTime() - lastReceive > SKIN_SILENCE_MS) result = SKIN_TIME_OUT;
    }
    if (result == SKIN_OK && !SaveSkinFile(request, reader.Body())) result = SKIN_NOT_SAVED;
  }
  if (socket != NO_SOCKET) CloseSocket(socket);
  {
    std::lock_guard<std::mutex> lock(queueLock);
    // The request kept its place at the head during the transfer, so that the same skin could not
    // be queued twice. The count is tested because the queue may have been emptied meanwhile.
    if (queueCount > 0) {
      for (int i = 1; i < queueCount; ++i) queue[i - 1] = queue[i];
      --queueCount;
    }
  }
  if (result == SKIN_OK) {
    // The file is saved either way; only during a multiplayer game is its arrival passed on.
    if (MultiplayerGameOn) {
      std::lock_guard<std::mutex> lock(messageLock);
      bool present = false;
      for (int i = 0; i < finishedCount; ++i) present = present || SamePair(finished[i], request.carCode, request.skinName);
      if (!present && finishedCount < SKIN_QUEUE_MAX) finished[finishedCount++] = request;
    }
  } else {
    std::lock_guard<std::mutex> lock(messageLock);
    if (result == SKIN_NOT_FOUND) {
      notFound = request;
      notFoundSet = true;
    }
    snprintf(message, sizeof message, "%s - %s_%s", SkinResultText(result), request.carCode, request.skinName);
  }
  // Must come last: once it is 0 the other side may join this thread and start the next, so every
  // result has to be stored by then.
  busy = 0;
}

// Assigning to a std::thread that is still joinable ends the program, so the ended worker is
// joined before a new one is made. With busy at 0 the join hardly waits.
void JoinEndedWorker() {
  if (worker.joinable() && !busy.load()) worker.join();
}

}  // namespace

const char* SkinResultText(int result) {
  switch (result) {
    case SKIN_OK: return "";
    case SKIN_NO_SOCKET: return "SKIN : Could not open socket";
    case SKIN_NO_CONNECT: return "SKIN : Could not connect";
    case SKIN_EVENTS: return "SKIN : Event select failed";
    case SKIN_REQUEST_FAILED: return "SKIN : Failed to request skin";
    case SKIN_INVALID_SOCKET: return "SKIN : Invalid socket";
    case SKIN_SOCKET_ERROR: return "SKIN : Socket error";
    case SKIN_CLOSED: return "SKIN : Socket closed";
    case SKIN_RECEIVE_BODY: return "SKIN : Receive error 1";
    case SKIN_RECEIVE_HEADER: return "SKIN : Receive error 2";
    case SKIN_NOT_FOUND: return "SKIN : Not found";
    case SKIN_TRANSFER_ERROR: return "SKIN : Unknown file transfer error";
    case SKIN_PROTOCOL: return "SKIN : Unknown protocol";
    case SKIN_NO_SIZE: return "SKIN : No file size info";
    case SKIN_TOO_BIG: return "SKIN : Skin file is too big";
    case SKIN_TOO_MUCH: return "SKIN : Too much data";
    case SKIN_CONNECTION_FAILED: return "SKIN : Connection failed";
    case SKIN_TIME_OUT: return "SKIN : Time out";
    case SKIN_NOT_SAVED: return "SKIN : Could not save file";
    case SKIN_HEADER_TOO_LONG: return "SKIN : Header is too long";
    default: return "SKIN : Unknown error";
  }
}

// Exactly three ASCII letters or digits. The code becomes part of a URL and of a file path, so
// separators and dots must not get in.
bool IsSkinCarCodeAllowed(const char* code) {
  if (!code || strlen(code) != 3) return false;
  for (int i = 0; i < 3; ++i) {
    const char c = code[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Upper-cases the name and writes special characters as % and two hex digits: "abc 1" becomes
// "ABC%201".
void EscapeSkinName(const char* name, char* out, size_t outSize) {
  static const char HEX[] = "0123456789ABCDEF";
  size_t at = 0;
  if (outSize == 0) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    const unsigned char c = Upper1252(*p);
    if (c >= 128 || c == ' ' || c == '#' || c == '%' || c == '&') {
      // An escape needs three characters and the ending zero; one that does not fit is left out
      // whole, never cut.
      if (at + 3 >= outSize) break;
      out[at++] = '%';
      out[at++] = HEX[c >> 4];
      out[at++] = HEX[c & 15];
    } else {
      if (at + 1 >= outSize) break;
      out[at++] = static_cast<char>(c);
    }
  }
  out[at] = 0;
}

int BuildSkinRequestText(const SkinRequest& request, int size, char* out, size_t outSize) {
  if (!IsSkinCarCodeAllowed(request.carCode) || !IsSkinNameAllowed(request.skinName)) return 0;
  // The worst case, every character escaped to three.
  char escaped[3 * SKIN_NAME_LENGTH + 1];
  EscapeSkinName(request.skinName, escaped, sizeof escaped);
  const int n = snprintf(out, outSize,
                         "GET /%s/%d/%s_%s.JPG HTTP/1.1\r\nHost: %s\r\nUser-Agent: %s\r\nAccept: image/jpeg\r\n"
                         "Connection: Keep-Alive\r\n\r\n",
                         request.carCode, size, request.carCode, escaped, SkinService.hostName, SkinService.userAgent);
  // snprintf returns the length the text would have needed, so a cut request is seen here and
  // gives 0.
  return n > 0 && static_cast<size_t>(n) < outSize ? n : 0;
}

// Judges one complete header line. SKIN_RUNNING means go on; any other value ends the download.
int SkinResponseReader::EndLine() {
  // lineLength_ can have reached SKIN_HEADER_LINE_MAX, so line_ must have one byte more than that
  // for this zero.
  line_[lineLength_] = 0;
  const int number = lineNumber_++;
  lineLength_ = 0;
  if (number == 0) {
    // In "HTTP/1.1 200 OK" the dot is at index 6, the blank at 8 and the status code starts at 9.
    if (!StartsWithNoCase(line_, "http/") || strlen(line_) < 9 || line_[6] != '.' || line_[8] != ' ') {
      return SKIN_PROTOCOL;
    }
    if (strncmp(line_ + 9, "404 ", 4) == 0) return SKIN_NOT_FOUND;
    if (strncmp(line_ + 9, "200 ", 4) != 0) return SKIN_TRANSFER_ERROR;
    return SKIN_RUNNING;
  }
  // An empty line ends the header. The size must be known and within the limit by now, because the
  // body's end is found by counting.
  if (line_[0] == 0) {
    if (contentLength_ <= 0) return SKIN_NO_SIZE;
    if (contentLength_ > SKIN_MAX_BYTES) return SKIN_TOO_BIG;
    inBody_ = true;
    body_.reserve(static_cast<size_t>(contentLength_));
    return SKIN_RUNNING;
  }
  if (StartsWithNoCase(line_, "content-length: ")) {
    // A number too large for a long is as large as the limit allows and
    // more.
    const long n = strtol(line_ + 16, nullptr, 10);
    contentLength_ = n;
  }
  return SKIN_RUNNING;
}

// Chunks may be cut anywhere, even between CR and LF, so the whole state is kept in members. Once
// a result other than SKIN_RUNNING is reached, later calls return it unchanged.
int SkinResponseReader::Feed(const uint8_t* data, size_t length) {
  size_t at = 0;
  while (result_ == SKIN_RUNNING && at < length) {
    if (inBody_) {
      // The pair of the line end before the body may come with it.
      if (skipNext_) {
        const char skip = skipNext_;
        skipNext_ = 0;
        if (static_cast<char>(data[at]) == skip && ++at == length) break;
      }
      const size_t room = static_cast<size_t>(contentLength_) - body_.size();
      const size_t take = length - at;
      // More bytes than announced fail the download instead of being cut off.
      if (take > room) {
        result_ = SKIN_TOO_MUCH;
        break;
      }
      body_.insert(body_.end(), data + at, data + length);
      at = length;
      break;
    }
    const char c = static_cast<char>(data[at++]);
    if (skipNext_) {
      const char skip = skipNext_;
      skipNext_ = 0;
      if (c == skip) continue;
    }
    if (c == 0 || c == '\n' || c == '\r') {
      // The other half of a CR LF pair is skipped, so "\r\n" ends one line and "\r\n\r\n" gives
      // one empty line. With "\n\n" the second one is not the awaited CR and ends the empty line
      // itself.
      if (c == '\n') skipNext_ = '\r';
      if (c == '\r') skipNext_ = '\n';
      result_ = EndLine();
      continue;
    }
    if (lineLength_ >= SKIN_HEADER_LINE_MAX) {
      result_ = SKIN_HEADER_TOO_LONG;
      break;
    }
    line_[lineLength_++] = c;
  }
  // The count decides the end, not the close of the connection, which the request asks to keep
  // alive.
  if (result_ == SKIN_RUNNING && inBody_ && static_cast<long>(body_.size()) == contentLength_) result_ = SKIN_OK;
  return result_;
}

void InitialiseSkinDownloadLocks() {
  // The locks are ready from the start; the queue starts empty.
  std::lock_guard<std::mutex> lock(queueLock);
  queueCount = 0;
}

// Returns 1 when the skin is queued, also if it already was or is being downloaded, and 0 when
// refused.
int QueueSkinDownload(const char* carCode, const char* skinName, int onlineOnly) {
  // A game off the master has no skin service to ask.
  if (onlineOnly && OnlineMode == 0) return 0;
  if (!AutoGetSkins || (MasterHostOptions & 1) || RunMode != RUN_GAME || !IsWinsockInUse()) return 0;
  if (!IsSkinCarCodeAllowed(carCode) || !IsSkinNameAllowed(skinName)) return 0;
  std::lock_guard<std::mutex> lock(queueLock);
  for (int i = 0; i < queueCount; ++i) {
    if (SamePair(queue[i], carCode, skinName)) return 1;
  }
  if (queueCount >= SKIN_QUEUE_MAX) return 0;
  Fill(queue[queueCount++], carCode, skinName);
  return 1;
}

void StartSkinDownloads() {
  if (busy.load()) return;
  JoinEndedWorker();
  SkinRequest first;
  {
    std::lock_guard<std::mutex> lock(queueLock);
    if (queueCount == 0) return;
    // Without the network the waiting requests are dropped, not kept for later.
    if (!IsWinsockInUse()) {
      queueCount = 0;
      return;
    }
    // Only copied: the worker removes the head when it ends.
    first = queue[0];
  }
  const int size = strcmp(first.carCode, "HEL") == 0 ? 256 : 512;
  // Set before the thread exists. Set afterwards, it could overwrite the 0 of a worker that had
  // already ended, and no download would start again.
  busy = 1;
  try {
    worker = std::thread(SkinThreadProc, first, size);
  } catch (...) {
    // The request is still at the head of the queue, so the next call tries it again.
    busy = 0;
    std::lock_guard<std::mutex> lock(messageLock);
    snprintf(message, sizeof message, "SKIN : Could not create thread");
  }
}

bool SkinWorkerBusy() { return busy.load() != 0; }

bool CurrentSkinDownload(SkinRequest& out) {
  std::lock_guard<std::mutex> lock(queueLock);
  if (queueCount == 0) return false;
  out = queue[0];
  return true;
}

int SkinQueueCount() {
  std::lock_guard<std::mutex> lock(queueLock);
  return queueCount;
}

bool TakeSkinMessage(char* out, size_t outSize) {
  std::lock_guard<std::mutex> lock(messageLock);
  if (!message[0]) return false;
  snprintf(out, outSize, "%s", message);
  message[0] = 0;
  return true;
}

bool TakeSkinNotFound(SkinRequest& out) {
  std::lock_guard<std::mutex> lock(messageLock);
  if (!notFoundSet) return false;
  out = notFound;
  notFoundSet = false;
  return true;
}

// Takes the oldest first and moves the rest forward: of 5 with max 3, the last two go to places 0
// and 1.
int TakeFinishedSkins(SkinRequest* out, int max) {
  std::lock_guard<std::mutex> lock(messageLock);
  const int n = finishedCount < max ? finishedCount : max;
  for (int i = 0; i < n; ++i) out[i] = finished[i];
  for (int i = n; i < finishedCount; ++i) finished[i - n] = finished[i];
  finishedCount -= n;
  return n;
}

void ServiceSkinDownloads() {
  StartSkinDownloads();
  char text[80];
  if (TakeSkinMessage(text, sizeof text)) ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
  SkinRequest done[SKIN_QUEUE_MAX];
  const int n = TakeFinishedSkins(done, SKIN_QUEUE_MAX);
  for (int i = 0; i < n; ++i) {
    // Called from the local copy with no lock held, so the handler may take its time or queue
    // another skin.
    if (NetLinks.skinArrived) NetLinks.skinArrived(done[i].carCode, done[i].skinName);
  }
}

void StopSkinDownloads() {
  // Waits for a running transfer to end by itself. queueLock is taken only afterwards, because the
  // worker needs it to finish.
  if (worker.joinable()) worker.join();
  busy = 0;
  std::lock_guard<std::mutex> lock(queueLock);
  queueCount = 0;
}

bool SaveSkinFile(const SkinRequest& request, const std::vector<uint8_t>& body) {
  // Checked again here because both strings form the file path.
  if (!IsSkinCarCodeAllowed(request.carCode) || !IsSkinNameAllowed(request.skinName)) return false;
  char path[64];
  snprintf(path, sizeof path, "data\\skins_x\\%s_%s.jpg", request.carCode, request.skinName);
  // Held until the file is closed, so that other holders of this lock never meet a half-written
  // picture.
  std::lock_guard<std::mutex> lock(SkinFileLock);
  MakeDirectories("data\\skins_x");
  FILE* f = OpenFile(path, "wb");
  if (!f) return false;
  const bool written = fwrite(body.data(), 1, body.size(), f) == body.size();
  // fclose stands first so that it runs even after a short write; its own failure counts too,
  // since buffered bytes may be written only then.
  return fclose(f) == 0 && written;
}

}  // namespace qov
