/*
 * Turns DDS bytes into a DdsImage and back, working on memory only. Decoding walks the header with
 * a Reader, checks the sides, level count, format and cube faces, and then takes the level data
 * face by face. Encoding writes the header fields in that same order, followed by the data. Both
 * rely on the FORMATS table: decoding searches it by flags and masks, encoding by format value.
 */
#include "graphics/dds_file.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx_api.h"
#include "platform/gfx_recording.h"

namespace qov {

namespace {

constexpr uint32_t MAGIC = 0x20534444;  // "DDS "
constexpr uint32_t FLAG_CAPS = 0x1, FLAG_HEIGHT = 0x2, FLAG_WIDTH = 0x4, FLAG_PITCH = 0x8;
constexpr uint32_t FLAG_PIXELFORMAT = 0x1000, FLAG_MIPMAPCOUNT = 0x20000, FLAG_LINEARSIZE = 0x80000;
constexpr uint32_t PF_ALPHAPIXELS = 0x1, PF_FOURCC = 0x4, PF_RGB = 0x40;
constexpr uint32_t CAPS_COMPLEX = 0x8, CAPS_TEXTURE = 0x1000, CAPS_MIPMAP = 0x400000;
constexpr uint32_t CAPS2_CUBEMAP = 0x200, CAPS2_ALL_FACES = 0xFC00;
constexpr int MAX_LEVELS = 13;  // 4096 down to 1

struct PixelFormat {
  int32_t format;
  uint32_t flags, fourCC, bits, r, g, b, a;
};
// The fourCC rows use the code itself as the format value. A1R5G5B5 and X1R5G5B5 differ only in
// the alpha flag and mask, so a match has to compare alpha as well as the colours.
constexpr PixelFormat FORMATS[] = {
    {FMT_DXT1, PF_FOURCC, FMT_DXT1, 0, 0, 0, 0, 0},
    {FMT_DXT3, PF_FOURCC, FMT_DXT3, 0, 0, 0, 0, 0},
    {FMT_R5G6B5, PF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0},
    {FMT_A1R5G5B5, PF_RGB | PF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {FMT_X1R5G5B5, PF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {FMT_A4R4G4B4, PF_RGB | PF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {FMT_A8R8G8B8, PF_RGB | PF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
    {FMT_X8R8G8B8, PF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
};

// Little-endian reads that stop at the end: past it every read gives 0 and
// the overrun flag stays set.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint32_t U32() {
    if (Remaining() < 4) {
      overrun_ = true;
      pos_ = size_;
      return 0;
    }
    // Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of
    // 0x80 or more would run into the sign bit.
    uint32_t v = uint32_t{bytes_[pos_]} | uint32_t{bytes_[pos_ + 1]} << 8 | uint32_t{bytes_[pos_ + 2]} << 16 |
                 uint32_t{bytes_[pos_ + 3]} << 24;
    pos_ += 4;
    return v;
  }
  void Skip(size_t n) {
    if (Remaining() < n) {
      overrun_ = true;
      pos_ = size_;
      return;
    }
    pos_ += n;
  }
  // Gives a pointer into the caller's bytes, not a copy, so it is valid only as long as they are.
  // Null means fewer than n bytes were left.
  const uint8_t* Take(size_t n) {
    if (Remaining() < n) {
      overrun_ = true;
      pos_ = size_;
      return nullptr;
    }
    const uint8_t* p = bytes_ + pos_;
    pos_ += n;
    return p;
  }
  // pos_ never passes size_, so the difference cannot wrap. Comparing it with n also avoids the
  // sum pos_ + n, which a huge n could overflow.
  size_t Remaining() const { return size_ - pos_; }
  bool Overrun() const { return overrun_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t pos_ = 0;
  bool overrun_ = false;
};

void Put(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first: 0x20534444 goes out as 44 44 53 20, the letters "DDS ".
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int32_t FormatOf(uint32_t flags, uint32_t fourCC, uint32_t bits, const uint32_t masks[4]) {
  for (const PixelFormat& f : FORMATS) {
    if (f.flags & PF_FOURCC) {
      if ((flags & PF_FOURCC) && fourCC == f.fourCC) return f.format;
      continue;
    }
    if ((flags & PF_FOURCC) || !(flags & PF_RGB) || bits != f.bits) continue;
    // The alpha mask counts only when the flags announce alpha, so stray mask bits do not keep an
    // X8R8G8B8 file from matching.
    uint32_t alpha = (flags & PF_ALPHAPIXELS) ? masks[3] : 0;
    if (masks[0] == f.r && masks[1] == f.g && masks[2] == f.b && alpha == f.a) return f.format;
  }
  return FMT_UNKNOWN;
}

}  // namespace

bool ReadDdsHeader(const uint8_t* bytes, size_t size, int* headerSize, int* width, int* height) {
  Reader r(bytes, size);
  // Five words, 20 bytes, are enough here, and the height is stored before the width. The outputs
  // are untouched when false is returned.
  if (r.U32() != MAGIC) return false;
  uint32_t header = r.U32();
  r.U32();  // flags
  uint32_t h = r.U32(), w = r.U32();
  if (r.Overrun()) return false;
  *headerSize = static_cast<int>(std::min<uint32_t>(header, 0x7FFFFFFF));
  *width = static_cast<int>(std::min<uint32_t>(w, 0x7FFFFFFF));
  *height = static_cast<int>(std::min<uint32_t>(h, 0x7FFFFFFF));
  return true;
}

bool DecodeDds(const uint8_t* bytes, size_t size, DdsImage* out) {
  Reader r(bytes, size);
  if (r.U32() != MAGIC || r.U32() != DDS_HEADER_SIZE) return false;
  uint32_t flags = r.U32();
  uint32_t height = r.U32(), width = r.U32();
  r.U32();  // pitch or linear size: worked out from the format instead
  r.U32();  // depth
  uint32_t levels = r.U32();
  r.Skip(11 * 4);
  if (r.U32() != 32) return false;
  uint32_t pfFlags = r.U32(), fourCC = r.U32(), bits = r.U32();
  uint32_t masks[4];
  for (uint32_t& m : masks) m = r.U32();
  r.U32();  // caps
  uint32_t caps2 = r.U32();
  r.Skip(3 * 4);
  // The 4 bytes of magic and 124 of header have all been consumed here. One test covers them,
  // since the overrun flag stays set.
  if (r.Overrun()) return false;
  if (width < 1 || height < 1 || width > DDS_MAX_SIDE || height > DDS_MAX_SIDE) return false;
  // The level count is used only when its flag is set; otherwise, or when it is 0, there is one
  // level.
  if (!(flags & FLAG_MIPMAPCOUNT) || levels == 0) levels = 1;
  int most = 1;
  // Counts the levels down to 1 x 1 by halving the longer side: 256 x 64 takes 8 halvings and
  // gives 9, and 4096 gives 13.
  for (uint32_t s = std::max(width, height); s > 1; s /= 2) ++most;
  if (levels > static_cast<uint32_t>(std::min(most, MAX_LEVELS))) return false;
  int32_t format = FormatOf(pfFlags, fourCC, bits, masks);
  if (format == FMT_UNKNOWN) return false;
  bool cube = (caps2 & CAPS2_CUBEMAP) != 0;
  // A cube map must hold all six faces, and square ones.
  if (cube && ((caps2 & CAPS2_ALL_FACES) != CAPS2_ALL_FACES || width != height)) return false;
  // Built apart and moved out at the end, so a refused file leaves *out as it was.
  DdsImage image;
  image.format = format;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.levels = static_cast<int>(levels);
  image.cube = cube;
  for (int face = 0; face < (cube ? 6 : 1); ++face) {
    for (int level = 0; level < image.levels; ++level) {
      // A side shifted down to 0 counts as 1: an 8 x 2 image is 2 x 1 at level 2.
      uint32_t n = TextureLevelBytes(format, std::max(image.width >> level, 1), std::max(image.height >> level, 1));
      // The length is checked before anything is copied, so a header that promises more than the
      // bytes hold allocates nothing for the absent level.
      const uint8_t* p = r.Take(n);
      if (!p) return false;
      image.data.emplace_back(p, p + n);
    }
  }
  *out = std::move(image);
  return true;
}

std::vector<uint8_t> EncodeDds(const DdsImage& image) {
  const PixelFormat* pf = &FORMATS[0];
  for (const PixelFormat& f : FORMATS) {
    if (f.format == image.format) pf = &f;
  }
  bool compressed = (pf->flags & PF_FOURCC) != 0;
  std::vector<uint8_t> out;
  Put(out, MAGIC);
  Put(out, DDS_HEADER_SIZE);
  uint32_t flags = FLAG_CAPS | FLAG_HEIGHT | FLAG_WIDTH | FLAG_PIXELFORMAT;
  flags |= compressed ? FLAG_LINEARSIZE : FLAG_PITCH;
  if (image.levels > 1) flags |= FLAG_MIPMAPCOUNT;
  Put(out, flags);
  Put(out, static_cast<uint32_t>(image.height));
  Put(out, static_cast<uint32_t>(image.width));
  // Compressed formats put the byte count of the top level here, the others the bytes of one row.
  // DecodeDds skips this field.
  Put(out, compressed ? TextureLevelBytes(image.format, image.width, image.height)
                      : static_cast<uint32_t>(TextureLevelPitch(image.format, image.width)));
  Put(out, 0);  // depth
  Put(out, static_cast<uint32_t>(image.levels));
  for (int i = 0; i < 11; ++i) Put(out, 0);
  Put(out, 32);
  Put(out, pf->flags);
  Put(out, pf->fourCC);
  Put(out, pf->bits);
  Put(out, pf->r);
  Put(out, pf->g);
  Put(out, pf->b);
  Put(out, pf->a);
  uint32_t caps = CAPS_TEXTURE;
  if (image.levels > 1) caps |= CAPS_MIPMAP | CAPS_COMPLEX;
  if (image.cube) caps |= CAPS_COMPLEX;
  Put(out, caps);
  Put(out, image.cube ? CAPS2_CUBEMAP | CAPS2_ALL_FACES : 0);
  for (int i = 0; i < 3; ++i) Put(out, 0);
  // The order of `data`, each face with its levels from the largest down, is the order in which
  // DecodeDds takes them.
  for (const std::vector<uint8_t>& level : image.data) out.insert(out.end(), level.begin(), level.end());
  return out;
}

}  // namespace qov
