// The batches that glyph quads go into: one in screen units (-1..1, y down)
// for the interface, one in camera space for texts in the 3D view. The
// graphics device puts its screen and world batches behind these pointers;
// until then (and in tests) the recording batch keeps what was drawn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov {

struct BatchVertex {
  float x = 0, y = 0, z = 0;  // screen units, or metres in camera space
  float u = 0, v = 0;
  uint32_t colour = 0;        // packed vertex colour
};

class GlyphBatch {
 public:
  virtual ~GlyphBatch() = default;
  // Binds the material of font texture page n ("FONT%dALPHA"); -1 binds no
  // texture.
  virtual void SetPage(int page) = 0;
  // Returns the vertex's index in the batch.
  virtual int AddVertex(const BatchVertex& vertex) = 0;
  virtual void AddTriangle(int a, int b, int c) = 0;
  // Draws and empties the batch.
  virtual void Flush() = 0;
  // Alpha blending for the texts drawn at once.
  virtual void SetBlending(bool on) = 0;
  // World batch: the identity view for camera-space quads, then the
  // previous view again.
  virtual void SetCameraSpace(bool on) = 0;
};

// Keeps everything it is given.
class RecordingBatch : public GlyphBatch {
 public:
  struct Triangle {
    int a, b, c;
    int page;  // page bound when it was added
  };
  void SetPage(int page) override;
  int AddVertex(const BatchVertex& vertex) override;
  void AddTriangle(int a, int b, int c) override;
  void Flush() override;
  void SetBlending(bool on) override;
  void SetCameraSpace(bool on) override;
  void Clear();

  std::vector<BatchVertex> vertices;
  std::vector<Triangle> triangles;
  std::vector<int> pageBinds;       // every SetPage in order
  std::vector<size_t> flushes;      // triangle count at each flush
  std::vector<bool> blending;       // every SetBlending in order
  std::vector<bool> cameraSpace;    // every SetCameraSpace in order
  int page = -1;
};

extern RecordingBatch RecordedScreenText;
extern RecordingBatch RecordedWorldText;
extern GlyphBatch* ScreenTextBatch;  // &RecordedScreenText until a device exists
extern GlyphBatch* WorldTextBatch;   // &RecordedWorldText until a device exists

}  // namespace qov
