// What the game session asks of the screens above it, which install their
// answers at start-up (core/program/program_links.cpp); without them the
// session runs alone: no race view or race menu opens, and the chat
// commands that need the entry or race setup screen find neither free.
#pragma once
#include "core/fixed.h"

namespace qov {

struct Screen;

struct SessionScreenLinks {
  // The race view over a session, its free camera at `position` (16.16)
  // turned to `heading` (16-bit angle); null when none opens.
  Screen* (*openRaceView)(Screen* owner, const FixedVector& position, int heading) = nullptr;
};
extern SessionScreenLinks ScreensAbove;

}  // namespace qov
