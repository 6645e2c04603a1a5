// Linked into every fuzz target: the program's clock moves 1 ms each time it
// is read and a sleep moves it by the time slept, so that what a target does
// depends on its inputs alone, never on how fast the machine runs it (a
// world load's time budget, a message line's age). A fixed seed and count
// of inputs then give the same run every time.
#include <cstdint>

#include "platform/clock.h"

namespace {

uint32_t now = 0;

uint32_t Tick() { return ++now; }
void Pass(uint32_t ms) { now += ms; }

struct Install {
  Install() {
    qov::UseClock({Tick, Pass});
  }
} install;

}  // namespace
