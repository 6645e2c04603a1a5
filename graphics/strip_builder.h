// The strip builder: roads, kerbs, walls and turned shapes of a track are
// described as a cross-section (a profile of points joined by segments,
// each naming a world material) swept along rows of positions. The builder
// makes the vertices of every row across the profile (with inner columns
// where a material asks for them), joins consecutive rows with triangles
// chosen by the material's pattern, and hands out a lit vertex batch or a
// mesh. Two small triangle helpers live beside it.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"
#include "graphics/colours.h"

namespace qov {

struct Material;
class LitVertexBatch;
class MeshObject;

// What the builder reads of a world material; the track world fills one
// per material of its list.
struct StripMaterial {
  bool named = false;         // a textured material
  int32_t flags = 0;          // STRIP_PLAIN_TRIANGLES: triangles even without material strips
  // The texture rectangle in 1/64 of the picture: width, height, left, top.
  int32_t rectWidth = 64, rectHeight = 64, rectLeft = 0, rectTop = 0;
  int32_t orientation = 0;    // 0..7, the texture orientations of the mesh builder
  int32_t repeatLength = 1;   // rows per repeat of the texture
  // Columns across a segment with material strips: the positions of the
  // inner column edges (16.16, 0..65536), one fewer than the columns.
  std::vector<int32_t> stripFractions;
  // patternRows x columns x 4 colour-table indices (255: no triangle).
  int32_t patternRows = 0;
  std::vector<uint8_t> pattern;
  std::vector<Colour> colourTable;
  Colour plainColour;         // the triangles of a material without strips
  Material* material = nullptr;
  int32_t textureWidth = 0;   // pixels, 0 without a texture
  bool singleMipLevel = false;
  // The flags of the output range: RANGE_SPECIAL (bit 0) for a material
  // that reflects the sky, bit 1 as the world gives it.
  uint8_t rangeFlags = 0;

  int StripCount() const { return static_cast<int>(stripFractions.size()) + 1; }
};
constexpr int32_t STRIP_PLAIN_TRIANGLES = 2;

// One segment of the profile, from world data.
struct StripProfileSegment {
  int32_t firstPoint = 0, secondPoint = 0;  // indices into a row's positions
  uint16_t material = 0;                    // index into the builder's materials
  uint16_t carried = 0;                     // kept for the world's callers
  uint16_t firstTextureRow = 0;
};

constexpr int STRIP_MAX_VERTICES = 4096;  // per batch
constexpr int STRIP_MAX_FACES = 4096;
constexpr int STRIP_MAX_PROFILE = 64;

struct StripBuildSettings {
  const StripMaterial* materials = nullptr;
  int materialCount = 0;
  const StripProfileSegment* profile = nullptr;
  int profileCount = 0;
  int pointsPerRow = 0;          // positions given per row
  int rowCount = 0;
  bool materialStrips = false;   // per-material columns and patterns
  bool noDefault = false;        // without strips: no material rather than the plain default
  float repeatScale = 1.0f;
  // Colours that take the place of the ambient light, one per output
  // vertex in order (none: the world's light alone).
  const Colour* vertexColours = nullptr;
  int vertexColourCount = 0;
};

// A triangle of Finish to cut at one corner: kind 1, 2 or 3 names the
// face's first, second or third corner.
struct StripSplit {
  int32_t face = 0;
  int32_t kind = 0;
};

class StripBuilder {
 public:
  // Checks the settings (every count and index the world gives), takes
  // the first row and makes it the previous row. False (nothing built)
  // when a limit is broken.
  bool Build(const StripBuildSettings& settings, const FixedVector* positions, const FixedVector* normals);
  // The next row and the triangles between it and the previous row. No
  // positions: the closing row of a turned shape, on the first row's
  // positions. False when the row would take the vertices or faces past
  // their limits (it is not added).
  bool AddSection(const FixedVector* positions, const FixedVector* normals);
  // One face over three position vertices in a profile segment's colour
  // (the record must outlive the output); dropped when two corners lie
  // within 255 units (about 4 mm) of each other on all three axes, or when
  // a corner or the segment is unknown or the faces are full.
  void AddTriangle(int a, int b, int c, const Colour& colour, int segment);
  // The collected faces as a new lit batch (the caller owns it), with
  // `splits` cutting faces at a corner.
  LitVertexBatch* Finish(const StripSplit* splits = nullptr, int splitCount = 0);
  // The same output unlit into a mesh.
  void FinishMesh(MeshObject& mesh);

  int VertexCount() const { return static_cast<int>(vertices_.size()); }
  int FaceCount() const { return static_cast<int>(faces_.size()); }
  int VerticesPerRow() const { return verticesPerRow_; }
  int FacesPerRow() const { return facesPerRow_; }
  int RowIndex() const { return rowIndex_; }

  struct Vertex {
    FixedVector position;  // 16.16
    FixedVector normal;    // 16.16, zero when none
    float u = 0, v = 0;
    int firstVariant = -1;
    int firstOutput = 0;
  };
  struct Variant {
    int segment = 0;
    const Colour* colour = nullptr;  // the caller's colour record (meshes keep pointing at it)
    FixedVector normal;
    int next = -1;
  };
  struct Face {
    FixedVector normal;
    int vertices[3] = {};
    int variants[3] = {};  // variant number within each corner's list
    int segment = 0;
    const Colour* colour = nullptr;
  };
  struct Slot {
    Material* material = nullptr;
    uint8_t flags[2] = {};  // range flag bits 0 and 1
  };
  const std::vector<Vertex>& Vertices() const { return vertices_; }
  const std::vector<Face>& Faces() const { return faces_; }
  const std::vector<Slot>& Slots() const { return slots_; }

 private:
  struct SegmentState {
    int slot = 0;
    int previousCounter = 0;  // texture row of the previous row (patterns)
    int nextCounter = 0;      // texture row of the next row (v)
    int previousFirst = 0, previousLast = 0;  // vertices of the previous row
    int newestFirst = 0, newestLast = 0;      // vertices of the newest row
    int firstRowFirst = 0, firstRowLast = 0;  // vertices of the builder's first row
    bool newestDoubled = false;               // the newest row is a seam emitted twice
  };
  const StripMaterial& MaterialOf(int segment) const;
  bool Strips(const StripMaterial& m) const;
  int Repeat(const StripMaterial& m) const;
  bool Check(const StripBuildSettings& settings) const;
  int RowVertexCount(bool closing) const;
  void Begin();
  void AddRow(const FixedVector* positions, const FixedVector* normals);
  void EndRow();
  void StepTexture();
  void AddSectionFaces();
  void EmitRow(int segment, const FixedVector& start, const FixedVector& end, const FixedVector& startNormal,
               const FixedVector& endNormal, float v, bool inset);
  int AddVertex(const FixedVector& position, const FixedVector& normal, float u, float v, int orientation);
  int VariantOf(int vertex, int segment, const Colour* colour, const FixedVector& faceNormal);

  StripBuildSettings settings_;
  std::vector<SegmentState> segments_;
  std::vector<Slot> slots_;
  std::vector<Vertex> vertices_;
  std::vector<Variant> variants_;
  std::vector<Face> faces_;
  std::vector<FixedVector> firstPositions_, firstNormals_;
  int verticesPerRow_ = 0, facesPerRow_ = 0;
  int rowIndex_ = 0;
  int rowsAdded_ = 0;
};

// The one builder of the program (main thread).
extern StripBuilder TrackStripBuilder;
// The material of strips built without material strips: the shared
// textures' plain white one (the default material while none is set).
extern Material* PlainStripMaterial;

// Draws one triangle of three camera-space points (16.16) through the
// world batch, corners in reverse order, unless all three lie nearer than
// the near distance.
void DrawTriangleIfVisible(const FixedVector& a, const FixedVector& b, const FixedVector& c, uint32_t colour);

}  // namespace qov
