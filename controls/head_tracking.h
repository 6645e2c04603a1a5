// The head-tracking device's client library. Where it is installed is one
// line of the settings file head_tracking.txt in the program folder,
// "Path <folder>/"; the library NPClient.so in that folder is loaded from
// there alone (nothing is searched for) and each of its eleven functions is
// looked up by name. The data the client gives is read once per session
// frame for the in-car view's look angles.
#pragma once
#include <cstdint>

namespace qov {

enum TrackIrStateValue {
  TRACKIR_RUNNING = 0,
  TRACKIR_OFF = 1,        // not installed, or installed but refused: not tried again this run
  TRACKIR_NOT_TRIED = 2,  // the initial state, and after the client was closed
};
extern int TrackIrState;

// The settings file and the library's file name in the folder it names.
extern const char HEAD_TRACKING_SETTINGS[];
extern const char HEAD_TRACKING_LIBRARY[];
// The longest folder the settings file may give, in bytes.
constexpr int HEAD_TRACKING_PATH_MAX = 256;
// The number by which the device maker's software knows this program.
constexpr uint16_t HEAD_TRACKING_PROFILE_ID = 0x5156;
// NP_RequestData's flags: the rotations (roll, pitch, yaw).
constexpr uint16_t HEAD_TRACKING_DATA_FLAGS = 6;

// The record NP_GetData fills. Room is left after the three angles for the
// further values a client may write.
struct HeadTrackingData {
  uint16_t status = 0;          // non-zero: no valid data
  uint16_t frameSignature = 0;  // changes with every new reading
  uint32_t word = 0;
  float roll = 0, pitch = 0, yaw = 0;  // -16383..16383 for -180..180 degrees
  uint8_t more[64] = {};
};

// 0 running, 1 not installed (no settings line, no library), 2 installed
// but refused or lacking one of its functions (freed again).
int LoadTrackIRClient();
// Unregisters the window, frees the library; the state goes back to not
// tried.
void CloseTrackIR();

// The client's calls; each passes its arguments and returns the client's
// result (0 is success), 1 when the client is not loaded.
int TrackIrRegisterWindow(void* window);
int TrackIrUnregisterWindow();
int TrackIrRegisterProfile(uint16_t id);
int TrackIrQueryVersion(uint16_t* version);
int TrackIrRequestData(uint16_t flags);
int TrackIrGetData(HeadTrackingData* data);
int TrackIrStartData();
int TrackIrStopData();

}  // namespace qov
