/*
 * Makes the front end's help file and exit pictures from code alone, with no source assets. The
 * text is one constant string written out as it stands. The pictures are computed pixel by pixel
 * from their index, so every run gives the same images, which then go to the JPEG writer one at a
 * time.
 */
#include "tools/content/front_end_content.h"

#include <cmath>
#include <cstdio>

#include "tools/content/skins.h"

namespace qov::content {

std::string HelpText() {
  // Each section: a backslash, its key, then its lines to the next
  // backslash. The pages show at most 20 lines of 128 characters.
  return "\\agreement\n"
         "This program is free to use, copy and share for your own enjoyment.\n"
         "It comes with no warranty: you use it at your own risk.\n"
         "\n"
         "Online, treat the other drivers as you would have them treat you:\n"
         "no deliberate crashes, no blocking, no abuse on the chat line.\n"
         "A host may remove or ban a driver who spoils the race for others.\n"
         "\n"
         "Click \"i agree\" to accept these terms and go on, or \"exit\" to leave.\n"
         "\\first_tips\n"
         "1. Brake in a straight line before a corner, then turn in.\n"
         "2. Be gentle with the throttle on the way out of slow corners.\n"
         "3. Hot lapping is the place to learn a track: no other cars, only the clock.\n"
         "4. Shift+U opens the free view of a race or a replay; Esc brings you back.\n"
         "5. Press 2 in a race to keep its replay, or let Options, Game keep them all; watch them from Replays.\n"
         "\\con_wind\n"
         "With [yes], a game running full screen turns into a window while it looks\n"
         "for games or connects to one, so that other programs stay in reach, and\n"
         "goes back to full screen once the connecting screen closes.\n"
         "With [no], the game stays as it is.\n";
}

bool WriteHelpTexts(const std::string& dataDir, std::string& error) {
  const std::string path = dataDir + "/language/help.txt";
  // Binary mode keeps each line end a single \n on Windows too. fopen makes no folders, so
  // language must already exist.
  FILE* f = fopen(path.c_str(), "wb");
  const std::string text = HelpText();
  bool ok = f && fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered bytes may reach the disk only at fclose, so a full disk can first show here. The file
  // is closed even after a short write.
  if (f && fclose(f) != 0) ok = false;
  if (!ok) error = "cannot write " + path;
  return ok;
}

std::vector<uint8_t> ExitPicture(int n) {
  // A road into the distance under a sky: each picture its own hour and
  // its own bend, so the four on the exit screen differ at a glance.
  const int side = EXIT_PICTURE_SIDE;
  std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
  // Runs from 0 to 13/14, never quite 1; red in the sky rises with it while green and blue fall.
  const float hour = static_cast<float>(n) / EXIT_PICTURES;
  const float bend = std::sin(static_cast<float>(n) * 1.7f) * 0.35f;
  const float skyR = 60 + 170 * hour, skyG = 110 + 90 * (1 - hour), skyB = 200 - 80 * hour;
  // Stays between 0.34 and 0.50 of the height, so neither division below can meet a zero.
  const float horizon = 0.42f + 0.08f * std::cos(static_cast<float>(n));
  for (int y = 0; y < side; ++y) {
    const float v = static_cast<float>(y) / side;
    for (int x = 0; x < side; ++x) {
      const float u = static_cast<float>(x) / side;
      float r, g, b;
      if (v < horizon) {
        const float k = v / horizon;
        // Red and green start at 60% at the top edge and reach full strength at the horizon.
        r = skyR * (0.6f + 0.4f * k);
        g = skyG * (0.6f + 0.4f * k);
        b = skyB;
      } else {
        const float depth = (v - horizon) / (1 - horizon);  // 0 at the horizon, 1 at the bottom
        // The square puts the whole bend at the horizon and none at the bottom, where the road is
        // always centred. With bend 0.35 the centre is 0.85 at depth 0, 0.59 at depth 0.5 and 0.5
        // at depth 1.
        const float centre = 0.5f + bend * (1 - depth) * (1 - depth);
        const float halfRoad = 0.02f + 0.4f * depth;
        const float off = std::fabs(u - centre);
        if (off < halfRoad) {
          // Depth is cut into 24 bands and the even ones are painted, giving 12 dashes. Depth 0.05
          // falls in band 1, a gap; 0.1 falls in band 2, a dash.
          const bool line = off < halfRoad * 0.04f && static_cast<int>(depth * 24) % 2 == 0;
          r = g = b = line ? 235.0f : 70.0f + 30.0f * depth;
        } else if (off < halfRoad * 1.12f) {
          const bool red = static_cast<int>(depth * 40) % 2 == 0;
          r = red ? 200.0f : 235.0f;
          g = b = red ? 40.0f : 235.0f;
        } else {
          r = 40 + 30 * hour;
          g = 110 + 60 * depth;
          b = 40;
        }
      }
      uint8_t* p = &rgb[(static_cast<size_t>(y) * side + x) * 3];
      // Only the upper end is clamped: for n from 0 to 13 no channel goes negative.
      p[0] = static_cast<uint8_t>(std::fmin(255.0f, r));
      p[1] = static_cast<uint8_t>(std::fmin(255.0f, g));
      p[2] = static_cast<uint8_t>(std::fmin(255.0f, b));
    }
  }
  return rgb;
}

bool WriteExitPictures(const std::string& dataDir, std::string& error) {
  for (int n = 0; n < EXIT_PICTURES; ++n) {
    char name[32];
    // Files count from 01 while n counts from 0, so n = 13 gives small_14.jpg.
    snprintf(name, sizeof name, "/pic/small_%02d.jpg", n + 1);
    const std::string path = dataDir + name;
    if (!WriteJpegFile(path, EXIT_PICTURE_SIDE, EXIT_PICTURE_SIDE, ExitPicture(n), 85)) {
      error = "cannot write " + path;
      // Pictures written before the failure stay on disk.
      return false;
    }
  }
  return true;
}

}  // namespace qov::content
