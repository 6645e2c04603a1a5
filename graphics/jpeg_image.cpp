/*
 * Decodes a JPEG held in memory into RGBA rows, top row first, with libjpeg's fatal errors turned
 * into a false result. The error hook jumps back into DecodeJpeg, which destroys the decompressor
 * and returns.
 */
#include "graphics/jpeg_image.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

namespace qov {

namespace {

// base must stay first, because OnError casts the library's pointer to it back to the whole
// struct.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
};

// The library's default handler ends the program; a damaged picture must
// only fail its load.
void OnError(j_common_ptr info) {
  ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
  longjmp(errors->escape, 1);
}

void OnMessage(j_common_ptr, int) {}

}  // namespace

bool DecodeJpeg(const uint8_t* bytes, size_t size, RgbaImage* out) {
  if (!bytes || size == 0 || size > 0xFFFFFFFFu) return false;
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  // Set before the jump target so it survives the longjmp.
  RgbaImage* volatile target = out;
  // setjmp gives 0 at first and 1 after a jump from OnError; the output may then be partly filled.
  if (setjmp(errors.escape)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > JPEG_MAX_SIDE ||
      info.image_height > JPEG_MAX_SIDE) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Set after the header, since reading it picks a default colour space, and before the start,
  // which uses it.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  RgbaImage& image = *target;
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  image.pixels.assign(size_t(image.width) * image.height * 4, 0);
  // jpeg_read_scanlines advances output_scanline; at width 100, row 2 starts at byte 800.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &image.pixels[size_t(info.output_scanline) * image.width * 4];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace qov
