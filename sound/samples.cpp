/*
 * Fills the sample table from one raw file per name, then lays the flags and repeat counts of the
 * settings file over it. The table index ties the parts together: it picks the name in
 * SoundSampleNames and the entry in the settings file. A sample whose file cannot be loaded stays
 * empty but still takes its settings, and LoadSounds goes on to the next.
 */
#include "sound/samples.h"

#include <cstdio>
#include <new>

#include "core/data_file.h"
#include "platform/files.h"

namespace qov {

const char* const SoundSampleNames[SOUND_SAMPLE_COUNT] = {
    "SkidRoadHeavyMajor", "SkidRoadHeavyMinor", "SkidRoadHeavyPre", "SkidRoadLight", "SkidGrass",
    "SkidDirt",           "SkidSand",           "Road",             "ScrapeHard",    "ScrapeSoft",
    "Wind",               "ButtonClick",        "Message",          "SysMessage",    "InvalidKey",
    "Error",              "WinRace",            "FinishRace",       "Horn1",         "Horn2",
    "Horn3",              "Horn4",              "Horn5",            "DumpValve",     "WindExternal",
};

SoundSample SoundSamples[SOUND_SAMPLE_COUNT];

namespace {

void FreeSample(SoundSample& sample) {
  delete[] sample.data;
  sample.data = nullptr;
  sample.length = 0;
}

// Whole file size in bytes, -1 when it cannot be measured.
long FileLength(FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return -1;
  long size = ftell(f);
  if (fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

}  // namespace

int LoadSample(SoundSample& sample, const char* path) {
  // Freed before the open, so a failed reload leaves the sample empty rather than with its old
  // sound.
  FreeSample(sample);
  FILE* f = OpenFile(path, "rb");
  if (!f) return 0;
  long bytes = FileLength(f);
  // The length is counted in an int32 of values.
  if (bytes <= 0 || bytes % 2 != 0 || bytes / 2 > INT32_MAX) {
    fclose(f);
    return 0;
  }
  size_t count = static_cast<size_t>(bytes / 2);
  uint8_t* raw = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
  int16_t* values = raw ? new (std::nothrow) int16_t[count] : nullptr;
  size_t got = values ? fread(raw, 1, static_cast<size_t>(bytes), f) : 0;
  fclose(f);
  // A failed allocation also ends here: got is then 0, while bytes is at least 2. Deleting a null
  // pointer does nothing.
  if (got != static_cast<size_t>(bytes)) {
    delete[] raw;
    delete[] values;
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    // Low byte first whatever the machine's own order: the bytes FE FF become 0xFFFE, which is -2.
    values[i] = static_cast<int16_t>(static_cast<uint16_t>(raw[2 * i] | raw[2 * i + 1] << 8));
  }
  delete[] raw;
  sample.data = values;
  sample.length = static_cast<int32_t>(count);
  return 1;
}

bool ReadSoundSettings(DataFile& file, SoundSample table[SOUND_SAMPLE_COUNT]) {
  int32_t count = file.ReadInt();
  // A negative count is treated as no entries at all.
  int entries = count < 0 ? 0 : (count > SOUND_SAMPLE_COUNT ? SOUND_SAMPLE_COUNT : count);
  // Collected aside because a short file shows up only in the Overrun check after the loop, when
  // writing straight to the table would already have changed it.
  uint16_t flags[SOUND_SAMPLE_COUNT] = {};
  int16_t repeats[SOUND_SAMPLE_COUNT];
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) repeats[i] = 1;
  for (int i = 0; i < entries; ++i) {
    flags[i] = static_cast<uint16_t>(file.ReadShort());
    repeats[i] = static_cast<int16_t>(file.ReadShort());
  }
  if (file.Overrun()) return false;
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
    table[i].flags = flags[i];
    table[i].repeatCount = repeats[i];
  }
  return true;
}

int LoadSoundSettings(const char* path) {
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, "KWWINF", nullptr, &version, SOUND_SETTINGS_VERSION)) return 0;
  return ReadSoundSettings(file, SoundSamples) ? 1 : 0;
}

int LoadSounds() {
  for (int i = 0; i < SOUND_SAMPLE_COUNT; ++i) {
    char path[64];
    snprintf(path, sizeof path, "data\\snd\\%s.raw", SoundSampleNames[i]);
    LoadSample(SoundSamples[i], path);
  }
  LoadSoundSettings("data\\misc\\wave.inf");
  return 1;
}

void FreeSounds() {
  for (SoundSample& sample : SoundSamples) FreeSample(sample);
}

}  // namespace qov
