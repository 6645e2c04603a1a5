#include "controls/head_tracking.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "core/debug_log.h"
#include "platform/files.h"
#include "platform/shared_library.h"

namespace qov {

int TrackIrState = TRACKIR_NOT_TRIED;
const char HEAD_TRACKING_SETTINGS[] = "head_tracking.txt";
const char HEAD_TRACKING_LIBRARY[] = "NPClient.so";

namespace {

// The settings file is a few short lines; more than this is not one.
constexpr size_t SETTINGS_FILE_MAX = 4096;
const char PATH_KEY[] = "Path ";

using WindowCall = int (*)(void* window);
using PlainCall = int (*)();
using NumberCall = int (*)(uint16_t value);
using VersionCall = int (*)(uint16_t* version);
using DataCall = int (*)(HeadTrackingData* data);

struct Client {
  void* library = nullptr;
  WindowCall registerWindow = nullptr;
  PlainCall unregisterWindow = nullptr;
  NumberCall registerProfile = nullptr;
  VersionCall queryVersion = nullptr;
  NumberCall requestData = nullptr;
  DataCall getData = nullptr;
  PlainCall startCursor = nullptr;
  PlainCall stopCursor = nullptr;
  PlainCall reCenter = nullptr;
  PlainCall startData = nullptr;
  PlainCall stopData = nullptr;
};
Client client;

template <typename F>
bool Resolve(F* function, const char* name) {
  *function = reinterpret_cast<F>(FindSharedFunction(client.library, name));
  return *function != nullptr;
}

bool ResolveAll() {
  // Every one must exist, also those the program never calls: a client
  // lacking one is not the client it was written for.
  bool all = true;
  all &= Resolve(&client.registerWindow, "NP_RegisterWindowHandle");
  all &= Resolve(&client.unregisterWindow, "NP_UnregisterWindowHandle");
  all &= Resolve(&client.registerProfile, "NP_RegisterProgramProfileID");
  all &= Resolve(&client.queryVersion, "NP_QueryVersion");
  all &= Resolve(&client.requestData, "NP_RequestData");
  all &= Resolve(&client.getData, "NP_GetData");
  all &= Resolve(&client.startCursor, "NP_StartCursor");
  all &= Resolve(&client.stopCursor, "NP_StopCursor");
  all &= Resolve(&client.reCenter, "NP_ReCenter");
  all &= Resolve(&client.startData, "NP_StartDataTransmission");
  all &= Resolve(&client.stopData, "NP_StopDataTransmission");
  return all;
}

void FreeClient() {
  CloseSharedLibrary(client.library);
  client = Client();
}

// The folder of the "Path " line, or "" when there is none. A value longer
// than HEAD_TRACKING_PATH_MAX bytes is refused whole (it is no folder the
// library could be found in) rather than cut.
std::string ConfiguredFolder() {
  FILE* f = OpenFile(HEAD_TRACKING_SETTINGS, "rb");
  if (!f) return "";
  std::string text(SETTINGS_FILE_MAX, '\0');
  size_t n = fread(&text[0], 1, text.size(), f);
  fclose(f);
  text.resize(n);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, strlen(PATH_KEY), PATH_KEY) != 0) continue;
    std::string value = line.substr(strlen(PATH_KEY));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (value.size() > static_cast<size_t>(HEAD_TRACKING_PATH_MAX) || value.find('\0') != std::string::npos) return "";
    return value;
  }
  return "";
}

// The library's path in `out` (the folder, a separator when it has none
// at its end, the file name); false when the folder is not a full path.
bool LibraryPath(const std::string& folder, char* out, size_t size) {
  if (folder.empty()) return false;
  if (folder[0] != '/') {
    WriteDebugLog("TrackIR : the Path in head_tracking.txt must be a full folder path");
    return false;
  }
  const char* separator = folder.back() == '/' ? "" : "/";
  int n = snprintf(out, size, "%s%s%s", folder.c_str(), separator, HEAD_TRACKING_LIBRARY);
  return n > 0 && static_cast<size_t>(n) < size;
}

}  // namespace

int LoadTrackIRClient() {
  char path[HEAD_TRACKING_PATH_MAX + 1 + sizeof HEAD_TRACKING_LIBRARY];
  if (!LibraryPath(ConfiguredFolder(), path, sizeof path)) return 1;
  FreeClient();
  client.library = OpenSharedLibrary(path);
  if (!client.library) return 1;
  if (ResolveAll()) {
    uint16_t version = 0;
    if (client.registerWindow(MainWindowHandle) == 0) {
      if (client.queryVersion(&version) == 0 && client.requestData(HEAD_TRACKING_DATA_FLAGS) == 0 &&
          client.registerProfile(HEAD_TRACKING_PROFILE_ID) == 0) {
        return 0;
      }
      client.unregisterWindow();
    }
  }
  FreeClient();
  return 2;
}

void CloseTrackIR() {
  if (!client.library) return;
  client.unregisterWindow();
  FreeClient();
  TrackIrState = TRACKIR_NOT_TRIED;
}

int TrackIrRegisterWindow(void* window) { return client.registerWindow ? client.registerWindow(window) : 1; }
int TrackIrUnregisterWindow() { return client.unregisterWindow ? client.unregisterWindow() : 1; }
int TrackIrRegisterProfile(uint16_t id) { return client.registerProfile ? client.registerProfile(id) : 1; }
int TrackIrQueryVersion(uint16_t* version) { return client.queryVersion ? client.queryVersion(version) : 1; }
int TrackIrRequestData(uint16_t flags) { return client.requestData ? client.requestData(flags) : 1; }
int TrackIrGetData(HeadTrackingData* data) { return client.getData ? client.getData(data) : 1; }
int TrackIrStartData() { return client.startData ? client.startData() : 1; }
int TrackIrStopData() { return client.stopData ? client.stopData() : 1; }

}  // namespace qov
