// The pictures the sample track's drawn objects wear, written into
// data\pic in the program's square .raw format: the four leaf pictures of
// the trees (LEAF0ATEST .. LEAF3ATEST), the chequered cloth of the flags
// (flag_cloth) and the wire mesh of the fence panels (fence_ATEST).
#pragma once
#include <string>

namespace qov::content {

bool WriteWorldObjectPictures(const std::string& dataDir, std::string& error);

}  // namespace qov::content
