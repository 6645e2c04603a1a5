// The session's answers to what the car asks of the race
// (car/car_race_links.h), installed at start-up.
#pragma once

namespace qov {

struct CarRaceAnswers;

void InstallCarRaceAnswers();
// The answers start-up installs; a test that stands in for a few of them
// keeps the others.
const CarRaceAnswers& SessionCarRaceAnswers();

}  // namespace qov
