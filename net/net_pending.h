// What the host's accept loop and handshake, the master server link and
// the host console (not built yet) will hang into the connection layer.
#pragma once

namespace qov {

// The host's accept loop: run first in each frame's connection service.
// Null until the handshake exists (the test connection sets its own).
extern void (*AcceptConnectionsHook)();
// Every connection's frames are read into the frame stream.
void ReceiveGameConnections();

}  // namespace qov
