// The game's answers to the outside-program link: its state, its race
// events and every request that changes or reads the game.
#pragma once
#include <cstdint>

#include "karvo/karvo.h"

namespace qov {

// The state flags of the STA and CPP packets.
uint16_t KarvoStateFlags();
void BuildKarvoState(uint8_t state[KARVO_STA_SIZE]);
// Installs the answers behind karvo/karvo_links.h.
void InstallKarvoAnswers();

}  // namespace qov
