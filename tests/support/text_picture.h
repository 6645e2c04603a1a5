// Pictures of drawn texts for tests: the glyph quads of a recording batch
// are filled from the font page images as a texturing device would (each
// pixel the average of the texels under it), dark text on white.
#pragma once
#include "tests/support/png.h"
#include "ui/font_batch.h"

namespace qov::testing {

// Screen units -1..1 span the picture both ways.
GreyImage RenderTextQuads(const RecordingBatch& batch, int width, int height);

}  // namespace qov::testing
