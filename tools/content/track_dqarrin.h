// The sample track Dqarrin (code DQ): the circuit world DQ1 with its
// lighting file DQ.lgh, and the small autocross world DQ2 that keeps its
// paths in the world file.
#pragma once
#include <string>
#include <vector>

#include "tools/content/track_builder.h"

namespace qov {
class TrackWorld;
}

namespace qov::content {

// The circuit: configurations "Grand Prix" (a closed, reversible loop of
// about 3.7 km with a pit lane), "National" (a shorter loop) and "Sprint"
// (point to point). Filled into a world that is not current.
void BuildDqarrinCircuit(TrackWorld& world);
void BuildDqarrinAutocross(TrackWorld& world);

// The centre line of the circuit's pit lane.
std::vector<CentrePoint> DqarrinPitLane();

// Writes data/wld/DQ1.wld, DQ.lgh and DQ2.wld under `dataDir`.
bool WriteDqarrin(const std::string& dataDir, std::string& error);

}  // namespace qov::content
