// A head-tracking client library for the tests, built as NPClient.so in a
// folder of its own for each kind: one that accepts the program, one that
// refuses its profile, one that lacks NP_ReCenter. It counts the calls it
// gets and hands out the data the test sets.
#include <cstring>

#include "controls/head_tracking.h"

namespace {

struct Calls {
  int registerWindow, unregisterWindow, registerProfile, queryVersion, requestData, getData;
  int startCursor, stopCursor, reCenter, startData, stopData;
  int lastFlags, lastProfile;
};
Calls calls;
qov::HeadTrackingData data;
int failGetData = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int NP_RegisterWindowHandle(void*) { return ++calls.registerWindow, 0; }
__attribute__((visibility("default"))) int NP_UnregisterWindowHandle() { return ++calls.unregisterWindow, 0; }
__attribute__((visibility("default"))) int NP_RegisterProgramProfileID(uint16_t id) {
  calls.registerProfile++;
  calls.lastProfile = id;
#if defined(FAKE_TRACKER_REFUSING)
  return 1;
#else
  return 0;
#endif
}
__attribute__((visibility("default"))) int NP_QueryVersion(uint16_t* version) {
  calls.queryVersion++;
  *version = 0x0400;
  return 0;
}
__attribute__((visibility("default"))) int NP_RequestData(uint16_t flags) {
  calls.requestData++;
  calls.lastFlags = flags;
  return 0;
}
__attribute__((visibility("default"))) int NP_GetData(qov::HeadTrackingData* out) {
  calls.getData++;
  if (failGetData) return 1;
  *out = data;
  return 0;
}
__attribute__((visibility("default"))) int NP_StartCursor() { return ++calls.startCursor, 0; }
__attribute__((visibility("default"))) int NP_StopCursor() { return ++calls.stopCursor, 0; }
#if !defined(FAKE_TRACKER_INCOMPLETE)
__attribute__((visibility("default"))) int NP_ReCenter() { return ++calls.reCenter, 0; }
#endif
__attribute__((visibility("default"))) int NP_StartDataTransmission() { return ++calls.startData, 0; }
__attribute__((visibility("default"))) int NP_StopDataTransmission() { return ++calls.stopData, 0; }

// The tests' handles on the fake.
__attribute__((visibility("default"))) void FakeTrackerSetData(int status, int signature, float yaw, int fail) {
  data.status = static_cast<uint16_t>(status);
  data.frameSignature = static_cast<uint16_t>(signature);
  data.yaw = yaw;
  failGetData = fail;
}
__attribute__((visibility("default"))) int FakeTrackerCount(const char* call) {
  struct Entry {
    const char* name;
    int* count;
  } entries[] = {
      {"register", &calls.registerWindow}, {"unregister", &calls.unregisterWindow},
      {"profile", &calls.registerProfile}, {"version", &calls.queryVersion},
      {"request", &calls.requestData},     {"get", &calls.getData},
      {"start", &calls.startData},         {"stop", &calls.stopData},
      {"flags", &calls.lastFlags},         {"profile id", &calls.lastProfile},
      {"recenter", &calls.reCenter},       {"cursor", &calls.startCursor},
  };
  for (const Entry& e : entries) {
    if (strcmp(e.name, call) == 0) return *e.count;
  }
  return -1;
}

}  // extern "C"
