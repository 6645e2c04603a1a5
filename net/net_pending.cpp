// NOT YET: the host's accept loop and joiner handshake, the master's
// result reports and the dedicated host console. No connection is accepted
// but by the test connection (net/test_connection_pending.cpp); the
// console shows nothing and keys typed for it are dropped; no race result
// row goes to the master server.
#include "net/net_pending.h"

#include <cstdio>

#include "core/config.h"
#include "net/net_services.h"
#include "net/frame_stream.h"

namespace qov {

void (*AcceptConnectionsHook)() = nullptr;

void InitHostConsole() {}
void PaintHostConsole() {}
void RefreshHostConsole() {}
void HostConsoleKey(int) {}
void ReportResultToMaster(const uint8_t*, int) {}

void SayHostingIsNotBuilt() {
  printf("QOV host \"%s\": hosts nothing yet: the host's handshake is not built, so no port is opened and no one "
         "can join (the network test mode aside)\n",
         GameName);
  fflush(stdout);
}

}  // namespace qov
