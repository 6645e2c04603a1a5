// The sample cars: one original design for each of the 18 car codes, on
// the body models of their families, from a light front-drive hatch to a
// single-seater. Each gets a car definition, an engine file and set-up
// files of its built-in set-ups.
#pragma once
#include <string>
#include <vector>

#include "tools/content/car_writer.h"

namespace qov::content {

// The definition of car table index i (0..17).
CarDefinitionData SampleCarDefinition(int index);
// The colour sets of car i: three of the paints RED, BLUE, SILVER and
// GREEN, each the name of a skin of that car (data\skins\<code>_<name>.jpg).
std::vector<CarColours> SampleCarColours(int index);
// The engine file of car i: its engine block with its own sound.
EngineBlock SampleEngine(int index);

// Writes data\veh\<code>.veh, data\eng\<engine>.eng and
// data\settings\<code>_<set-up>.set for every car, under `dataDir`.
bool WriteSampleCars(const std::string& dataDir, std::string& error);

}  // namespace qov::content
