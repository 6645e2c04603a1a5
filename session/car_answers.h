// The session's answers to what the car asks of the race
// (car/car_race_links.h), installed at start-up.
#pragma once

namespace qov {

void InstallCarRaceAnswers();

}  // namespace qov
