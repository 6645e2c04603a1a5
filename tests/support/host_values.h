// The session a handshake test's host reports: a session running on the
// sample track DQ1, configuration 1, its world loaded.
#pragma once
#include <cstdio>

#include "net/net_links.h"

namespace qov::testing {

inline void SampleTrackHostValues(SessionValues& v) {
  v.sessionState = 1;
  v.worldExists = 1;
  v.configuration = 1;
  snprintf(v.track, sizeof v.track, "DQ1");
}

}  // namespace qov::testing
