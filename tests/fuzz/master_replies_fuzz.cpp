// seeds: none
// The master server's replies to a host: a stream of frames read as the
// registration thread reads them, then as the registered host reads them.
// Whatever comes, the registration ends in one of its states with a
// refusal text that ends inside its field, the version list holds what
// the packet's non-zero words say, and no user but a guest is marked.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/frame_clock.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {
void Registration(int connection, int length, const uint8_t* payload) {
  HandleHostRegisterReply(connection, length, payload);
}
void Registered(int connection, int length, const uint8_t* payload) {
  const bool versions = length == 36 && memcmp(payload, "HAV", 4) == 0;
  HandleMasterPacket(connection, length, payload);
  if (versions) {
    int nonZero = 0;
    for (int i = 0; i < 16; ++i) nonZero += (payload[4 + 2 * i] | payload[5 + 2 * i]) != 0;
    QOV_FUZZ_CHECK(MasterAdmittedVersionCount == nonZero);
  }
  QOV_FUZZ_CHECK(MasterAdmittedVersionCount >= 0 && MasterAdmittedVersionCount <= 16);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HostMasterAccepted = 0;
  HostMasterState = HMS_WAITING;
  memset(HostMasterRefusal, 'x', sizeof HostMasterRefusal);
  HostMasterRefusal[31] = 0;
  UserTableCount = 1;
  UserTable[0] = MultiplayerUser();
  ReceiveBuffer buffer;
  ReassembleStream(buffer, 0, data, static_cast<int>(size), Registration);
  const int state = HostMasterState.load();
  QOV_FUZZ_CHECK(state >= HMS_WAITING && state <= HMS_NO_REPLY);
  QOV_FUZZ_CHECK(memchr(HostMasterRefusal, 0, sizeof HostMasterRefusal) != nullptr);
  QOV_FUZZ_CHECK(strlen(HostMasterStateText(state)) < 64);

  ReceiveBuffer again;
  UserTableCount = 3;
  for (int i = 0; i < 3; ++i) {
    UserTable[i] = MultiplayerUser();
    UserTable[i].masterId = 0x100u + static_cast<uint32_t>(i);
  }
  ReassembleStream(again, 0, data, static_cast<int>(size), Registered);
  QOV_FUZZ_CHECK(UserTable[0].remove == 0);
  MasterHostOptions = 0;
  return 0;
}
