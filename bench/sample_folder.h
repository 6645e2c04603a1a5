// The benchmarks' working folder: the content builder's sample data in a
// temporary folder of its own, made once per run and removed at its end,
// with the tables start-up builds before anything loads or steps.
#pragma once

namespace qov {
class TrackWorld;
}

namespace qov::bench {

// Enters the folder (making it and the tables at the first call).
void EnterSampleFolder();
// Loads the sample track DQ1 (configuration 1) whole into `world` from that
// folder, with its graphics on the current device when `wantGraphics`;
// false when it does not load to its end.
bool LoadSampleTrack(TrackWorld& world, int wantGraphics);
// The sample track DQ1 loaded whole from that folder, once; it is made the
// current world at every call.
TrackWorld& SampleTrackWorld();

}  // namespace qov::bench
