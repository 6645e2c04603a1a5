/*
 * Stores batch calls in vectors instead of drawing them, and holds the pointers through which text
 * reaches the screen and world batches.
 */
#include "ui/font_batch.h"

namespace qov {

RecordingBatch RecordedScreenText;
RecordingBatch RecordedWorldText;
GlyphBatch* ScreenTextBatch = &RecordedScreenText;
GlyphBatch* WorldTextBatch = &RecordedWorldText;

void RecordingBatch::SetPage(int n) {
  page = n;
  pageBinds.push_back(n);
}

int RecordingBatch::AddVertex(const BatchVertex& vertex) {
  vertices.push_back(vertex);
  return static_cast<int>(vertices.size()) - 1;
}

void RecordingBatch::AddTriangle(int a, int b, int c) { triangles.push_back({a, b, c, page}); }

// Notes the triangle total so far and keeps the triangles, so the difference between two entries
// is what one flush covered.
void RecordingBatch::Flush() { flushes.push_back(triangles.size()); }

void RecordingBatch::SetBlending(bool on) { blending.push_back(on); }

void RecordingBatch::SetCameraSpace(bool on) { cameraSpace.push_back(on); }

void RecordingBatch::Clear() { *this = RecordingBatch(); }

}  // namespace qov
