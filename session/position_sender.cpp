// The position packets of the cars driven here, a few times a second each.
// A car whose driver does more sends more often: its car step wears its
// interval down, and a change of gear, indicators, look or switches sends
// the next packet as soon as the game's rate allows.
#include <algorithm>
#include <cstring>

#include "car/car.h"
#include "car/car_packets.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "net/position_packets.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/session_net.h"

namespace qov {

namespace {

// No packets in the first second of a race: every car is still on its
// grid place.
constexpr uint32_t FIRST_PACKET_STEP = 100;
// After a packet the car waits 128 steps unless its driver acts.
constexpr int32_t RESTING_INTERVAL = 0x8000;

}  // namespace

int32_t PositionPacketWait(int32_t intervalValue, int packetsPerSecond) {
  const int pps = std::clamp(packetsPerSecond, 1, 6);
  return std::max(intervalValue / 256, 100 / pps);
}

void SendLocalPositionPackets(Race& race) {
  if (MultiplayerReplayPlaying || SessionState != SESSION_RACE || !IsVoteSettled() ||
      race.stepCounter < FIRST_PACKET_STEP) {
    return;
  }
  uint8_t datagram[POSITION_BYTES * MAX_POSITIONS_PER_DATAGRAM];
  int count = 0;
  const int32_t step = static_cast<int32_t>(race.stepCounter);
  for (int i = 0; i < race.playerCount && count < MAX_POSITIONS_PER_DATAGRAM; ++i) {
    RacePlayer& p = race.players[i];
    Car* car = p.car.get();
    if (p.info.connection != OwnConnectionId || !car || car->drivenElsewhere) continue;
    uint8_t state[3];
    car->PositionStateBytes(state);
    if (memcmp(state, car->lastPacket + 8, 3) != 0) car->activityCountdown = 0;
    if (car->lastPacketStep + PositionPacketWait(car->activityCountdown, PositionPacketsPerSecond) > step) continue;
    uint8_t* packet = datagram + count * POSITION_BYTES;
    car->WritePositionPacket(packet, static_cast<uint16_t>(StepDue), p.info.playerId);
    car->lastPacketStep = step;
    memcpy(car->lastPacket, packet, POSITION_BYTES);
    car->activityCountdown = RESTING_INTERVAL;
    car->activityRate = 0;
    if (IsMprRecording()) StashPosPacket(race.stepCounter, OwnConnectionId, packet);
    ++count;
  }
  if (count > 0) SendPositionPackets(datagram, count);
}

}  // namespace qov
