/*
 * Passes a changed host setting on to the guests, the master server and the status file, and works
 * out whether the upload can carry the chosen car counts. The functions that announce a change
 * take no value: they read the setting's variable, so it must be set before the call.
 * ComputeHostUpload works on its arguments alone and sends nothing.
 */
#include "net/host_settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/car_tables.h"
#include "core/config.h"
#include "core/start_options.h"
#include "core/little_endian.h"
#include "net/game_packets.h"
#include "net/master_link.h"
#include "net/net_services.h"

namespace qov {

namespace {

constexpr uint32_t ALL_CAR_MODELS = (1u << CAR_MODEL_COUNT) - 1;
constexpr int BYTES_PER_CAR_PACKET = 96;
constexpr int CUSTOM_UPLOAD_MIN = 16, CUSTOM_UPLOAD_MAX = 2048;
// The presets' upload in kbit/s: 33.6, 128 and 256.
constexpr double PRESET_KBITS[CONNECTION_CUSTOM] = {33.6, 128, 256};

void SendSettingPacket(uint8_t type, uint32_t value) {
  if (!MultiplayerGameOn) return;
  uint8_t packet[8] = {type};
  PutU32(packet + 4, value);
  QueueGamePacket(packet, sizeof packet);
}

void TellMasterAndStatusFile() {
  if (CanReportToMaster()) SendHostInfo();
  if (MultiplayerGameOn) WriteHostStatusFile();
}

}  // namespace

void HostCarsChanged() {
  // Bits of MpRules outside the car models do not count as an allowed car, and they are kept.
  if ((static_cast<uint32_t>(MpRules) & ALL_CAR_MODELS) == 0) MpRules |= 1;
  SendSettingPacket(MPT_ALLOWED_CARS, static_cast<uint32_t>(MpRules));
  TellMasterAndStatusFile();
}

void HostFlagsChanged() {
  SendSettingPacket(MPT_HOST_FLAGS, static_cast<uint32_t>(MpFlags));
  TellMasterAndStatusFile();
}

void HostPacketsPerSecondChanged() {
  if (!MultiplayerGameOn) return;
  // The limit of 1 to 6 applies to the packet; PacksPerSec itself keeps its value.
  const int pps = PacksPerSec < 1 ? 1 : PacksPerSec > 6 ? 6 : PacksPerSec;
  const uint8_t packet[4] = {MPT_PPS, static_cast<uint8_t>(pps), 0, 0};
  QueueGamePacket(packet, sizeof packet);
}

int ConnectionType() {
  // A stored 5 is type 2; a stored 9 would be type 6 and falls back to 0.
  const int type = ModemTypeSetting - MODEM_TYPE_FIRST;
  return type >= 0 && type < CONNECTION_TYPES ? type : 0;
}

void SetConnectionType(int type) {
  if (type >= 0 && type < CONNECTION_TYPES) ModemTypeSetting = type + MODEM_TYPE_FIRST;
}

// With MaxGuests 5, 10 cars in race, 2 per guest and 2 on the host there are 4 guests, 2 own cars
// and 8 guest cars: 2 * 4 + 8 * 3 = 32 cars to send. At 6 packets per second a car takes 576
// bytes, so 18432 are required, which exceeds the 128 kbit/s preset (16384) and fits the 256 one
// (32768).
HostUpload ComputeHostUpload(int connectionType, const char* customKbits, int packetsPerSecond, int maxGuests,
                             int carsInRace, int carsPerGuest, int hostCars) {
  HostUpload u;
  if (connectionType >= 0 && connectionType < CONNECTION_CUSTOM) {
    u.available = std::round(PRESET_KBITS[connectionType] * 128.0);
  } else {
    // Digits only: anything else counts as no upload at all.
    long n = 0;
    // Stopping once past 2048 keeps a long row of digits from overflowing: 99999 ends at 9999 and
    // is TOO_HIGH. A null or empty text leaves 0 and is TOO_LOW.
    for (const char* c = customKbits; c && *c && n <= CUSTOM_UPLOAD_MAX; ++c) {
      if (*c < '0' || *c > '9') {
        n = 0;
        break;
      }
      n = n * 10 + (*c - '0');
    }
    if (n < CUSTOM_UPLOAD_MIN) {
      u.check = HostUpload::TOO_LOW;
      return u;
    }
    if (n > CUSTOM_UPLOAD_MAX) {
      u.check = HostUpload::TOO_HIGH;
      return u;
    }
    u.available = static_cast<double>(n) * 128.0;
  }
  u.perCar = static_cast<double>(packetsPerSecond) * BYTES_PER_CAR_PACKET;
  const int guests = maxGuests - 1;
  const int own = carsInRace < hostCars ? carsInRace : hostCars;
  const int all = hostCars + guests * carsPerGuest;
  const int guestCars = (carsInRace < all ? carsInRace : all) - own;
  // The host's own cars go to every guest; a guest's cars to every guest
  // but their owner.
  u.cars = own * guests + guestCars * (guests - 1);
  if (u.cars < 0) u.cars = 0;
  u.required = u.cars * u.perCar;
  u.check = u.available < u.required ? HostUpload::EXCEEDED : HostUpload::FITS;
  return u;
}

}  // namespace qov
