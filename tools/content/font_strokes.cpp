/*
 * Reads Hershey stroke files, arranges the strokes in design units and gives them the thickness of
 * a pen. ReadHersheyFont keeps the raw units and FromHershey converts them; the helpers after it
 * move, scale and combine glyphs by value. OutlineGlyph finally feeds each stroke to an
 * OutlineBuilder, which collects discs and curve bands in one record that Take hands over. Until
 * then all measures refer to the centre line of the pen, not to the edge of the ink.
 */
#include "tools/content/font_strokes.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace qov::content {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float DESCENDER_SCALE = 0.75f;  // descenders are kept short
// A turn sharper than this between two pen segments gets a round join; a
// softer one is bent smoothly by the curve band.
constexpr float SHARP_TURN = 0.7f;  // rad
constexpr int DISC_SIDES = 8;

float Angle(StrokePoint d) { return std::atan2(d.y, d.x); }

// Brings a difference of two angles into the range from -PI to PI: 3.0 - (-3.0) = 6.0 becomes
// about -0.28, the short way round.
float Wrapped(float a) {
  while (a > PI) a -= 2 * PI;
  while (a < -PI) a += 2 * PI;
  return a;
}

// A zero vector has no direction; returning (1, 0) avoids a division by zero.
StrokePoint Unit(StrokePoint d) {
  float n = std::hypot(d.x, d.y);
  return n > 0 ? StrokePoint{d.x / n, d.y / n} : StrokePoint{1, 0};
}

// Collects one glyph. Triangles and edges refer to points by index, so the references stay valid
// while the point list grows, and points may be added but never removed or reordered.
class OutlineBuilder {
 public:
  explicit OutlineBuilder(float pen) : pen_(pen) {}

  void Disc(StrokePoint c) {
    int centre = Point(c);
    int first = static_cast<int>(out_.points.size());
    for (int i = 0; i < DISC_SIDES; ++i) {
      float a = 2 * PI * static_cast<float>(i) / DISC_SIDES;
      Point({c.x + pen_ * std::cos(a), c.y + pen_ * std::sin(a)});
    }
    for (int i = 0; i < DISC_SIDES; ++i) {
      // The remainder closes the fan: the last triangle joins corner 7 to corner 0.
      Triangle(centre, first + i, first + (i + 1) % DISC_SIDES);
    }
  }

  // One smooth run of pen positions (no sharp turns inside).
  void Run(const std::vector<StrokePoint>& q) {
    size_t n = q.size();
    std::vector<StrokePoint> tangent(n);
    std::vector<int> edge(n);
    for (size_t i = 0; i < n; ++i) {
      StrokePoint before = i > 0 ? Unit({q[i].x - q[i - 1].x, q[i].y - q[i - 1].y}) : StrokePoint{0, 0};
      StrokePoint after = i + 1 < n ? Unit({q[i + 1].x - q[i].x, q[i + 1].y - q[i].y}) : StrokePoint{0, 0};
      // The sum of two unit vectors points along the bisector of the bend. At either end one of
      // them is zero, which leaves the direction of the only segment.
      StrokePoint t = Unit({before.x + after.x, before.y + after.y});
      tangent[i] = t;
      // Keep the stroke's width across a bend.
      StrokePoint segment = i + 1 < n ? after : before;
      // The cosine of half the turn. A slanted cut across the pen has to be longer to keep the
      // width: a turn of 0.6 rad gives 1 / 0.955, about 1.05 pens. The floor of 0.7 limits it to
      // 1.43.
      float cosHalf = std::max(t.x * segment.x + t.y * segment.y, 0.7f);
      float w = pen_ / cosHalf;
      StrokePoint normal{-t.y, t.x};
      int left = Point({q[i].x + normal.x * w, q[i].y + normal.y * w});
      int right = Point({q[i].x - normal.x * w, q[i].y - normal.y * w});
      // An edge is a pair of point indices, so its number is half the list length, taken before
      // the pair is added.
      edge[i] = static_cast<int>(out_.edges.size() / 2);
      out_.edges.push_back(left);
      out_.edges.push_back(right);
    }
    for (size_t i = 0; i + 1 < n; ++i) {
      // Edge a runs left to right across the pen and is taken as it stands;
      // edge b is taken turned (flag 0), so both sides go from a to b:
      // side 0 along the right-hand ends, side 1 along the left-hand ends.
      FontCurveRecord curve;
      curve.edgeA = edge[i];
      curve.edgeB = edge[i + 1];
      curve.flagA = 1;
      curve.flagB = 0;
      for (int k = 0; k < 2; ++k) {
        int from = out_.edges[static_cast<size_t>(edge[i]) * 2 + (k == 0 ? 1 : 0)];
        int to = out_.edges[static_cast<size_t>(edge[i + 1]) * 2 + (k == 0 ? 1 : 0)];
        StrokePoint a{out_.points[static_cast<size_t>(from)].x, out_.points[static_cast<size_t>(from)].y};
        StrokePoint b{out_.points[static_cast<size_t>(to)].x, out_.points[static_cast<size_t>(to)].y};
        float chord = Angle({b.x - a.x, b.y - a.y});
        // Angles are stored relative to the chord of each side, so a straight segment gives 0 at
        // both ends. Wrapping comes before clamping, since a raw difference near 2 PI would
        // otherwise be cut to 1.
        curve.startAngle[k] = std::clamp(Wrapped(Angle(tangent[i]) - chord), -1.0f, 1.0f);
        curve.endAngle[k] = std::clamp(Wrapped(Angle(tangent[i + 1]) - chord), -1.0f, 1.0f);
      }
      out_.curves.push_back(curve);
    }
  }

  // Splits a stroke into smooth runs at its sharp turns and covers both ends and each such corner
  // with a disc. The parameter type is qualified because inside the class Stroke names this
  // method.
  void Stroke(const content::Stroke& raw) {
    std::vector<StrokePoint> q;
    for (const StrokePoint& p : raw) {
      // Repeated points are dropped, as a segment without length would give a false direction.
      if (q.empty() || std::hypot(p.x - q.back().x, p.y - q.back().y) > 1e-4f) q.push_back(p);
    }
    if (q.empty()) return;
    Disc(q.front());
    if (q.size() == 1) return;
    std::vector<StrokePoint> run{q[0]};
    for (size_t i = 1; i < q.size(); ++i) {
      run.push_back(q[i]);
      if (i + 1 < q.size()) {
        float turn = Wrapped(Angle({q[i + 1].x - q[i].x, q[i + 1].y - q[i].y}) -
                             Angle({q[i].x - q[i - 1].x, q[i].y - q[i - 1].y}));
        // A right angle, 1.57 rad, ends the run here, and the next one starts from the same point.
        // Each run therefore has at least two points.
        if (std::fabs(turn) > SHARP_TURN) {
          Run(run);
          Disc(q[i]);
          run = {q[i]};
        }
      }
    }
    Run(run);
    Disc(q.back());
  }

  FontGlyphRecord Take() { return std::move(out_); }
  // No triangle or edge uses this point: it adds no ink and just extends the glyph's points to the
  // right.
  void WidthPoint(float x) { Point({x, BASELINE}); }

 private:
  int Point(StrokePoint p) {
    out_.points.push_back({p.x, p.y});
    return static_cast<int>(out_.points.size()) - 1;
  }
  void Triangle(int a, int b, int c) {
    out_.triangles.push_back(a);
    out_.triangles.push_back(b);
    out_.triangles.push_back(c);
  }

  float pen_;
  FontGlyphRecord out_;
};

template <typename F>
StrokeGlyph EachPoint(StrokeGlyph glyph, F f) {
  for (Stroke& s : glyph.strokes) {
    for (StrokePoint& p : s) p = f(p);
  }
  return glyph;
}

// A glyph without strokes returns start, so InkLeft gives 1e9 and InkRight -1e9. Callers that use
// these as positions need a glyph with strokes.
template <typename F>
float Extreme(const StrokeGlyph& glyph, float start, F pick) {
  float v = start;
  for (const Stroke& s : glyph.strokes) {
    for (const StrokePoint& p : s) v = pick(v, p);
  }
  return v;
}

}  // namespace

bool ReadHersheyFont(const std::string& path, std::vector<StrokeGlyph>& glyphs, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path + " (Debian package hershey-fonts-data)";
    return false;
  }
  glyphs.clear();
  std::string line;
  while (std::getline(in, line)) {
    // Eight columns of header and one coordinate pair are the least a glyph needs; shorter lines
    // are skipped.
    if (line.size() < 10) continue;
    int count = atoi(line.substr(5, 3).c_str());
    std::string body = line.substr(8);
    if (count < 1 || body.size() < size_t(count) * 2) {
      error = "bad glyph line in " + path;
      return false;
    }
    StrokeGlyph glyph;
    Stroke stroke;
    // Pair 0 is counted but is not a pen position, so reading starts at 1.
    for (int i = 1; i < count; ++i) {
      char cx = body[size_t(i) * 2], cy = body[size_t(i) * 2 + 1];
      // This pair lifts the pen. In all others a letter's distance from 'R' is the coordinate, so
      // 'T' means 2 and 'P' means -2.
      if (cx == ' ' && cy == 'R') {
        if (!stroke.empty()) glyph.strokes.push_back(stroke);
        stroke.clear();
        continue;
      }
      stroke.push_back({float(cx - 'R'), float(cy - 'R')});
    }
    // The last stroke has no pen lift after it.
    if (!stroke.empty()) glyph.strokes.push_back(stroke);
    // A glyph without strokes is stored too, because callers find glyphs by position.
    glyphs.push_back(glyph);
  }
  return true;
}

StrokeGlyph FromHershey(const StrokeGlyph& glyph, float xScale) {
  return Placed(EachPoint(glyph, [xScale](StrokePoint p) {
    // Hershey y grows downwards with the baseline at 9: y = -12 lies 21 units above it, while y =
    // 13 lies 4 below and is shortened to 3.
    float y = p.y <= 9 ? BASELINE + (9 - p.y) * HERSHEY_SCALE
                       : BASELINE - (p.y - 9) * HERSHEY_SCALE * DESCENDER_SCALE;
    return StrokePoint{p.x * HERSHEY_SCALE * xScale, y};
  }));
}

float InkLeft(const StrokeGlyph& g) {
  return Extreme(g, 1e9f, [](float v, StrokePoint p) { return std::min(v, p.x); });
}
float InkRight(const StrokeGlyph& g) {
  return Extreme(g, -1e9f, [](float v, StrokePoint p) { return std::max(v, p.x); });
}
float InkBottom(const StrokeGlyph& g) {
  return Extreme(g, 1e9f, [](float v, StrokePoint p) { return std::min(v, p.y); });
}
float InkTop(const StrokeGlyph& g) {
  return Extreme(g, -1e9f, [](float v, StrokePoint p) { return std::max(v, p.y); });
}
float InkCentre(const StrokeGlyph& g) { return (InkLeft(g) + InkRight(g)) / 2; }

StrokeGlyph Moved(StrokeGlyph glyph, float dx, float dy) {
  return EachPoint(std::move(glyph), [=](StrokePoint p) { return StrokePoint{p.x + dx, p.y + dy}; });
}

StrokeGlyph Placed(StrokeGlyph glyph) {
  if (glyph.strokes.empty()) return glyph;
  // Drawn with a pen of radius PEN, the ink itself then starts at BEARING.
  return Moved(glyph, PEN + BEARING - InkLeft(glyph), 0);
}

// Points at baseY keep their height. In x the scaling is about 0, and Placed then restores the
// left bearing.
StrokeGlyph Scaled(StrokeGlyph glyph, float sx, float sy, float baseY) {
  return Placed(EachPoint(std::move(glyph), [=](StrokePoint p) {
    return StrokePoint{p.x * sx, baseY + (p.y - baseY) * sy};
  }));
}

StrokeGlyph Mirrored(StrokeGlyph glyph) {
  return Placed(EachPoint(std::move(glyph), [](StrokePoint p) { return StrokePoint{-p.x, p.y}; }));
}

StrokeGlyph Flipped(StrokeGlyph glyph, float aboutY) {
  return EachPoint(std::move(glyph), [=](StrokePoint p) { return StrokePoint{p.x, 2 * aboutY - p.y}; });
}

StrokeGlyph Joined(StrokeGlyph a, const StrokeGlyph& b) {
  a.strokes.insert(a.strokes.end(), b.strokes.begin(), b.strokes.end());
  return a;
}

StrokeGlyph Beside(StrokeGlyph a, const StrokeGlyph& b, float gap) {
  // Computed before a is moved from. If a ends at 3.0, b starts at 1.0 and the gap is 0.5, b moves
  // by 2.5.
  float shift = InkRight(a) + gap - InkLeft(b);
  return Joined(std::move(a), Moved(b, shift, 0));
}

StrokeGlyph Lines(std::initializer_list<std::initializer_list<StrokePoint>> strokes) {
  StrokeGlyph glyph;
  for (const auto& s : strokes) glyph.strokes.emplace_back(s);
  return Placed(glyph);
}

// Strokes are numbered from 0 in drawing order. The rest is not placed again, so it still fits
// parts aligned with the full glyph.
StrokeGlyph Without(StrokeGlyph glyph, std::initializer_list<int> strokes) {
  StrokeGlyph out;
  out.extraWidth = glyph.extraWidth;
  for (size_t i = 0; i < glyph.strokes.size(); ++i) {
    if (std::find(strokes.begin(), strokes.end(), int(i)) == strokes.end()) out.strokes.push_back(glyph.strokes[i]);
  }
  return out;
}

FontGlyphRecord OutlineGlyph(const StrokeGlyph& glyph, float pen) {
  OutlineBuilder builder(pen);
  for (const Stroke& s : glyph.strokes) builder.Stroke(s);
  if (glyph.strokes.empty()) {
    if (glyph.width > 0) builder.WidthPoint(glyph.width);
  } else if (glyph.extraWidth > 0) {
    // InkRight is the pen's centre line, so pen is added to reach the edge of the ink before the
    // extra width.
    builder.WidthPoint(InkRight(glyph) + pen + glyph.extraWidth);
  }
  return builder.Take();
}

}  // namespace qov::content
