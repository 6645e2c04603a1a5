// The session's answers to what the track world asks of the race
// (world/world_links.h), installed at start-up.
#pragma once

namespace qov {

void InstallWorldRaceAnswers();

}  // namespace qov
