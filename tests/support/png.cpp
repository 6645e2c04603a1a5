/*
 * Writes and reads a narrow form of PNG: 8-bit grey or RGB, no row filters, and zlib data in
 * stored blocks. Encode turns pixels into rows, rows into a zlib stream and that into chunks;
 * Decode goes the same way back. The image type picks the channel count, and a file of the other
 * colour type is refused. Since Decode takes no compressed blocks, a picture saved again by an
 * ordinary image program will generally not load.
 */
#include "tests/support/png.h"

#include <cstring>

#include "tests/support/temp_dir.h"

namespace qov::testing {

namespace {

// CRC-32 bit by bit, lowest bit first. The result is not yet inverted; Chunk does that.
uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // The subtraction makes a mask of all ones when the low bit is set and of zeros otherwise, so
    // the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

// Both sums are reduced at each byte and cannot overflow. The bytes 1, 2 give a = 4 and b = 6, so
// 0x00060004.
uint32_t Adler(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, uint32_t(data.size()));
  // Taken after the length is written: the CRC covers the type and the data but not the length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Grey (colour type 0) or RGB (colour type 2) rows of 8-bit samples.
std::vector<uint8_t> Encode(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> raw;
  size_t rowBytes = size_t(width) * size_t(channels);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no row filter
    const uint8_t* row = pixels.data() + size_t(y) * rowBytes;
    raw.insert(raw.end(), row, row + rowBytes);
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, the
  // second marked as last. The test for 0 gives empty input its one, empty, last block.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);
    // The length goes low byte first, followed by its complement, unlike the big-endian numbers
    // elsewhere in the file.
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    if (raw.empty()) break;
  }
  // The checksum is of the rows before they were split into blocks.
  Put32(z, Adler(raw));
  std::vector<uint8_t> out(SIGNATURE, SIGNATURE + 8);
  std::vector<uint8_t> header;
  Put32(header, uint32_t(width));
  Put32(header, uint32_t(height));
  header.insert(header.end(), {8, uint8_t(channels == 3 ? 2 : 0), 0, 0, 0});
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const GreyImage& image) { return Encode(image.width, image.height, 1, image.pixels); }
std::vector<uint8_t> EncodePng(const ColourImage& image) { return Encode(image.width, image.height, 3, image.pixels); }

bool WritePng(const std::string& path, const ColourImage& image) {
  WriteFileBytes(path, EncodePng(image));
  return ReadFileBytes(path).size() > 8;
}

bool WritePng(const std::string& path, const GreyImage& image) {
  WriteFileBytes(path, EncodePng(image));
  return ReadFileBytes(path).size() > 8;
}

namespace {

// When it answers false, the width, height and pixels may already have been changed.
bool Decode(const std::vector<uint8_t>& bytes, int channels, int* width, int* height, std::vector<uint8_t>* pixels) {
  if (bytes.size() < 8 || memcmp(bytes.data(), SIGNATURE, 8) != 0) return false;
  std::vector<uint8_t> z;
  size_t at = 8;
  bool header = false;
  while (at + 12 <= bytes.size()) {
    uint32_t n = Get32(&bytes[at]);
    // The loop's condition keeps the subtraction from wrapping, whereas adding a huge n to at
    // could. With 100 bytes and at 8, n may be at most 80.
    if (n > bytes.size() - at - 12) return false;
    const uint8_t* type = &bytes[at + 4];
    const uint8_t* data = &bytes[at + 8];
    if (!memcmp(type, "IHDR", 4)) {
      // The length is tested first, so the fields read after it lie inside the chunk. They are the
      // bit depth, the colour type and the interlace method.
      if (n != 13 || data[8] != 8 || data[9] != (channels == 3 ? 2 : 0) || data[12] != 0) return false;
      *width = int(Get32(data));
      *height = int(Get32(data + 4));
      header = true;
    } else if (!memcmp(type, "IDAT", 4)) {
      // The zlib stream may be split over several IDAT chunks, so they are joined before any block
      // is read.
      z.insert(z.end(), data, data + n);
    }
    at += 12 + n;
  }
  // A stored size of 2^31 or more has become negative by the cast and is refused here too.
  if (!header || *width <= 0 || *height <= 0 || *width > 8192 || *height > 8192) return false;
  std::vector<uint8_t> raw;
  size_t p = 2;
  bool last = false;
  while (!last) {
    if (p + 5 > z.size() || (z[p] & 6) != 0) return false;  // stored blocks only
    last = z[p] & 1;
    size_t n = z[p + 1] | size_t(z[p + 2]) << 8;
    p += 5;
    if (p + n > z.size()) return false;
    raw.insert(raw.end(), z.begin() + long(p), z.begin() + long(p + n));
    p += n;
  }
  size_t stride = size_t(*width) * size_t(channels) + 1;
  // Each row has one filter byte before its samples: 2 x 2 RGB needs exactly 2 * 7 = 14 bytes. The
  // row copies below rely on this.
  if (raw.size() != stride * size_t(*height)) return false;
  pixels->clear();
  for (int y = 0; y < *height; ++y) {
    if (raw[size_t(y) * stride] != 0) return false;
    pixels->insert(pixels->end(), raw.begin() + long(size_t(y) * stride + 1), raw.begin() + long(size_t(y + 1) * stride));
  }
  return true;
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& bytes, GreyImage& image) {
  return Decode(bytes, 1, &image.width, &image.height, &image.pixels);
}
bool DecodePng(const std::vector<uint8_t>& bytes, ColourImage& image) {
  return Decode(bytes, 3, &image.width, &image.height, &image.pixels);
}
bool ReadPng(const std::string& path, ColourImage& image) { return DecodePng(ReadFileBytes(path), image); }

bool ReadPng(const std::string& path, GreyImage& image) { return DecodePng(ReadFileBytes(path), image); }

}  // namespace qov::testing
