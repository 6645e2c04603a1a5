// The game's answers to the outside-program link: its state, its race
// events and every request that changes or reads the game.
#pragma once
#include <cstdint>

#include "karvo/karvo.h"

namespace qov {

struct GfxAdapter;

// The display mode a screen mode request names: the last usable mode of
// the adapter's list with those bits per pixel, width and height and a
// refresh rate not above the one asked for; -1 when none is.
int FindScreenMode(const GfxAdapter& adapter, int bits, int refresh, int width, int height);

// The state flags of the STA and CPP packets.
uint16_t KarvoStateFlags();
void BuildKarvoState(uint8_t state[KARVO_STA_SIZE]);
// Installs the answers behind karvo/karvo_links.h.
void InstallKarvoAnswers();

}  // namespace qov
