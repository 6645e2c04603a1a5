// What the outside-program link asks of the rooms above it: the network's
// use count, the message lines, the game's state and the game's side of
// every request. The program installs the answers at start-up
// (screens/karvo_answers.cpp); tests install their own. An answer left
// null is as if the game had nothing to say.
#pragma once
#include <cstdint>

#include "karvo/karvo.h"

namespace qov {

// Colours of the link's lines: the pastel red of errors, grey, light grey.
enum KarvoLineColour { KARVO_LINE_ERROR = 0, KARVO_LINE_GREY = 1, KARVO_LINE_INFO = 2 };

struct KarvoAnswers {
  int (*acquireWinsock)(int slot) = nullptr;
  void (*releaseWinsock)(int slot) = nullptr;
  void (*showLine)(const char* text, int colour) = nullptr;
  // The 28 bytes of the state packet (the tag included) as the game stands.
  void (*buildState)(uint8_t state[KARVO_STA_SIZE]) = nullptr;
  // The periodic position packets (NLP, or MCI with `carInfo`).
  void (*sendPositions)(int carInfo) = nullptr;
  // A request of the game's own (an 8-byte request the link does not
  // answer itself, MOD, CPP, MST or MTC), its size checked and its text
  // fields ending within them; `authenticated` as Karvo::IsAuthenticated.
  // 0 for an 8-byte tag the game does not know.
  int (*request)(const uint8_t* packet, int size) = nullptr;
  // The race's step counter, 0 without a race.
  int32_t (*raceTime)() = nullptr;
  // The facts of a race player, and the result packet of a result row.
  void (*describePlayer)(const RacePlayer& player, KarvoPlayerFacts& facts) = nullptr;
  void (*buildResult)(const RaceResult& row, const RacePlayer* player, uint8_t packet[KARVO_RES_SIZE]) = nullptr;
};

extern KarvoAnswers KarvoAbove;

}  // namespace qov
