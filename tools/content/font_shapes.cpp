/*
 * Turns a Unicode number into pen strokes in design units. ShapeOf takes printable ASCII straight
 * from the Latin set, then tries a switch of signs composed or drawn point by point, and after
 * that the Greek, Cyrillic and katakana lookups. Cyrillic calls ShapeOf again to make small
 * letters out of capitals. LoadHersheySet has to succeed first, because the lookups index the
 * three sets by fixed positions without checking. Accents go another way: MarkAnchor picks an x on
 * the base letter and MarkShape draws the mark around it, so the two must agree on the letters
 * they treat specially.
 */
#include "tools/content/font_shapes.h"

#include <cmath>

namespace qov::content {

namespace {

constexpr float CAP_SPAN = CAP_HEIGHT - BASELINE;
constexpr float SMALL_CAPS_X = 0.85f;
// The ratio of the two heights above the baseline, so a capital shrunk by it towards the baseline
// ends at the x-height.
constexpr float SMALL_CAPS_Y = (X_HEIGHT - BASELINE) / CAP_SPAN;
// Pen centre lines of accents over lower-case letters and capitals.
constexpr float MARK_LOW = 6.77f, MARK_HIGH = 7.55f;
constexpr float CAP_MARK_LOW = 8.1f, CAP_MARK_HIGH = 8.62f;

// The set starts at the space, so 'A' (65) is entry 33. The character must be 32 or more, since a
// smaller one would wrap round to a huge index.
StrokeGlyph L(const HersheySet& s, char c) { return FromHershey(s.latin[size_t(c - 32)]); }
// A negative index is not caught here, so the -1 of GreekIndex has to be filtered out by the
// caller.
StrokeGlyph G(const HersheySet& s, int index) { return FromHershey(s.greek[size_t(index)]); }

// Strokes in cap units: x in design units from the left, y 0 at the
// baseline and 1 at the cap height.
StrokeGlyph Cap(std::initializer_list<std::initializer_list<StrokePoint>> strokes) {
  StrokeGlyph glyph;
  for (const auto& s : strokes) {
    Stroke stroke;
    // A y of 0.5 lands halfway up a capital and -0.25 a quarter of the cap span under the
    // baseline.
    for (StrokePoint p : s) stroke.push_back({p.x, BASELINE + p.y * CAP_SPAN});
    glyph.strokes.push_back(stroke);
  }
  // Placed slides the leftmost pen position to the left bearing, so x values matter only relative
  // to each other and may start below zero.
  return Placed(glyph);
}

StrokeGlyph SmallCaps(const StrokeGlyph& capital) { return Scaled(capital, SMALL_CAPS_X, SMALL_CAPS_Y); }

// Adds a level stroke without moving the glyph. A caller whose bar sticks out on the left, such as
// the euro sign, calls Placed afterwards to restore the bearing.
StrokeGlyph Bar(const StrokeGlyph& glyph, float x0, float x1, float y) {
  StrokeGlyph bar;
  bar.strokes.push_back({{x0, y}, {x1, y}});
  return Joined(glyph, bar);
}

// A stroke of one point has no direction; OutlineBuilder::Stroke turns it into a single disc of
// the pen's size.
StrokeGlyph Dot(float x, float y) {
  StrokeGlyph dot;
  dot.strokes.push_back({{x, y}});
  return dot;
}

StrokeGlyph Circle(float cx, float cy, float r, int sides = 16) {
  StrokeGlyph c;
  Stroke s;
  // The loop runs to i == sides so that the first point is repeated and the ring closes. With 16
  // sides each turn is 0.39 rad, under SHARP_TURN, and the ring is one smooth run; with 8 it is
  // 0.79 rad and every corner gets a round join.
  for (int i = 0; i <= sides; ++i) {
    float a = 6.2831853f * float(i) / float(sides);
    s.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  c.strokes.push_back(s);
  return c;
}

// A smaller copy raised to the cap height (superscripts, the trade mark).
StrokeGlyph Superscript(const StrokeGlyph& glyph) {
  StrokeGlyph small = Scaled(glyph, 0.55f, 0.55f);
  // Scaling also lowers the top, so the lift is measured on the shrunken copy.
  return Moved(small, 0, CAP_HEIGHT - InkTop(small));
}

// Sets a raised digit, a full-height slash and a small digit on the baseline. The slash and the
// lower digit already stand at the left bearing when they are moved, so the gaps between pen lines
// come to PEN + BEARING - 0.8 and PEN + BEARING - 0.5.
StrokeGlyph Fraction(const HersheySet& s, char top, char bottom) {
  StrokeGlyph up = Superscript(L(s, top));
  StrokeGlyph down = Scaled(L(s, bottom), 0.55f, 0.55f);
  StrokeGlyph slash = Cap({{{0, 0}, {2.2f, 1}}});
  StrokeGlyph glyph = Joined(up, Moved(slash, InkRight(up) - 0.8f, 0));
  return Joined(glyph, Moved(down, InkRight(glyph) - 0.5f, 0));
}

// A half turn made of two reflections. Flipping about the glyph's own middle keeps its top and
// bottom where they were, so a turned apostrophe stays at quote height.
StrokeGlyph Turned(const StrokeGlyph& glyph) {
  return Mirrored(Flipped(glyph, (InkBottom(glyph) + InkTop(glyph)) / 2));
}

// Upside down so that a cap-height sign hangs to the descender line.
StrokeGlyph Hanging(const StrokeGlyph& glyph) { return Mirrored(Flipped(glyph, (0.56f + CAP_HEIGHT) / 2)); }

// A lower-case stroke letter made taller: the ascender letters of Cyrillic.
StrokeGlyph WithBar(const StrokeGlyph& glyph, float y, float halfLength) {
  // The left ink edge stands for the stem of the letter. The bar is lopsided: with a half length
  // of 1.6 it reaches 0.48 to the left of the stem and 1.6 to the right.
  float x = InkLeft(glyph);
  return Bar(glyph, x - halfLength * 0.3f, x + halfLength, y);
}

// One stroke down the stem, round the bowl and back to the stem at 0.58 of the cap height.
// Cyrillic uses it for 0x042C and as a part of 0x042A and 0x042B.
const StrokeGlyph SOFT_SIGN = Cap({{{0, 1}, {0, 0}, {1.8f, 0}, {2.4f, 0.08f}, {2.65f, 0.29f}, {2.4f, 0.5f},
                                    {1.8f, 0.58f}, {0, 0.58f}}});

// The capitals that small capitals are made from where the capital itself
// is a Latin or Greek letter.
int SharedCapital(int u) {
  // Pairs of a Cyrillic capital and the character whose shape stands in for it. The second number
  // goes back through ShapeOf, so it may be ASCII or Greek; 0x0417 borrows the digit 3.
  static const int SHARED[][2] = {{0x0412, 'B'}, {0x041A, 'K'}, {0x041C, 'M'}, {0x041D, 'H'},
                                  {0x0422, 'T'}, {0x0413, 0x0393}, {0x041F, 0x03A0}, {0x0417, '3'}};
  for (const auto& pair : SHARED) {
    if (pair[0] == u) return pair[1];
  }
  // A capital that is not listed keeps its own number, and ShapeOf then leads to its case in
  // Cyrillic.
  return u;
}

// Draws the capitals and the few small letters that have a case of their own, and derives the
// other small letters from capitals. Returns false for a capital without a case, leaving g as it
// was.
bool Cyrillic(const HersheySet& s, int u, StrokeGlyph& g) {
  const StrokeGlyph el = Cap({{{-0.1f, 0}, {0.5f, 0.3f}, {1.0f, 1}, {3.0f, 1}, {3.0f, 0}}});
  switch (u) {
    case 0x0411: g = Cap({{{3.0f, 1}, {0, 1}, {0, 0}, {1.9f, 0}, {2.5f, 0.08f}, {2.75f, 0.3f}, {2.5f, 0.52f},
                          {1.9f, 0.6f}, {0, 0.6f}}}); return true;
    case 0x0414: g = Cap({{{-0.2f, -0.25f}, {-0.2f, 0}, {3.7f, 0}, {3.7f, -0.25f}},
                          {{0.3f, 0}, {1.0f, 0.5f}, {1.2f, 1}, {3.1f, 1}, {3.1f, 0}}}); return true;
    case 0x0416: g = Cap({{{0, 1}, {2.0f, 0.5f}, {4.0f, 1}}, {{0, 0}, {2.0f, 0.5f}, {4.0f, 0}},
                          {{2.0f, 0}, {2.0f, 1}}}); return true;
    // Mirroring keeps both stems and turns the diagonal of the N the other way.
    case 0x0418: g = Mirrored(L(s, 'N')); return true;
    case 0x041B: g = el; return true;
    case 0x0423: g = Cap({{{0, 1}, {1.9f, 0.32f}}, {{3.8f, 1}, {1.5f, 0.05f}, {0.6f, 0}}}); return true;
    case 0x0426: g = Cap({{{0, 1}, {0, 0}, {3.6f, 0}, {3.6f, -0.25f}}, {{3.2f, 1}, {3.2f, 0}}}); return true;
    case 0x0427: g = Cap({{{0, 1}, {0, 0.6f}, {0.5f, 0.45f}, {3.2f, 0.45f}}, {{3.2f, 1}, {3.2f, 0}}}); return true;
    case 0x0428: g = Cap({{{0, 1}, {0, 0}, {4.4f, 0}, {4.4f, 1}}, {{2.2f, 1}, {2.2f, 0}}}); return true;
    case 0x0429: g = Cap({{{0, 1}, {0, 0}, {4.8f, 0}, {4.8f, -0.25f}}, {{2.2f, 1}, {2.2f, 0}},
                          {{4.4f, 1}, {4.4f, 0}}}); return true;
    case 0x042A: g = Beside(Cap({{{0, 1}, {0.7f, 1}}}), SOFT_SIGN, -0.7f); return true;
    case 0x042B: g = Beside(SOFT_SIGN, Cap({{{0, 0}, {0, 1}}}), 0.8f); return true;
    case 0x042C: g = SOFT_SIGN; return true;
    case 0x042D: {
      StrokeGlyph c = Mirrored(L(s, 'C'));
      // In the mirrored C the opening is on the left, so the bar starts 1.2 in from that side and
      // ends on the curve at the right. 0x0404 does the same on an unmirrored C.
      g = Bar(c, InkLeft(c) + 1.2f, InkRight(c), BASELINE + 0.5f * CAP_SPAN);
      return true;
    }
    // The gap of 0 makes the end of the short link touch the left edge of the O, which is narrowed
    // to 0.8 to keep the letter from growing too wide.
    case 0x042E: g = Beside(Cap({{{0, 1}, {0, 0}}, {{0, 0.5f}, {0.8f, 0.5f}}}), Scaled(L(s, 'O'), 0.8f, 1), 0.0f);
      return true;
    case 0x042F: g = Mirrored(L(s, 'R')); return true;
    case 0x0402: g = Cap({{{0, 1}, {2.4f, 1}}, {{0.9f, 1}, {0.9f, 0}},
                          {{0.9f, 0.55f}, {1.7f, 0.62f}, {2.4f, 0.58f}, {2.85f, 0.42f}, {2.95f, 0.1f},
                           {2.75f, -0.1f}, {2.3f, -0.2f}}}); return true;
    case 0x040B: g = Cap({{{0, 1}, {2.4f, 1}}, {{0.9f, 1}, {0.9f, 0}},
                          {{0.9f, 0.55f}, {1.8f, 0.62f}, {2.6f, 0.55f}, {2.9f, 0.35f}, {2.9f, 0}}}); return true;
    case 0x0404: {
      StrokeGlyph c = L(s, 'C');
      g = Bar(c, InkLeft(c), InkRight(c) - 1.2f, BASELINE + 0.5f * CAP_SPAN);
      return true;
    }
    case 0x0409: g = Joined(el, Cap({{{3.0f, 0}, {4.6f, 0}, {5.2f, 0.08f}, {5.45f, 0.29f}, {5.2f, 0.5f},
                                      {4.6f, 0.58f}, {3.0f, 0.58f}}})); return true;
    case 0x040A: g = Cap({{{0, 1}, {0, 0}}, {{0, 0.55f}, {3.0f, 0.55f}},
                          {{3.0f, 1}, {3.0f, 0}, {4.6f, 0}, {5.2f, 0.08f}, {5.45f, 0.29f}, {5.2f, 0.5f},
                           {4.6f, 0.58f}, {3.0f, 0.58f}}}); return true;
    case 0x040F: g = Cap({{{0, 1}, {0, 0}, {3.2f, 0}, {3.2f, 1}}, {{1.6f, 0}, {1.6f, -0.25f}}}); return true;
    case 0x0490: g = Cap({{{0, 0}, {0, 1}, {2.6f, 1}, {2.6f, 1.2f}}}); return true;
    case 0x0431: g = Joined(L(s, '6'), Cap({{{1.2f, 0.98f}, {2.8f, 1.08f}}})); return true;
    case 0x0444: {
      StrokeGlyph o = L(s, 'o');
      float x = InkCentre(o);
      StrokeGlyph stem;
      // The stroke is added directly because Cap and Lines would shift it to the left bearing,
      // away from the centre of the o.
      stem.strokes.push_back({{x, CAP_HEIGHT}, {x, 0.56f}});
      g = Joined(o, stem);
      return true;
    }
    case 0x0452: g = WithBar(L(s, 'h'), 6.4f, 1.6f); return true;
    case 0x045B: g = WithBar(L(s, 'h'), 6.4f, 1.6f); return true;
    default: break;
  }
  // Lower case as small capitals of the upper case (same layout, -0x20 or
  // -0x50 in Unicode).
  int upper = u >= 0x0430 && u <= 0x044F ? u - 0x20 : (u >= 0x0450 && u <= 0x045F ? u - 0x50 : (u == 0x0491 ? 0x0490 : 0));
  // For example, 0x0432 gives 0x0412, which SharedCapital turns into 'B', and 0x0459 gives 0x0409,
  // drawn above. No capital falls into the small-letter ranges, so the call back through ShapeOf
  // goes one level deep.
  if (upper) {
    StrokeGlyph capital;
    // Fails for a letter whose capital is not drawn here, such as 0x0430 with its capital 0x0410.
    if (!ShapeOf(s, SharedCapital(upper), capital)) return false;
    g = SmallCaps(capital);
    return true;
  }
  return false;
}

// Hershey japanese.jhf positions of the half-width katakana U+FF71..U+FF9D.
const int KANA[] = {113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
                    129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144,
                    145, 146, 147, 148, 150, 152, 153, 154, 155, 156, 157, 158, 163};

// Looks the sign up by position in the Japanese set. The highest position used is 163, which is
// why LoadHersheySet demands at least 164 glyphs.
bool Kana(const HersheySet& s, int u, StrokeGlyph& g) {
  auto full = [&](int index) { return FromHershey(s.japanese[size_t(index)], 0.72f); };
  // The 0.75 comes on top of the narrowing in full, so a small kana has 0.54 of the original width
  // in proportion.
  auto small = [&](int index) { return Scaled(full(index), 0.75f, 0.75f); };
  if (u >= 0xFF71 && u <= 0xFF9D) {
    g = full(KANA[u - 0xFF71]);
    return true;
  }
  if (u >= 0xFF67 && u <= 0xFF6B) {
    // The five small vowels are shrunken copies of entries 113 to 117, the same ones that U+FF71
    // to U+FF75 use at full size.
    g = small(113 + (u - 0xFF67));
    return true;
  }
  // Half the height of a capital, unlike the mid in ShapeOf, which is half the x-height.
  const float mid = (BASELINE + CAP_HEIGHT) / 2;
  switch (u) {
    case 0xFF66: g = full(162); return true;
    // This and the next three reuse full-size entries of KANA: 148, 150 and 152 belong to U+FF94,
    // U+FF95 and U+FF96, and 130 to U+FF82.
    case 0xFF6C: g = small(148); return true;
    case 0xFF6D: g = small(150); return true;
    case 0xFF6E: g = small(152); return true;
    case 0xFF6F: g = small(130); return true;
    case 0xFF61: g = Placed(Circle(0, BASELINE + 0.5f, 0.5f, 10)); return true;
    case 0xFF62: g = Lines({{{0, CAP_HEIGHT}, {0, mid}}, {{0, CAP_HEIGHT}, {1.2f, CAP_HEIGHT}}}); return true;
    case 0xFF63: g = Lines({{{1.2f, BASELINE + 2.2f}, {1.2f, BASELINE}}, {{1.2f, BASELINE}, {0, BASELINE}}});
      return true;
    case 0xFF64: g = Lines({{{0, BASELINE + 0.9f}, {0.6f, BASELINE}}}); return true;
    case 0xFF65: g = Placed(Dot(0, mid)); return true;
    case 0xFF70: g = Lines({{{0, mid}, {3.6f, mid}}}); return true;
    case 0xFF9E: g = Lines({{{0, CAP_HEIGHT}, {0.4f, CAP_HEIGHT - 0.8f}}, {{0.9f, CAP_HEIGHT}, {1.3f, CAP_HEIGHT - 0.8f}}});
      return true;
    case 0xFF9F: g = Placed(Circle(0, CAP_HEIGHT - 0.45f, 0.45f, 10)); return true;
    default: return false;
  }
}

// Greek letters in the order of the Hershey Greek font (from 'A' and 'a').
int GreekIndex(int u) {
  // Unicode leaves 0x03A2 unassigned but the Hershey order has no hole, so later capitals step
  // back by one: 0x03A3 gives 33 + 18 - 1 = 50.
  if (u >= 0x0391 && u <= 0x03A9 && u != 0x03A2) return 33 + (u - 0x0391) - (u > 0x03A2 ? 1 : 0);
  // The final sigma 0x03C2 is left out in the same way, so 0x03C3 gives 82. ShapeOf draws the
  // final sigma itself.
  if (u >= 0x03B1 && u <= 0x03C9 && u != 0x03C2) return 65 + (u - 0x03B1) - (u > 0x03C2 ? 1 : 0);
  return -1;
}

}  // namespace

// The reads stop at the first failure, so error names the font that could not be read, and set may
// then be partly filled. The size test protects the unchecked indexing: the highest positions used
// are 94 for Latin, 88 for Greek and 163 for Japanese.
bool LoadHersheySet(const std::string& folder, HersheySet& set, std::string& error) {
  return ReadHersheyFont(folder + "/futural.jhf", set.latin, error) &&
         ReadHersheyFont(folder + "/greeks.jhf", set.greek, error) &&
         ReadHersheyFont(folder + "/japanese.jhf", set.japanese, error) &&
         (set.latin.size() >= 96 && set.greek.size() >= 96 && set.japanese.size() >= 164
              ? true
              : (error = "Hershey fonts in " + folder + " are incomplete", false));
}

// The order of the tests decides which drawing wins: ASCII, then the switch, then the ranges. When
// it returns false the caller must not rely on g.
bool ShapeOf(const HersheySet& s, int u, StrokeGlyph& g) {
  if (u > 32 && u < 127) {
    g = L(s, char(u));
    return true;
  }
  const float mid = (BASELINE + X_HEIGHT) / 2;
  const float dash = mid + 0.1f;
  switch (u) {
    // A blank has no strokes to measure, so it carries an explicit width, which OutlineGlyph reads
    // only for strokeless glyphs. Assigning a new glyph also clears whatever g held.
    case 0x20: case 0xA0: g = StrokeGlyph(); g.width = 1.6f; return true;
    case 0x7F: g = Cap({{{0, 0}, {0, 1}, {3.2f, 1}, {3.2f, 0}, {0, 0}}}); return true;
    case 0x20AC: {
      StrokeGlyph c = L(s, 'C');
      float x0 = InkLeft(c) - 0.4f, x1 = InkLeft(c) + 2.0f;
      // The bars begin 0.4 to the left of the C, so the whole sign is placed again.
      g = Placed(Bar(Bar(c, x0, x1, BASELINE + 0.6f * CAP_SPAN), x0, x1, BASELINE + 0.4f * CAP_SPAN));
      return true;
    }
    case 0x201A: g = L(s, ','); return true;
    case 0x201E: g = Beside(L(s, ','), L(s, ','), 0.35f); return true;
    case 0x0192: g = L(s, 'f'); return true;
    case 0x2026: g = Beside(Beside(L(s, '.'), L(s, '.'), 0.8f), L(s, '.'), 0.8f); return true;
    case 0x2020: g = Cap({{{1.0f, 1.05f}, {1.0f, -0.2f}}, {{0, 0.7f}, {2.0f, 0.7f}}}); return true;
    case 0x2021: g = Cap({{{1.0f, 1.05f}, {1.0f, -0.2f}}, {{0, 0.7f}, {2.0f, 0.7f}}, {{0, 0.2f}, {2.0f, 0.2f}}});
      return true;
    // A free-standing accent is the combining mark drawn for letter 0. The x of 0.9 is only
    // provisional, because Placed moves the mark to the left bearing once MarkShape has succeeded.
    case 0x02C6: return MarkShape(0x0302, 0, StrokeGlyph(), 0, false, 0.9f, g) && (g = Placed(g), true);
    case 0x02DC: return MarkShape(0x0303, 0, StrokeGlyph(), 0, false, 0.9f, g) && (g = Placed(g), true);
    case 0x2030: g = Beside(L(s, '%'), Scaled(L(s, 'o'), 0.6f, 0.6f), 0.4f); return true;
    // Scaling about mid instead of the default height keeps the sign centred on small letters. The
    // double quotes 0x00AB and 0x00BB are built from this shape.
    case 0x2039: g = Scaled(L(s, '<'), 0.6f, 0.7f, mid); return true;
    case 0x203A: g = Scaled(L(s, '>'), 0.6f, 0.7f, mid); return true;
    // A negative gap makes the letters overlap, here by 1.1, so that they read as one ligature.
    case 0x0152: g = Beside(L(s, 'O'), L(s, 'E'), -1.1f); return true;
    case 0x0153: g = Beside(L(s, 'o'), L(s, 'e'), -0.6f); return true;
    case 0x2018: g = Turned(L(s, '\'')); return true;
    case 0x2019: g = L(s, '\''); return true;
    case 0x201C: g = Beside(Turned(L(s, '\'')), Turned(L(s, '\'')), 0.45f); return true;
    case 0x201D: g = Beside(L(s, '\''), L(s, '\''), 0.45f); return true;
    case 0x2022: g = Placed(Circle(0, mid, 0.35f, 8)); return true;
    case 0x2013: g = Lines({{{0, dash}, {3.2f, dash}}}); return true;
    case 0x2014: case 0x2015: g = Lines({{{0, dash}, {6.0f, dash}}}); return true;
    case 0x2122: g = Beside(Superscript(L(s, 'T')), Superscript(L(s, 'M')), 0.3f); return true;
    case 0x00A1: g = Hanging(L(s, '!')); return true;
    case 0x00BF: g = Hanging(L(s, '?')); return true;
    case 0x00A2: {
      StrokeGlyph c = L(s, 'c');
      float x = InkCentre(c) + 0.2f;
      StrokeGlyph line;
      // The line runs through the c and stands out 0.7 above the x-height and 0.7 below the
      // baseline.
      line.strokes.push_back({{x, X_HEIGHT + 0.7f}, {x, BASELINE - 0.7f}});
      g = Joined(c, line);
      return true;
    }
    case 0x00A3: g = Cap({{{3.0f, 0.85f}, {2.6f, 1}, {1.8f, 1}, {1.3f, 0.8f}, {1.2f, 0.4f}, {0.9f, 0.1f}, {0, 0},
                           {3.2f, 0}},
                          {{0.3f, 0.5f}, {2.4f, 0.5f}}}); return true;
    case 0x00A4: {
      g = Circle(0, mid, 0.9f, 12);
      for (float dx : {-1.0f, 1.0f}) {
        // Four arms, one for each pair of signs. They start 0.64 x 1.414 = 0.905 from the centre,
        // practically on the ring of radius 0.9, and end at 1.56.
        for (float dy : {-1.0f, 1.0f}) g.strokes.push_back({{0.64f * dx, mid + 0.64f * dy}, {1.1f * dx, mid + 1.1f * dy}});
      }
      g = Placed(g);
      return true;
    }
    case 0x00A5: {
      StrokeGlyph y = L(s, 'Y');
      float x0 = InkLeft(y) + 0.6f, x1 = InkRight(y) - 0.6f;
      g = Bar(Bar(y, x0, x1, BASELINE + 0.38f * CAP_SPAN), x0, x1, BASELINE + 0.16f * CAP_SPAN);
      return true;
    }
    case 0x00A6: g = Cap({{{0, 1.05f}, {0, 0.6f}}, {{0, 0.4f}, {0, -0.15f}}}); return true;
    case 0x00A7: g = Joined(Moved(Scaled(L(s, 'S'), 0.6f, 0.5f), 0, 2.0f), Scaled(L(s, 'S'), 0.6f, 0.5f));
      return true;
    case 0x00A8: return MarkShape(0x0308, 0, StrokeGlyph(), 0, true, 0.9f, g) && (g = Placed(g), true);
    case 0x00A9: case 0x00AE: {
      StrokeGlyph ring = Placed(Circle(0, BASELINE + CAP_SPAN / 2, CAP_SPAN / 2, 20));
      StrokeGlyph inner = Scaled(L(s, u == 0xA9 ? 'C' : 'R'), 0.5f, 0.5f);
      // The half-size letter leaves half the cap span free, so a lift of a quarter centres it in
      // the ring. Its x is corrected by the difference of the two centres.
      inner = Moved(inner, InkCentre(ring) - InkCentre(inner), CAP_SPAN / 4);
      g = Joined(ring, inner);
      return true;
    }
    case 0x00AA: case 0x00BA: {
      StrokeGlyph small = Superscript(L(s, u == 0xAA ? 'a' : 'o'));
      g = Bar(small, InkLeft(small), InkRight(small), InkBottom(small) - 0.5f);
      return true;
    }
    case 0x00AB: { StrokeGlyph one; ShapeOf(s, 0x2039, one); g = Beside(one, one, 0.1f); return true; }
    case 0x00BB: { StrokeGlyph one; ShapeOf(s, 0x203A, one); g = Beside(one, one, 0.1f); return true; }
    case 0x00AC: g = Lines({{{0, mid + 0.5f}, {3.0f, mid + 0.5f}, {3.0f, mid - 0.4f}}}); return true;
    case 0x00AD: g = L(s, '-'); return true;
    case 0x00AF: g = Lines({{{0, CAP_HEIGHT + 0.8f}, {3.0f, CAP_HEIGHT + 0.8f}}}); return true;
    case 0x00B0: g = Placed(Circle(0, CAP_HEIGHT - 0.4f, 0.55f, 12)); return true;
    // L returns a placed glyph, so the plus begins at PEN + BEARING and the bar matches its width.
    case 0x00B1: g = Bar(L(s, '+'), PEN + BEARING, InkRight(L(s, '+')), BASELINE); return true;
    case 0x00B2: g = Superscript(L(s, '2')); return true;
    case 0x00B3: g = Superscript(L(s, '3')); return true;
    case 0x00B9: g = Superscript(L(s, '1')); return true;
    case 0x00B4: return MarkShape(0x0301, 0, StrokeGlyph(), 0, false, 0.9f, g) && (g = Placed(g), true);
    case 0x00B5: g = G(s, GreekIndex(0x03BC)); return true;
    case 0x00B6: g = Cap({{{2.2f, 0}, {2.2f, 1}, {0.9f, 1}, {0.2f, 0.85f}, {0, 0.7f}, {0.2f, 0.55f}, {0.9f, 0.45f},
                           {2.2f, 0.45f}},
                          {{3.0f, 1}, {3.0f, 0}}}); return true;
    case 0x00B7: g = Placed(Dot(0, mid)); return true;
    case 0x00B8: return MarkShape(0x0327, 0, StrokeGlyph(), 0, false, 0.9f, g) && (g = Placed(g), true);
    case 0x00BC: g = Fraction(s, '1', '4'); return true;
    case 0x00BD: g = Fraction(s, '1', '2'); return true;
    case 0x00BE: g = Fraction(s, '3', '4'); return true;
    case 0x00C6: g = Cap({{{0, 0}, {2.4f, 1}, {5.0f, 1}}, {{0.9f, 0.38f}, {2.4f, 0.38f}}, {{2.4f, 1}, {2.4f, 0}, {5.0f, 0}},
                          {{2.4f, 0.52f}, {4.4f, 0.52f}}}); return true;
    case 0x00E6: g = Beside(L(s, 'a'), L(s, 'e'), -0.9f); return true;
    case 0x00D0: case 0x0110: {
      StrokeGlyph d = L(s, 'D');
      float x = InkLeft(d);
      // Both code points share this drawing. The bar sticks out 0.5 to the left of the stem, hence
      // the new placing.
      g = Placed(Bar(d, x - 0.5f, x + 1.2f, BASELINE + CAP_SPAN / 2));
      return true;
    }
    case 0x00F0: g = G(s, GreekIndex(0x03B4)); return true;
    case 0x00D7: g = Lines({{{0, mid - 1.3f}, {2.6f, mid + 1.3f}}, {{0, mid + 1.3f}, {2.6f, mid - 1.3f}}}); return true;
    // The dots are joined at the centre of the hyphen and must not be placed on their own, or they
    // would slide to the left edge.
    case 0x00F7: g = Joined(L(s, '-'), Joined(Dot(InkCentre(L(s, '-')), mid + 1.3f), Dot(InkCentre(L(s, '-')), mid - 1.1f)));
      return true;
    case 0x00D8: case 0x00F8: {
      StrokeGlyph o = L(s, u == 0xD8 ? 'O' : 'o');
      StrokeGlyph slash;
      // The slash overshoots the letter by 0.2 at the sides and 0.3 at top and bottom, measured
      // from its ink, so one rule fits both sizes.
      slash.strokes.push_back({{InkLeft(o) - 0.2f, InkBottom(o) - 0.3f}, {InkRight(o) + 0.2f, InkTop(o) + 0.3f}});
      g = Placed(Joined(o, slash));
      return true;
    }
    // Relies on stroke 0 of the Hershey P being its stem. Without and Moved leave x alone, so the
    // lowered bowl still meets the new stem at the left bearing.
    case 0x00DE: g = Joined(Cap({{{0, 0}, {0, 1}}}), Moved(Without(L(s, 'P'), {0}), 0, -0.2f * CAP_SPAN)); return true;
    // Lines puts the extra stroke at the left bearing, where the leftmost ink of the placed p also
    // is, and so lengthens its stem upwards.
    case 0x00FE: g = Joined(L(s, 'p'), Lines({{{0, CAP_HEIGHT}, {0, X_HEIGHT}}})); return true;
    case 0x00DF: g = G(s, GreekIndex(0x03B2)); return true;
    // Depends on the dot being the first stroke of the Hershey i.
    case 0x0131: g = Without(L(s, 'i'), {0}); return true;
    case 0x0111: {
      StrokeGlyph d = L(s, 'd');
      float x = InkRight(d);
      // Measured from the right edge, where the d has its stem.
      g = Bar(d, x - 1.3f, x + 0.45f, 6.4f);
      return true;
    }
    case 0x0141: case 0x0142: {
      StrokeGlyph l = L(s, u == 0x0141 ? 'L' : 'l');
      float x = InkLeft(l), y = BASELINE + 0.45f * CAP_SPAN;
      StrokeGlyph slash;
      slash.strokes.push_back({{x - 0.55f, y - 0.45f}, {x + 0.75f, y + 0.45f}});
      g = Placed(Joined(l, slash));
      return true;
    }
    case 0x2116: {
      StrokeGlyph o = Superscript(L(s, 'o'));
      g = Beside(L(s, 'N'), Bar(o, InkLeft(o), InkRight(o), InkBottom(o) - 0.5f), 0.3f);
      return true;
    }
    // Drawn by hand because GreekIndex skips this letter.
    case 0x03C2: g = Lines({{{2.4f, 5.15f}, {1.6f, 5.45f}, {0.9f, 5.25f}, {0.4f, 4.7f}, {0.3f, 3.9f}, {0.6f, 3.1f},
                             {1.4f, 2.6f}, {2.1f, 2.1f}, {2.15f, 1.5f}, {1.6f, 1.0f}}}); return true;
    default: break;
  }
  int greek = GreekIndex(u);
  if (greek >= 0) {
    g = G(s, greek);
    return true;
  }
  if ((u >= 0x0400 && u <= 0x045F) || u == 0x0490 || u == 0x0491) return Cyrillic(s, u, g);
  if (u >= 0xFF61 && u <= 0xFF9F) return Kana(s, u, g);
  return false;
}

// Among the small Latin letters only those with an ascender count; i and j do not.
bool TallLetter(int u) {
  if ((u >= 'A' && u <= 'Z') || (u >= 0x0391 && u <= 0x03A9) || (u >= 0x0400 && u <= 0x042F)) return true;
  return u == 'b' || u == 'd' || u == 'f' || u == 'h' || u == 'k' || u == 'l' || u == 't';
}

bool MarkBelow(int mark, int) { return mark == 0x0326 || mark == 0x0327 || mark == 0x0328; }

// Gives the x to hand to MarkShape. The tests run from special to general, so a d with a caron
// gets the place beside its stem and not the shift towards its bowl.
float MarkAnchor(int mark, const StrokeGlyph& base, int u) {
  if (mark == 0x0328) return InkRight(base) - 0.45f;
  // The same four letters are listed in MarkShape, which draws this caron as a short stroke.
  // Change both lists together, or a full caron would land beside the letter.
  if (mark == 0x030C && (u == 'd' || u == 'l' || u == 't' || u == 'L')) return InkRight(base) + 0.55f;
  if (u == 'd' && mark != 0x0327) return InkCentre(base) - 0.4f;
  return InkCentre(base);
}

// Clears the result, then handles the marks whose form depends on the letter before the plain
// ones. Marks under the letter use fixed heights, so capital has no effect on them.
bool MarkShape(int mark, int second, const StrokeGlyph&, int u, bool capital, float c, StrokeGlyph& g) {
  float lo = capital ? CAP_MARK_LOW : MARK_LOW, hi = capital ? CAP_MARK_HIGH : MARK_HIGH;
  float midY = (lo + hi) / 2;
  g = StrokeGlyph();
  auto line = [&](std::initializer_list<StrokePoint> points) { g.strokes.emplace_back(points); };
  // A cedilla becomes a comma below for these letters. Others, such as s or c, go on to the real
  // cedilla in the switch.
  bool comma = mark == 0x0326 || (mark == 0x0327 && (u == 'k' || u == 'l' || u == 'n' || u == 'r' || u == 'K' ||
                                                     u == 'L' || u == 'N' || u == 'R' || u == 'G'));
  if (mark == 0x0327 && u == 'g') {  // the turned comma over g
    line({{c + 0.15f, lo}, {c - 0.05f, lo + 0.35f}, {c + 0.15f, hi + 0.1f}});
    return true;
  }
  if (mark == 0x030C && (u == 'd' || u == 'l' || u == 't' || u == 'L')) {  // a caron beside the stem
    // The stroke is 0.8 high, from 6.2 down to 5.4 beside a t and from 7.0 down to 6.2 beside the
    // others.
    float top = u == 't' ? 6.2f : 7.0f;
    line({{c + 0.1f, top}, {c - 0.15f, top - 0.8f}});
    return true;
  }
  if (comma) {
    line({{c + 0.1f, 1.05f}, {c - 0.2f, 0.55f}});
    return true;
  }
  switch (mark) {
    case 0x0301:
      // An acute takes no second mark; the break leads to the false at the end.
      if (second) break;
      line({{c - 0.2f, lo}, {c + 0.4f, hi}});
      return true;
    case 0x0300: line({{c + 0.2f, lo}, {c - 0.4f, hi}}); return true;
    case 0x0302: line({{c - 0.6f, lo}, {c, hi}, {c + 0.6f, lo}}); return true;
    case 0x030C: line({{c - 0.6f, hi}, {c, lo}, {c + 0.6f, hi}}); return true;
    case 0x0303:
      line({{c - 0.75f, lo + 0.05f}, {c - 0.45f, hi}, {c - 0.1f, hi - 0.1f}, {c + 0.25f, lo + 0.1f}, {c + 0.5f, lo},
            {c + 0.75f, hi - 0.05f}});
      return true;
    case 0x0304: line({{c - 0.7f, midY}, {c + 0.7f, midY}}); return true;
    case 0x0306:
      line({{c - 0.65f, hi}, {c - 0.45f, lo + 0.15f}, {c, lo}, {c + 0.45f, lo + 0.15f}, {c + 0.65f, hi}});
      return true;
    case 0x0307: g.strokes.push_back({{c, midY}}); return true;
    case 0x0308:
      g.strokes.push_back({{c - 0.6f, midY}});
      g.strokes.push_back({{c + 0.6f, midY}});
      // The tonos fits between the dots, which stand 0.6 to either side. Other values of second
      // are ignored here.
      if (second == 0x0301) line({{c - 0.15f, lo}, {c + 0.25f, hi + 0.1f}});
      return true;
    // Ten sides turn by 0.63 rad each, just under SHARP_TURN, so the ring stays smooth.
    case 0x030A: g = Circle(c, midY + 0.05f, 0.42f, 10); return true;
    case 0x030B:
      line({{c - 0.55f, lo}, {c - 0.1f, hi}});
      line({{c + 0.1f, lo}, {c + 0.55f, hi}});
      return true;
    case 0x0327: line({{c, 1.45f}, {c + 0.15f, 1.1f}, {c + 0.45f, 0.95f}, {c + 0.35f, 0.6f}, {c - 0.3f, 0.5f}});
      return true;
    case 0x0328: line({{c + 0.1f, 1.55f}, {c - 0.25f, 1.05f}, {c - 0.1f, 0.7f}, {c + 0.3f, 0.62f}}); return true;
    default: break;
  }
  // The shape is empty at this point, since nothing was drawn for the mark.
  return false;
}

}  // namespace qov::content
