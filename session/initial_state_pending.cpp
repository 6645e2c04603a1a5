// NOT YET: the initial game state of the joiner handshake. The state
// produced is the game state packet alone; of a recorded state only its
// players and their car data are taken (through the race's checks).
#include "session/initial_state_pending.h"

#include "net/game_packets.h"
#include "net/net_services.h"
#include "session/player_info.h"
#include "session/race.h"

namespace qov {

namespace {
constinit InitialStateProducer producer = ProduceGameStateOnly;
}  // namespace

void UseInitialStateProducer(InitialStateProducer p) { producer = p; }

void ProduceInitialState(InitialStateSink sink) { producer(sink); }

void ProduceGameStateOnly(InitialStateSink sink) {
  const uint8_t gameState[4] = {MPT_GAME_STATE, 0, 0, 0};
  sink(gameState, 4);
}

void AddInitialStatePacket(const uint8_t* packet, int length) {
  Race* race = CurrentRace;
  if (!race || !packet || length <= 0) return;
  const size_t size = static_cast<size_t>(length);
  PlayerInfo info;
  if (packet[0] == MPT_PLAYER && ReadPlayerInfoPacket(packet, size, info)) {
    race->UpdatePlayerInfo(info, HostConnectionId());
  } else if (packet[0] == MPT_CAR) {
    race->ReceiveCarDataPacket(packet, size, HostConnectionId());
  }
}

void ApplyInitialGameState(const uint8_t*, int) {}

}  // namespace qov
