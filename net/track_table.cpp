/*
 * Holds the fixed list of tracks and finds a row from the first two letters of a code.
 */
#include "net/track_table.h"

#include <cctype>

namespace qov {

// Codes must be in capitals, because only the searched letters are converted.
const TrackTableRow TRACK_TABLE[TRACK_TABLE_SIZE] = {
    {"DQ", "Dqarrin"}, {"CV", "Cvessa"}, {"PL", "Plessor"},  {"QB", "Qbarrow"},
    {"TW", "Twillmere"}, {"LQ", "Lqindar"}, {"OE", "Oeskera"},
};

int FindTrackCode(const char* code, const char** name) {
  if (name) *name = nullptr;
  // The tests stop at the first zero byte, so a one-letter code is refused; "cv2" gives row 1.
  if (!code || !code[0] || !code[1]) return -1;
  const int first = toupper(static_cast<unsigned char>(code[0]));
  const int second = toupper(static_cast<unsigned char>(code[1]));
  for (int i = 0; i < TRACK_TABLE_SIZE; ++i) {
    if (first == TRACK_TABLE[i].code[0] && second == TRACK_TABLE[i].code[1]) {
      if (name) *name = TRACK_TABLE[i].name;
      return i;
    }
  }
  return -1;
}

}  // namespace qov
