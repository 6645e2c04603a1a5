// The intro replay of the entry screen: a race of AI drivers on the first
// track of the track table, recorded by the game session itself as a
// single-player replay and kept as data\misc\intro.spr of the sample data.
#pragma once
#include <string>

namespace qov::intro {

// Race seconds recorded: a little more than the entry screen plays.
constexpr int INTRO_SECONDS = 40;

// Runs the race in DIR (whose data folder holds the sample data) and
// writes DIR/data/misc/intro.spr. False with a reason in `error`.
bool WriteIntroReplay(const std::string& dir, std::string& error);

}  // namespace qov::intro
