// seeds: none
// The skin service's HTTP response, read in two pieces split where the
// first byte says. The reader ends with one of its results; a body it
// takes is never longer than the announced length, which is at most 1 MB,
// and a finished one is exactly that long; where the bytes are split does
// not change the answer, but for one split: a first piece that ends just
// where the body is complete finishes the download, and the reader never
// sees the bytes beyond it that, read together with the body, are too much.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "net/skin_download.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t split = data[0] % size;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  SkinResponseReader whole;
  const int wholeResult = whole.Feed(body, n);
  SkinResponseReader parts;
  int partsResult = parts.Feed(body, split < n ? split : n);
  const bool doneBeforeTheRest = partsResult == SKIN_OK && split < n;
  if (partsResult == SKIN_RUNNING && split < n) partsResult = parts.Feed(body + split, n - split);
  QOV_FUZZ_CHECK(wholeResult == SKIN_RUNNING || wholeResult == SKIN_OK ||
                 (wholeResult >= SKIN_NOT_FOUND && wholeResult <= SKIN_TOO_MUCH) ||
                 wholeResult == SKIN_HEADER_TOO_LONG);
  QOV_FUZZ_CHECK(partsResult == wholeResult || (doneBeforeTheRest && wholeResult == SKIN_TOO_MUCH));
  for (const SkinResponseReader* r : {&whole, &parts}) {
    if (r->InBody()) {
      QOV_FUZZ_CHECK(r->ContentLength() > 0 && r->ContentLength() <= SKIN_MAX_BYTES);
      QOV_FUZZ_CHECK(static_cast<long>(r->Body().size()) <= r->ContentLength());
    }
    if (r->Result() == SKIN_OK) QOV_FUZZ_CHECK(static_cast<long>(r->Body().size()) == r->ContentLength());
  }
  if (wholeResult == SKIN_OK) QOV_FUZZ_CHECK(whole.Body() == parts.Body());
  // The body the early finish took is the start of what came.
  if (doneBeforeTheRest && wholeResult == SKIN_TOO_MUCH) {
    QOV_FUZZ_CHECK(parts.Body().size() <= split &&
                   std::equal(parts.Body().begin(), parts.Body().end(), body + split - parts.Body().size()));
  }
  return 0;
}
