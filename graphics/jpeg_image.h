// JPEG pictures (skins, backgrounds, lesson pictures) decoded with
// libjpeg-turbo into RGBA.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/texture_files.h"

namespace qov {

// The largest side decoded: far above any texture the device takes, and
// small enough that a file cannot make the decoder allocate without bound.
constexpr int JPEG_MAX_SIDE = 8192;

// False for a file that is not a JPEG, is damaged, or is too large; alpha is
// 255 everywhere.
bool DecodeJpeg(const uint8_t* bytes, size_t size, RgbaImage* out);

}  // namespace qov
