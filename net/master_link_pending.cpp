// NOT YET: the master server link and its reports, and the skin
// downloader. Nothing is reported to a master server, a host whose
// "usemaster" is on refuses LAN joins as a host that lost its master link
// does, and no skin is downloaded.
#include <cstdint>

#include "net/frame_stream.h"
#include "net/net_services.h"

namespace qov {

void InitialiseSkinDownloadLocks() {}
void FreeHostList() {}
int QueueSkinDownload(const char*, const char*) { return 0; }
bool CanReportToMaster() { return false; }
void ReportResultToMaster(const uint8_t*, int) {}
void ReportRaceStart(int, int) {}
void ServiceMasterLink() {}

}  // namespace qov
