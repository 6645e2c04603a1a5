// Skins of other players that this computer lacks are fetched over HTTP
// from the skin service, one at a time by one worker thread, and saved as
// data\skins_x\<car code>_<skin>.jpg. The worker touches the queue under
// the queue lock, the finished list and the message under the message
// lock, and writes the file under the skin file lock that the texture
// loading holds while it reads a skin (graphics/skin_names.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/skin_names.h"
#include "platform/net_socket.h"

namespace qov {

constexpr int SKIN_QUEUE_MAX = 48;
constexpr int SKIN_MAX_BYTES = 1048576;
constexpr int SKIN_HEADER_LINE_MAX = 128;
// The worker gives up on a service silent this long (real time: the game
// clock stops while the game is paused).
constexpr uint32_t SKIN_SILENCE_MS = 16000;

struct SkinRequest {
  char carCode[4] = {};                      // three characters, or "HEL"
  char skinName[SKIN_NAME_LENGTH + 1] = {};
};

// Where the skin service is (settings of the program).
struct SkinServiceSettings {
  char address[ADDRESS_TEXT_SIZE] = "";
  uint16_t port = 80;
  char hostName[64] = "skins.invalid";
  char userAgent[32] = "QOV";
};
extern SkinServiceSettings SkinService;
// From the "Skin Server " and "Skin Host " settings, at start-up.
void ReadSkinServiceSetting();

enum SkinResult {
  SKIN_RUNNING = 0,
  SKIN_OK = 1,
  SKIN_NO_SOCKET = 2,
  SKIN_NO_CONNECT = 3,
  SKIN_EVENTS = 4,
  SKIN_REQUEST_FAILED = 5,
  SKIN_INVALID_SOCKET = 6,
  SKIN_SOCKET_ERROR = 7,
  SKIN_CLOSED = 8,
  SKIN_RECEIVE_BODY = 9,
  SKIN_RECEIVE_HEADER = 10,
  SKIN_NOT_FOUND = 11,
  SKIN_TRANSFER_ERROR = 12,
  SKIN_PROTOCOL = 13,
  SKIN_NO_SIZE = 14,
  SKIN_TOO_BIG = 15,
  SKIN_TOO_MUCH = 16,
  SKIN_CONNECTION_FAILED = 17,
  SKIN_TIME_OUT = 18,
  SKIN_NOT_SAVED = 19,
  SKIN_HEADER_TOO_LONG = 20,
};
const char* SkinResultText(int result);

// A car code of three letters or digits.
bool IsSkinCarCodeAllowed(const char* code);
// The name upper-cased in code page 1252, characters of 128 and above, the
// blank, "#", "%" and "&" as "%XX".
void EscapeSkinName(const char* name, char* out, size_t outSize);
// The request text; 0 when the car code or the skin name is refused, so
// that nothing else than the two names reaches the request line.
int BuildSkinRequestText(const SkinRequest& request, int size, char* out, size_t outSize);

// Reads the service's response as it comes: the status line and the
// headers (lines ended by a zero byte, LF, CR, or CR LF / LF CR), then a
// body of exactly the announced length.
class SkinResponseReader {
 public:
  // Takes the next bytes; the result (SKIN_RUNNING while more is wanted,
  // SKIN_OK with the whole body).
  int Feed(const uint8_t* data, size_t length);
  int Result() const { return result_; }
  bool InBody() const { return inBody_; }
  const std::vector<uint8_t>& Body() const { return body_; }
  long ContentLength() const { return contentLength_; }

 private:
  int EndLine();
  char line_[SKIN_HEADER_LINE_MAX + 1] = {};
  int lineLength_ = 0;
  int lineNumber_ = 0;
  char skipNext_ = 0;  // the second byte of a CR LF or LF CR pair
  bool inBody_ = false;
  long contentLength_ = 0;
  std::vector<uint8_t> body_;
  int result_ = SKIN_RUNNING;
};

// Initialises the locks (start-up); the queue and the worker.
void InitialiseSkinDownloadLocks();
// 0 without queuing when downloads are off, refused or the queue is full.
int QueueSkinDownload(const char* carCode, const char* skinName, int onlineOnly);
void StartSkinDownloads();
bool SkinWorkerBusy();
// The request being fetched (queue entry 0); false when none is queued.
bool CurrentSkinDownload(SkinRequest& out);
int SkinQueueCount();
// The worker's last messages, taken by the main thread ("" for none).
bool TakeSkinMessage(char* out, size_t outSize);
bool TakeSkinNotFound(SkinRequest& out);
int TakeFinishedSkins(SkinRequest* out, int max);
// The network frame's share: starts the next download, shows the
// worker's message, and hands finished skins to the cars that wear them.
void ServiceSkinDownloads();
// Waits for the worker and empties the queue (shut-down, tests).
void StopSkinDownloads();
// Saves a downloaded picture under the skin file lock; false when the
// file cannot be written.
bool SaveSkinFile(const SkinRequest& request, const std::vector<uint8_t>& body);

}  // namespace qov
