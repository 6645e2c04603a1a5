// The host status files: host<port>.txt of a host and guest.txt of a guest,
// lines of a key, an equals sign and a value, by which outside tools see
// what a running copy of the program is doing.
#include <cctype>
#include <cstdio>
#include <string>

#include "core/car_tables.h"
#include "core/config.h"
#include "core/start_options.h"
#include "core/version.h"
#include "platform/files.h"

namespace qov {

void (*HostStatusProvider)(HostStatus* status) = nullptr;

namespace {

constexpr const char* GUEST_STATUS_PATH = "guest.txt";

// The port text becomes part of a file name: only a port number may.
bool StatusFilePath(const HostStatus& status, std::string* path) {
  if (!status.isHost) {
    *path = GUEST_STATUS_PATH;
    return true;
  }
  std::string port = GamePort;
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  }
  *path = "host" + port + ".txt";
  return true;
}

// One "key=value" line; names that came from other players lose their
// control characters, so that no name can add lines of its own.
void Line(std::string* text, const char* key, const std::string& value) {
  *text += key;
  *text += '=';
  for (char c : value) {
    if (static_cast<unsigned char>(c) >= 32) *text += c;
  }
  *text += '\n';
}

void Line(std::string* text, const char* key, int value) { Line(text, key, std::to_string(value)); }

std::string StatusText(const HostStatus& s) {
  std::string text;
  Line(&text, "qov", VERSION_TEXT);
  const char* state = s.raceRunning ? "ingame" : "online";
  if (!s.isHost) {
    Line(&text, "status", state);
    Line(&text, "joined", s.joinedGame);
    return text;
  }
  if (!s.multiplayerOn) {
    Line(&text, "status", "offline");
    return text;
  }
  static const char* const masterWords[] = {"no", "yes", "hidden"};
  std::string cars;
  for (int car = 0; car < CAR_MODEL_COUNT; car++) cars += (MpRules >> car) & 1 ? '1' : '0';
  Line(&text, "status", state);
  Line(&text, "guests", static_cast<int>(s.connectionUsers.size()) - 1);
  Line(&text, "maxguests", MaxGuests - 1);
  Line(&text, "host", GameName);
  Line(&text, "pass", GamePass);
  Line(&text, "usemaster", masterWords[ConnToMaster >= 0 && ConnToMaster <= 2 ? ConnToMaster : 0]);
  Line(&text, "trackcfg", s.track);
  Line(&text, "cars", cars);
  Line(&text, "qual", s.qualifyingMinutes);
  // Race length codes above 190 are hours, 101..190 count laps in tens.
  if (s.raceLength > 190) {
    Line(&text, "hours", s.raceLength - 190);
  } else {
    Line(&text, "laps", s.raceLength <= 100 ? s.raceLength : s.raceLength * 10 - 900);
  }
  for (const std::string& user : s.connectionUsers) Line(&text, "conn", user);
  return text;
}

HostStatus ProvidedStatus() {
  HostStatus status;
  HostStatusProvider(&status);
  return status;
}

}  // namespace

void WriteHostStatusFileFor(const HostStatus& status) {
  std::string path;
  if (status.replayPlaying || !StatusFilePath(status, &path)) return;
  std::string text = StatusText(status);
  // Written whole beside the old file and then put in its place, so that a
  // tool never reads half a file. The host's file holds the game password.
  std::string temp = path + ".new";
  FILE* file = status.isHost ? CreateOwnerOnlyFile(temp.c_str()) : OpenFile(temp.c_str(), "wb");
  if (!file) return;
  bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  if (fclose(file) != 0) written = false;
  if (!written || !ReplaceFile(temp.c_str(), path.c_str())) RemoveFile(temp.c_str());
}

void RemoveHostStatusFileFor(const HostStatus& status) {
  std::string path;
  if (status.replayPlaying || !StatusFilePath(status, &path)) return;
  RemoveFile(path.c_str());
}

void WriteHostStatusFile() {
  if (HostStatusProvider) WriteHostStatusFileFor(ProvidedStatus());
}

void RemoveHostStatusFile() {
  if (HostStatusProvider) RemoveHostStatusFileFor(ProvidedStatus());
}

}  // namespace qov
