#include "tools/content/content.h"

#include <cstdio>

#include "platform/files.h"
#include "tools/content/car_thumbnails.h"
#include "tools/content/effect_pictures.h"
#include "tools/content/world_object_pictures.h"
#include "tools/content/font.h"
#include "tools/content/front_end_content.h"
#include "tools/content/human_models.h"
#include "tools/content/interface_pictures.h"
#include "tools/content/lessons.h"
#include "tools/content/logo_picture.h"
#include "tools/content/music.h"
#include "tools/content/sample_cars.h"
#include "tools/content/skins.h"
#include "tools/content/sounds.h"
#include "tools/content/track_dqarrin.h"
#include "tools/content/track_pictures.h"
#include "tools/content/vehicle_models.h"

namespace qov::content {

const char* const DATA_FOLDERS[] = {
    "abc",  "dds",     "drv",    "eng", "hmn",      "knw", "language", "layout",
    "lesson", "misc",  "move",   "mpr", "ogg",      "pic", "raf",      "settings",
    "skins", "skins_x", "smx",   "snd", "spr",      "veh", "wld",
};
const int DATA_FOLDER_COUNT = static_cast<int>(sizeof DATA_FOLDERS / sizeof DATA_FOLDERS[0]);

namespace {

// The sample data has no background pictures, so the screens stand on the
// dark background colour, where the option labels, black by default, could
// not be read: the interface colours file beside the data gives them a
// light grey. Only that key is written (the program keeps the defaults of
// the others and writes them all at exit), and a file already there is the
// user's and stays.
bool WriteSampleInterfaceColours(const std::string& dir, std::string& error) {
  const std::string path = dir + "/interface_cfg.txt";
  if (PathExists(path.c_str())) return true;
  FILE* f = fopen(path.c_str(), "w");
  bool ok = f && fputs("Text Unselected 175 185 195\n", f) >= 0;
  if (f && fclose(f) != 0) ok = false;
  if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace

bool BuildSampleData(const std::string& dir, std::string& error) {
  std::string data = dir + "/data";
  if (!MakeDirectories(data.c_str())) {
    error = "cannot create " + data;
    return false;
  }
  for (int i = 0; i < DATA_FOLDER_COUNT; ++i) {
    std::string folder = data + "/" + DATA_FOLDERS[i];
    if (!MakeDirectory(folder.c_str())) {
      error = "cannot create " + folder;
      return false;
    }
  }
  if (!WriteSampleFont(data, error)) return false;
  if (!WriteDefaultSkins(data, error)) return false;
  if (!WriteInterfacePictures(data, error)) return false;
  if (!WriteVehicleModels(data, error)) return false;
  if (!WriteCarThumbnails(data, error)) return false;
  if (!WriteHumanModels(data, error)) return false;
  if (!WriteEffectPictures(data, error)) return false;
  if (!WriteWorldObjectPictures(data, error)) return false;
  if (!WriteSampleCars(data, error)) return false;
  if (!WriteDqarrin(data, error)) return false;
  if (!WriteTrackPictures(data, error)) return false;
  if (!WriteSampleSounds(data, error)) return false;
  if (!WriteSampleMusic(data, error)) return false;
  if (!WriteSampleLessons(data, error)) return false;
  if (!WriteHelpTexts(data, error)) return false;
  if (!WriteExitPictures(data, error)) return false;
  if (!WriteLogoPicture(data, error)) return false;
  return WriteSampleInterfaceColours(dir, error);
}

}  // namespace qov::content
