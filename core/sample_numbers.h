// The 25 sound samples by number: the number is the sample's index in the
// sample table and in data\misc\wave.inf, and the file data\snd\<name>.raw.
// Samples 0 to 10 and 18 to 24 are car sounds; 11 to 17 are effects.
#pragma once

namespace qov {

enum SoundSampleNumber {
  SAMPLE_SKID_ROAD_HEAVY_MAJOR = 0,
  SAMPLE_SKID_ROAD_HEAVY_MINOR = 1,
  SAMPLE_SKID_ROAD_HEAVY_PRE = 2,
  SAMPLE_SKID_ROAD_LIGHT = 3,
  SAMPLE_SKID_GRASS = 4,
  SAMPLE_SKID_DIRT = 5,
  SAMPLE_SKID_SAND = 6,
  SAMPLE_ROAD = 7,
  SAMPLE_SCRAPE_HARD = 8,
  SAMPLE_SCRAPE_SOFT = 9,
  SAMPLE_WIND = 10,
  SAMPLE_BUTTON_CLICK = 11,
  SAMPLE_MESSAGE = 12,      // chat lines
  SAMPLE_SYS_MESSAGE = 13,  // system lines
  SAMPLE_INVALID_KEY = 14,  // refusals
  SAMPLE_ERROR = 15,
  SAMPLE_WIN_RACE = 16,
  SAMPLE_FINISH_RACE = 17,
  SAMPLE_HORN_1 = 18,  // to SAMPLE_HORN_1 + 4
  SAMPLE_DUMP_VALVE = 23,
  SAMPLE_WIND_EXTERNAL = 24,
  SOUND_SAMPLE_COUNT = 25
};

// The file names, by sample number ("SkidRoadHeavyMajor" ...).
extern const char* const SoundSampleNames[SOUND_SAMPLE_COUNT];

}  // namespace qov
