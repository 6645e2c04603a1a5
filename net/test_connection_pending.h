// NOT YET (the joiner handshake): the least connection that lets a host
// and its guests run the frame stream, for the program's network test
// mode. The host waits on its game port for a given number of guests on
// this machine; each guest says its name and its UDP port; once all are
// there the host tells every guest the users of the session and starts
// the frame clock for everyone at frame 0. Banned addresses and names are
// refused. No password, version, track or initial state is exchanged.
#pragma once

namespace qov {

// Host: the network started on GameIp and GamePort, waiting for `guests`.
bool StartTestHost(int guests);
// Guest: connects to the host at `address` (dotted) and `port`.
bool StartTestGuest(const char* address, const char* port, const char* name);
// Runs the exchange a step: 1 once the session has started, -1 when it
// failed (the reason was shown), 0 while it waits.
int PollTestConnection();

}  // namespace qov
