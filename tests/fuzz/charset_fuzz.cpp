// seeds: data/abc/*.abc
// ci-runs: 1000
// The character set data\abc\abc.abc: a font that loads can measure, draw
// and rasterise every character of every code page, and write the host
// console's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "ui/font.h"
#include "ui/font_draw.h"
#include "ui/font_gdi.h"
#include "ui/font_raster.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  fuzz::WriteInput("data\\abc\\abc.abc", data, size);
  if (!LoadCharacterSet("data\\abc\\abc.abc")) return 0;
  std::string all;
  for (int c = 32; c < 256; ++c) all += static_cast<char>(c == '^' ? '?' : c);
  ConsoleBitmap console(320, 24);
  for (int page = 0; page < static_cast<int>(Font.codePages.size()); ++page) {
    TextWidth(all.c_str(), 0.02f, page);
    DrawText(all.c_str(), -1.0f, 0.0f, 0.02f, 0.04f, 0xFFFFFFFFu, 3, page);
    DrawText3D(all.c_str(), 0.0f, 0.0f, 5.0f, 0.5f, 0.5f, 0xFFFFFFFFu, page & 1, page);
    DrawTextGdi(console, all.c_str(), 0, 0, GdiColour(255, 255, 255), 320, 5, page);
    ResetTextBatch();
  }
  CreateFontTextures();
  ClearFontTextures();
  FreeCharacterSet();
  return 0;
}
