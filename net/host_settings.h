// The host's settings that the host setup, the in-game host options and
// the host commands change alike, and what each change tells the guests,
// the master server and the status file; and the upload the chosen counts
// need.
#pragma once

namespace qov {

// The allowed cars ("MP Rules ") changed: at least the first car model
// stays allowed; the guests get the mask (game packet 53), the master the
// host's information when the link is open, and the status file is
// rewritten while multiplayer runs.
void HostCarsChanged();
// The host option flags ("MP Flags ") changed: game packet 54, the master
// and the status file as above.
void HostFlagsChanged();
// The packets per second changed: while multiplayer runs the game takes
// the new value (game packet 42).
void HostPacketsPerSecondChanged();

// The connection types of the host setup and their upload in kbit/s; the
// last uses the "Upload Bandwidth " setting.
constexpr int CONNECTION_TYPES = 4;
constexpr int CONNECTION_CUSTOM = 3;
// "Modem Type " holds the connection type plus this.
constexpr int MODEM_TYPE_FIRST = 3;
int ConnectionType();
void SetConnectionType(int type);

// The upload a host needs for its counts, in bytes per second.
struct HostUpload {
  enum Check { FITS, EXCEEDED, TOO_LOW, TOO_HIGH } check = FITS;
  double available = 0;  // bytes per second
  double perCar = 0;     // bytes per second
  int cars = 0;          // cars whose packets go out to each guest in all
  double required = 0;   // bytes per second
};
// From the settings' values: the connection type with the custom upload
// text in kbit/s, packets per second, `MaxGuests` (connections with the
// host), cars in race, per guest and on the host (0 on a dedicated host).
HostUpload ComputeHostUpload(int connectionType, const char* customKbits, int packetsPerSecond, int maxGuests,
                             int carsInRace, int carsPerGuest, int hostCars);

}  // namespace qov
