/*
 * Computes bevelled grey boxes pixel by pixel and stores them as raw bytes with no header, so a
 * reader has to know the side from elsewhere. For each size WriteInterfacePictures has BoxPicture
 * fill two planes and passes them to WritePictureBytes, colour before alpha. The first failure
 * ends the run and leaves earlier files in place.
 */
#include "tools/content/interface_pictures.h"

#include <algorithm>
#include <cstdio>

namespace qov::content {

bool WritePictureBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  FILE* f = fopen(path.c_str(), "wb");
  bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  if (f && fclose(f) != 0) ok = false;
  if (!ok) error = "cannot write " + path;
  return ok;
}

void BoxPicture(int side, std::vector<uint8_t>* rgb, std::vector<uint8_t>* alpha) {
  rgb->assign(size_t(side) * side * 3, 0);
  alpha->assign(size_t(side) * side, 255);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Pixels from each edge; the nearest edge decides the bevel.
      int left = x, right = side - 1 - x, top = y, bottom = side - 1 - y;
      int nearest = std::min(std::min(left, right), std::min(top, bottom));
      float t = 1.0f - 2.0f * (static_cast<float>(nearest) + 0.5f) / static_cast<float>(side);  // 1 at the edge
      // Ties go to the lit side, top and left.
      bool lit = std::min(left, top) <= std::min(right, bottom);
      // With side 32, one pixel in from a shaded edge t is 0.906 and the value 146; at the middle
      // t is 0.031 and the value 251.
      int value = lit ? 255 : static_cast<int>(255.0f - 120.0f * t);
      if (nearest == 0) value = 70;  // a dark outline
      uint8_t* p = &(*rgb)[3 * (size_t(y) * side + x)];
      p[0] = p[1] = p[2] = static_cast<uint8_t>(value);
      // Corners are cut off a little.
      bool corner = (left == 0 || right == 0) && (top == 0 || bottom == 0);
      (*alpha)[size_t(y) * side + x] = corner ? 0 : 255;
    }
  }
}

bool WriteInterfacePictures(const std::string& dataDir, std::string& error) {
  struct Picture {
    const char* colourName;
    const char* alphaName;
    int side;
  } pictures[] = {{"BUTT.raw", "BUTTALPHA.raw", 32}, {"SMLB.raw", "SMLBALPHA.raw", 16}};
  for (const Picture& p : pictures) {
    std::vector<uint8_t> rgb, alpha;
    BoxPicture(p.side, &rgb, &alpha);
    if (!WritePictureBytes(dataDir + "/pic/" + p.colourName, rgb, error)) return false;
    if (!WritePictureBytes(dataDir + "/pic/" + p.alphaName, alpha, error)) return false;
  }
  return true;
}

}  // namespace qov::content
