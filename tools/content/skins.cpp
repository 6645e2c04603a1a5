#include "tools/content/skins.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/car_tables.h"
#include "tools/content/sample_cars.h"

namespace qov::content {

bool WriteJpegFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, int quality) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return false;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(info.next_scanline) * width * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return fclose(f) == 0;
}

namespace {

struct Rgb {
  int r, g, b;
};

// A plain livery: the body colour shaded from top to bottom, with a white
// racing stripe and a darker band along the sills, so that each default car
// is told apart by its colour.
std::vector<uint8_t> Livery(int size, Rgb body, int stripeOffset) {
  std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float shade = 1.0f - 0.35f * static_cast<float>(y) / static_cast<float>(size);
      Rgb c{static_cast<int>(body.r * shade), static_cast<int>(body.g * shade), static_cast<int>(body.b * shade)};
      int stripe = (x + stripeOffset) % size;
      if (stripe > size * 7 / 16 && stripe < size * 9 / 16) c = {235, 235, 235};
      if (y > size * 13 / 16) c = {c.r / 3, c.g / 3, c.b / 3};
      uint8_t* p = &rgb[(static_cast<size_t>(y) * size + x) * 3];
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
    }
  }
  return rgb;
}

}  // namespace

bool WriteDefaultSkins(const std::string& dataDir, std::string& error) {
  static const Rgb colours[CAR_MODEL_COUNT] = {
      {200, 30, 30},  {30, 80, 200},  {240, 200, 40}, {30, 150, 60},  {120, 120, 130}, {230, 110, 20},
      {90, 30, 140},  {20, 160, 170}, {180, 40, 110}, {70, 70, 70},   {210, 210, 200}, {160, 20, 20},
      {20, 40, 120},  {200, 150, 20}, {40, 110, 40},  {110, 60, 30},  {60, 140, 220},  {150, 150, 40},
  };
  std::string folder = dataDir + "/skins/";
  std::string helmet = folder + HELMET_CODE + "_DEFAULT.jpg";
  if (!WriteJpegFile(helmet, 128, 128, Livery(128, {240, 240, 240}, 64), 85)) {
    error = "cannot write " + helmet;
    return false;
  }
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    std::string path = folder + CarCodes[i] + "_DEFAULT.jpg";
    if (!WriteJpegFile(path, 256, 256, Livery(256, colours[i], i * 9), 85)) {
      error = "cannot write " + path;
      return false;
    }
    // A car drawn in one of its colour sets wears the skin of that set's
    // name: its body paint, brightened as the picture is lit, with the
    // stripe moved so the sets differ at a glance.
    const std::vector<CarColours> sets = SampleCarColours(i);
    for (size_t k = 0; k < sets.size(); ++k) {
      const CarColours& set = sets[k];
      const std::string name(set.name, strnlen(set.name, sizeof set.name));
      const Colour paint = set.colours[0];
      auto bright = [](uint8_t c) { return std::min(255, c * 3 / 2); };
      const Rgb body{bright(paint.red), bright(paint.green), bright(paint.blue)};
      path = folder + CarCodes[i] + "_" + name + ".jpg";
      if (!WriteJpegFile(path, 256, 256, Livery(256, body, i * 9 + 40 * static_cast<int>(k + 1)), 85)) {
        error = "cannot write " + path;
        return false;
      }
    }
  }
  return true;
}

}  // namespace qov::content
