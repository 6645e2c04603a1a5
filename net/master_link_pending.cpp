// NOT YET: the master's statistics. No race result row or lap time is
// reported to the master server.
#include <cstdint>

#include "net/net_services.h"

namespace qov {

void ReportResultToMaster(const uint8_t*, int) {}

}  // namespace qov
