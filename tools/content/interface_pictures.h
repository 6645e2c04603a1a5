// The pictures of the interface's button boxes, written into data\pic in the
// program's square .raw format: a colour plane and an alpha plane each.
// Boxes are nine-slices of these: the edges form the bevel and the middle is
// stretched over the inside, so the middle is white and the box takes its
// colour from its vertices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov::content {

// Writes a picture's plane as the file `path`; false with `error` naming
// the file when it cannot.
bool WritePictureBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The colour plane (3 bytes a pixel) and the alpha plane (1 byte) of a box
// picture of `side` pixels.
void BoxPicture(int side, std::vector<uint8_t>* rgb, std::vector<uint8_t>* alpha);

// Writes BUTT.raw with BUTTALPHA.raw (32 pixels) and SMLB.raw with
// SMLBALPHA.raw (16 pixels) into DATA/pic.
bool WriteInterfacePictures(const std::string& dataDir, std::string& error);

}  // namespace qov::content
