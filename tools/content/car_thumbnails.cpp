// The car picker's thumbnails: each car family's sample body model drawn
// from three quarters ahead, flat-shaded by a small depth-buffered
// rasteriser, into data\pic\x_<car code>.jpg. The picker shows the middle
// band of the picture (v 0.3 to 0.7), so the car is drawn across it.
#include "tools/content/car_thumbnails.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/car_tables.h"
#include "tools/content/skins.h"
#include "tools/content/vehicle_models.h"

namespace qov::content {

namespace {

constexpr int SIZE = 256;

struct Point3 {
  float x, y, z;
};

struct Picture {
  std::vector<uint8_t> rgb = std::vector<uint8_t>(SIZE * SIZE * 3, 0);
  std::vector<float> depth = std::vector<float>(SIZE * SIZE, 1e9f);
};

Point3 Sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 Cross(Point3 a, Point3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The view: from 35 degrees off the nose and 15 degrees above; x across
// the picture, y up it, z into it. The car turned so that its nose (+y)
// points at the viewer, then seen along +y from above.
Point3 View(Point3 p) {
  const float h = 3.1416f + 0.6109f, c = std::cos(h), s = std::sin(h);
  const float x = p.x * c - p.y * s, y = p.x * s + p.y * c;
  const float t = 0.2618f, ct = std::cos(t), st = std::sin(t);
  return {x, p.z * ct + y * st, y * ct - p.z * st};
}

// The body's paint keys ("M1".."M4") in one colour per car, the rest as
// the model gives them.
const Colour PAINTS[6] = {{170, 30, 30, 0}, {30, 70, 160, 0}, {220, 180, 40, 0},
                          {30, 120, 60, 0}, {200, 200, 205, 0}, {90, 30, 120, 0}};

void FillTriangle(Picture& pic, const Point3 v[3], const uint8_t colour[3], float scale, Point3 centre) {
  float sx[3], sy[3], sz[3];
  for (int i = 0; i < 3; ++i) {
    sx[i] = SIZE * 0.5f + (v[i].x - centre.x) * scale;
    sy[i] = SIZE * 0.5f - (v[i].y - centre.y) * scale;
    sz[i] = v[i].z;
  }
  const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
  if (std::fabs(area) < 1e-6f) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
  const int x1 = std::min(SIZE - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
  const int y1 = std::min(SIZE - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
      const float w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
      const float w2 = 1.0f - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const float z = w0 * sz[0] + w1 * sz[1] + w2 * sz[2];
      const size_t at = static_cast<size_t>(y) * SIZE + static_cast<size_t>(x);
      if (z >= pic.depth[at]) continue;
      pic.depth[at] = z;
      for (int k = 0; k < 3; ++k) pic.rgb[at * 3 + static_cast<size_t>(k)] = colour[k];
    }
  }
}

// Every triangle of the finest level of a node and its sub-nodes, with
// the mirror images of symmetric ones, in metres of the car.
void Gather(const ModelNode& node, Point3 offset, const Colour& paint, std::vector<Point3>& corners,
            std::vector<Colour>& colours) {
  const Point3 at = {offset.x + node.position.x / 65536.0f, offset.y + node.position.y / 65536.0f,
                     offset.z + node.position.z / 65536.0f};
  for (const ModelTriangle& t : node.triangles) {
    if (t.lod != 0) continue;
    Colour colour{160, 160, 160, 0};
    if (node.colours.rows > 0 && t.colour < node.colours.columns) {
      const ModelColourEntry* e = node.colours.Entry(0, t.colour);
      colour = (e->name[0] == 'M' || e->name[0] == 'm') ? paint : e->colour;
    }
    for (int mirror = 0; mirror < ((t.flags & TRIANGLE_SYMMETRIC) ? 2 : 1); ++mirror) {
      for (int k = 0; k < 3; ++k) {
        const uint16_t index = t.points[mirror ? 2 - k : k];
        if (index >= node.points.size()) return;
        const FixedVector& p = node.points[index].position;
        const float x = p.x / 65536.0f;
        corners.push_back({at.x + (mirror ? -x : x), at.y + p.y / 65536.0f, at.z + p.z / 65536.0f});
      }
      colours.push_back(colour);
    }
  }
  for (const ModelNode& sub : node.subNodes) Gather(sub, at, paint, corners, colours);
}

std::vector<uint8_t> RenderBody(const VehicleBody& body, const Colour& paint) {
  const ModelNode model = BuildVehicleModel(body);
  std::vector<Point3> corners;
  std::vector<Colour> colours;
  Gather(model, {0, 0, 0}, paint, corners, colours);
  Picture pic;
  // A dark floor colour behind, lighter towards the top.
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const uint8_t grey = static_cast<uint8_t>(40 + y * 40 / SIZE);
      for (int k = 0; k < 3; ++k) pic.rgb[(static_cast<size_t>(y) * SIZE + static_cast<size_t>(x)) * 3 + k] = grey;
    }
  }
  if (corners.empty()) return pic.rgb;
  Point3 lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
  for (Point3& c : corners) {
    c = View(c);
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
  }
  // The car fills 90 % of the picture's width and at most the shown band.
  const float scale = std::min(0.9f * SIZE / std::max(hi.x - lo.x, 0.01f), 0.36f * SIZE / std::max(hi.y - lo.y, 0.01f));
  const Point3 centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0};
  const Point3 light = {-0.4f, 0.7f, -0.6f};
  for (size_t i = 0; i + 2 < corners.size(); i += 3) {
    const Point3* v = &corners[i];
    Point3 n = Cross(Sub(v[1], v[0]), Sub(v[2], v[0]));
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length < 1e-9f) continue;
    const float lit = std::fabs(n.x * light.x + n.y * light.y + n.z * light.z) / length;
    const Colour& c = colours[i / 3];
    const float k = 0.35f + 0.65f * lit;
    const uint8_t shaded[3] = {static_cast<uint8_t>(std::min(255.0f, c.red * k)),
                               static_cast<uint8_t>(std::min(255.0f, c.green * k)),
                               static_cast<uint8_t>(std::min(255.0f, c.blue * k))};
    FillTriangle(pic, v, shaded, scale, centre);
  }
  return pic.rgb;
}

}  // namespace

bool WriteCarThumbnails(const std::string& dataDir, std::string& error) {
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    const VehicleBody* body = &VEHICLE_BODIES[0];
    for (int b = 0; b < VEHICLE_BODY_COUNT; ++b) {
      if (std::string(VEHICLE_BODIES[b].family, 2) == std::string(CarCodes[i], 2)) body = &VEHICLE_BODIES[b];
    }
    const std::string path = dataDir + "/pic/x_" + CarCodes[i] + ".jpg";
    if (!WriteJpegFile(path, SIZE, SIZE, RenderBody(*body, PAINTS[i % 6]), 90)) {
      error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

}  // namespace qov::content
