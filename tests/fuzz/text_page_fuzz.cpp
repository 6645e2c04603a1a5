// seeds: none
// A help or lesson text file read page after page as the screens read it,
// at a width chosen by the first byte (2..128), the first page with a
// first line of its own. What the reader promises: every page holds at
// most 20 lines, each of the file's ended within the width, and the file
// is read to its end in no more pages than it has bytes (each page takes
// at least one).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/text_page.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  if (size < 1) return 0;
  const int width = 2 + data[0] % (TEXT_PAGE_WIDTH - 1);
  fuzz::WriteInput("page.txt", data + 1, size - 1);
  FILE* file = OpenFile("page.txt", "rb");
  QOV_FUZZ_CHECK(file);
  TextPage page;
  long pages = 0;
  for (;;) {
    long before = ftell(file);
    page.Clear();
    const bool first = pages == 0;
    int ended = page.Read(file, first ? "First line" : nullptr, width);
    ++pages;
    QOV_FUZZ_CHECK(page.LineCount() >= 0 && page.LineCount() <= TEXT_PAGE_LINES);
    for (int i = first ? 1 : 0; i < TEXT_PAGE_LINES; ++i) {
      QOV_FUZZ_CHECK(memchr(page.lines[i], 0, static_cast<size_t>(width)) != nullptr);
    }
    if (feof(file) || ftell(file) >= static_cast<long>(size - 1)) break;
    // A page that stops short of the end moves on through the file.
    QOV_FUZZ_CHECK(ended == 0 || ftell(file) > before);
    QOV_FUZZ_CHECK(pages <= static_cast<long>(size) + 1);
  }
  fclose(file);
  return 0;
}
