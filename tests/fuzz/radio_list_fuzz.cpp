// seeds: data/ogg/radio.rad
// The radio list: a list that loads keeps within the tables, and the radio
// can pick from it on any station setting without reading outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/data_file.h"
#include "sound/music.h"
#include "sound/radio.h"
#include "sound/sound_services.h"
#include "tests/fuzz/sound_fuzz_output.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SoundOutput();  // the radio picks only while the output plays
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, "KWRDIO", nullptr, &version, RADIO_LIST_VERSION)) return 0;
  RadioList list;
  if (!ReadRadioList(file, version, list)) return 0;
  if (list.stationCount < 0 || list.stationCount > RADIO_MAX_STATIONS) abort();
  if (list.trackCount < 0 || list.trackCount > RADIO_MAX_TRACKS) abort();
  for (int i = 0; i < list.trackCount; ++i) {
    if (strlen(list.tracks[i].name) > RADIO_TRACK_NAME_SIZE) abort();
  }
  Radio = list;
  // The station setting comes from the file's last bytes: any number,
  // negative ones too.
  int32_t station = 0;
  if (size >= 4) memcpy(&station, data + size - 4, 4);
  MusicSetup = 1;
  MusicChannel = station;
  RecentTrackCount = 0;
  CurrentRadioTrack = -1;
  RadioNextTrack();
  CloseMusicFile();
  return 0;
}
