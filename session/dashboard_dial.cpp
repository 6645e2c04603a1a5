// Drawing the dashboard dials: scale marks, numbers, the label and the
// needle as untextured quads through the screen batch, the digital speed
// readout and the clock of the computer's local time.
#include "session/dashboard_dial.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/colour.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/maths.h"
#include "ui/font_draw.h"
#include "ui/interface_draw.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

namespace {

// The red of the marks from the warning mark on.
constexpr int WARNING_RED = 200, WARNING_GREEN = 16, WARNING_BLUE = 16;
// The clock reads the local time again after this much of the game clock.
constexpr uint32_t CLOCK_READ_MS = 60000;
// km/h and mph per m/s.
constexpr float KMH_PER_MS = 3.6f, MPH_PER_MS = 2.237f;

// The installed clock source, called by Draw through this pointer. It holds a working function
// from the start, so no call to UseDialTimeReader is needed first.
constinit LocalTimeReader localTimeReader = ReadComputerTime;
int cachedMinute = 0;
// Draw stores the hour modulo 12, so a real reading is 0 to 11 and 12 stays free as the mark for
// "read again".
int cachedHour = 12;  // 12: not read yet
uint32_t lastClockRead = 0;

// Dimming shifts each channel right by one bit before packing, so 201 becomes 100 and no bit
// spills into the neighbouring channel.
uint32_t DialColour(const Colour& c, int dim) {
  const int shift = dim ? 1 : 0;
  return PackColourXRGB(c.red >> shift, c.green >> shift, c.blue >> shift);
}

// Marks between value 0 and the end of the scale.
int MarkIntervals(const DashboardDial& d) {
  // Without a positive step and maximum there are no intervals, which keeps the divisions here and
  // in DialMarks away from zero.
  if (d.scaleStep <= 0 || d.scaleMaximum <= 0) return 0;
  // The marks spread over the whole angleRange while the needle scales by scaleMaximum, so the two
  // agree when the step divides the maximum: 8000 by 1000 gives 8 intervals, or 16 on a half-step
  // dial.
  const int n = d.scaleMaximum / d.scaleStep;
  return d.kind == DIAL_HALF_STEP ? 2 * n : n;
}

// Writes only for marks that carry a number and otherwise leaves `out` as it was, so the caller
// hands in an empty text. The choice goes by the mark's index, not its value: a decimal dial
// numbers every fourth mark and prints 15 as "1.5"; a clock of twelve steps of 1 numbers 3, 6 and
// 9.
void MarkText(const DashboardDial& d, int i, float value, char* out, size_t size) {
  const int v = static_cast<int>(value);
  switch (d.kind) {
    case DIAL_NUMBERED:
      if (i % 4 == 0) snprintf(out, size, "%d", v);
      break;
    case DIAL_HALF_STEP:
      if (i % 2 == 0) snprintf(out, size, "%d", v);
      break;
    case DIAL_DECIMAL:
      if (i % 4 == 0) snprintf(out, size, "%d.%d", v / 10, v % 10);
      break;
    case DIAL_CLOCK:
      if (i % 3 == 0 && i != 0) snprintf(out, size, "%d", v);
      break;
    case DIAL_GAUGE:
      if (i % 10 == 0) snprintf(out, size, "%d", v / 10);
      break;
    default: break;
  }
}

bool MarkIsLong(const DashboardDial& d, int i) {
  switch (d.kind) {
    case DIAL_CLOCK: return i % 3 == 0;
    case DIAL_GAUGE: return i % 10 == 0;
    default: return i % 2 == 0;  // even marks, whole steps of the half-step dial
  }
}

// A quad along the radius at `angle` from `inner` to `outer` of the ring
// radii, `half` of them wide to each side.
void RadialQuad(const DashboardDial& d, float angle, float inner, float outer, float ringX, float ringY, float half,
                uint32_t colour) {
  const float c = Cos(angle), s = Sin(angle);
  // The perpendicular of (c, -s) on the screen, whose y grows downwards.
  const float px = s * half * ringX, py = c * half * ringY;
  const float x0 = d.centreX + inner * ringX * c, y0 = d.centreY - inner * ringY * s;
  const float x1 = d.centreX + outer * ringX * c, y1 = d.centreY - outer * ringY * s;
  // The corners run round the quad, inner to outer along one edge and back along the other; taking
  // them crosswise would fold it.
  const float xs[4] = {x0 - px, x1 - px, x1 + px, x0 + px};
  const float ys[4] = {y0 - py, y1 - py, y1 + py, y0 + py};
  AddFilledQuad(xs, ys, colour);
}

void DrawDigitalSpeed(const DashboardDial& d, int dim) {
  int shown = 0;
  char digits[3][2];
  if (!DigitalSpeedDigits(d.value, MilesKm, &shown, digits)) return;
  const float r = d.radiusX, h = d.radiusY;
  const uint32_t colour = DialColour(ClockTextColour, dim);
  const TextGroup group;
  // Right edges of the hundreds, tens and units. Each digit has a fixed place, so the units don't
  // move when a higher digit appears or goes.
  const float xs[3] = {d.centreX - 1.2f * r, d.centreX - 0.6f * r, d.centreX};
  for (int k = 0; k < 3; ++k) {
    if (digits[k][0]) DrawTextRight(digits[k], xs[k], d.centreY, r, h, colour, CURSOR_NONE, InterfaceCodePage());
  }
  DrawText(MilesKm ? TX_3a_smallkmh : TX_3a_smallmph, d.centreX + 0.25f * r, d.centreY + 0.6f * h, 0.25f * r,
           0.25f * h, colour, CURSOR_NONE, InterfaceCodePage());
}

}  // namespace

void UseDialTimeReader(LocalTimeReader reader) { localTimeReader = reader; }

void ReadComputerTime(int* hour, int* minute) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  *hour = local.tm_hour;
  *minute = local.tm_min;
}

void ResetDialClock() {
  cachedHour = 12;
  cachedMinute = 0;
  lastClockRead = 0;
}

// Turns the speed into three one-character strings, leaving out leading zeros but keeping a zero
// behind a hundreds digit: 28 m/s is 100.8 km/h, cut to 100 and given as "1", "0", "0", while 2
// m/s is 7.2 and gives only "7" in the units. On false neither output is written.
bool DigitalSpeedDigits(float speed, int milesKm, int* shown, char digits[3][2]) {
  const float inUnit = speed * (milesKm ? KMH_PER_MS : MPH_PER_MS);
  // Cut to a whole number; a reading that is not a number shows nothing.
  if (!(inUnit > -1000.0f && inUnit < 1000.0f)) return false;
  // The range test above keeps this conversion defined and the hundreds to one digit. The cut is
  // towards zero and the sign is dropped, so reversing at -19.8 shows 19.
  int v = static_cast<int>(inUnit);
  if (v < 0) v = -v;
  *shown = v;
  const int hundreds = v / 100, tens = v / 10 % 10, units = v % 10;
  digits[0][0] = hundreds ? static_cast<char>('0' + hundreds) : 0;
  digits[1][0] = hundreds || tens ? static_cast<char>('0' + tens) : 0;
  digits[2][0] = static_cast<char>('0' + units);
  for (int k = 0; k < 3; ++k) digits[k][1] = 0;
  return true;
}

// Builds the marks in rising value, so Draw can use the same list twice, for the lines and for the
// numbers. It stops at `capacity` and answers 0 for a kind outside the analogue ones or a scale
// without intervals.
int DialMarks(const DashboardDial& d, DialMark* marks, int capacity) {
  if (d.kind < DIAL_NUMBERED || d.kind > DIAL_GAUGE) return 0;
  const int n = MarkIntervals(d);
  if (n <= 0) return 0;
  const float between = d.angleRange / static_cast<float>(n);
  // Every mark from 0 to the end of the scale; the clock's last would sit
  // on its first.
  const int count = d.kind == DIAL_CLOCK ? n : n + 1;
  const float valueStep = d.kind == DIAL_HALF_STEP ? d.scaleStep * 0.5f : static_cast<float>(d.scaleStep);
  bool red = false;
  int written = 0;
  for (int i = 0; i < count && written < capacity; ++i) {
    DialMark& m = marks[written++];
    // Clearing the mark empties its text, which MarkText leaves alone for marks without a number.
    m = DialMark{};
    m.value = valueStep * static_cast<float>(i);
    m.angle = d.startAngle + between * static_cast<float>(i);
    m.isLong = MarkIsLong(d, i);
    // The flag stays set once a mark's value equals warningMark, so that mark and the ones after
    // it are red. The test is for equality: a warning value lying between two marks turns none
    // red.
    if (d.warningMark >= 0 && m.value == static_cast<float>(d.warningMark)) red = true;
    m.red = red;
    MarkText(d, i, m.value, m.text, sizeof m.text);
  }
  return written;
}

float DialNeedleAngle(const DashboardDial& d) {
  if (d.scaleMaximum == 0) return d.startAngle;
  // The value isn't clamped, so a reading above the maximum carries the needle past the end of the
  // scale. With a maximum of 8000 and a range of -4 rad, a value of 2000 turns it -1 rad from
  // startAngle.
  return d.startAngle + d.value / static_cast<float>(d.scaleMaximum) * d.angleRange;
}

void ClockHandAngles(const DashboardDial& d, int hour, int minute, float* hourAngle, float* minuteAngle) {
  // Both hands are placed in scale values, which are hours on a scale of 12. At 3:30 the hour hand
  // stands at about 3.5 and the minute hand at 30 * 0.2 = 6.
  const float perValue = d.scaleMaximum ? d.angleRange / static_cast<float>(d.scaleMaximum) : 0.0f;
  *hourAngle = d.startAngle + (static_cast<float>(hour) + static_cast<float>(minute) * 0.01667f) * perValue;
  *minuteAngle = d.startAngle + static_cast<float>(minute) * 0.2f * perValue;
}

void DashboardDial::DrawNeedle(float angle, float tipX, float tipY, float widthX, float widthY, int dim) const {
  const float c = Cos(angle), s = Sin(angle);
  const float tx = centreX + tipX * c, ty = centreY - tipY * s;
  // The needle runs on behind the centre for 0.16 of its length. It tapers too: the half width is
  // 0.033 at this tail and 0.022 at the tip.
  const float bx = centreX - 0.16f * tipX * c, by = centreY + 0.16f * tipY * s;
  const float hx = widthX * s, hy = widthY * c;
  const float xs[4] = {tx - 0.022f * hx, tx + 0.022f * hx, bx + 0.033f * hx, bx - 0.033f * hx};
  const float ys[4] = {ty - 0.022f * hy, ty + 0.022f * hy, by + 0.033f * hy, by - 0.033f * hy};
  AddFilledQuad(xs, ys, DialColour(ClockNeedleColour, dim));
}

void DashboardDial::Draw(float textSize, float markSize, int dim) const {
  if (kind == DIAL_DIGITAL_SPEED) {
    DrawDigitalSpeed(*this, dim);
    return;
  }
  DialMark marks[DIAL_MAX_MARKS];
  const int count = DialMarks(*this, marks, DIAL_MAX_MARKS);
  // A dial without marks shows nothing at all, neither needle nor label.
  if (count == 0) return;
  const float ringX = 1.36f * radiusX, ringY = 1.36f * radiusY;
  const float M = markSize, R = textSize;
  const uint32_t textColour = DialColour(ClockTextColour, dim);
  const uint32_t redColour = PackColourXRGB(WARNING_RED >> (dim ? 1 : 0), WARNING_GREEN >> (dim ? 1 : 0),
                                            WARNING_BLUE >> (dim ? 1 : 0));
  // Marks.
  for (int i = 0; i < count; ++i) {
    const DialMark& m = marks[i];
    const float inner = m.isLong ? 1.0f - 0.1f * M : 1.0f - 0.05f * M;
    RadialQuad(*this, m.angle, inner, 1.0f, ringX, ringY, (m.isLong ? 0.02f : 0.015f) * M, m.red ? redColour : textColour);
  }
  // Needles.
  if (needle) {
    if (kind == DIAL_CLOCK) {
      // The time is read on the first draw, after ResetDialClock, and when more than a minute of
      // game clock has passed; in between the hands use the stored time, which all clock dials
      // share.
      if (cachedHour == 12 || GameClockMs - lastClockRead > CLOCK_READ_MS) {
        int hour = 0, minute = 0;
        localTimeReader(&hour, &minute);
        cachedHour = hour % 12;
        cachedMinute = minute;
        lastClockRead = GameClockMs;
      }
      float hourAngle, minuteAngle;
      ClockHandAngles(*this, cachedHour, cachedMinute, &hourAngle, &minuteAngle);
      DrawNeedle(hourAngle, 0.6f * ringX, 0.6f * ringY, 1.6f * ringX, 1.6f * ringY, dim);
      DrawNeedle(minuteAngle, ringX, ringY, 1.6f * ringX, 1.6f * ringY, dim);
    } else if (value != -1.0f) {
      // The tip ends where the long marks begin, at the same 1 - 0.1 * markSize of the ring, so
      // the needle doesn't cover them.
      DrawNeedle(DialNeedleAngle(*this), (1.0f - 0.1f * M) * ringX, (1.0f - 0.1f * M) * ringY, ringX, ringY, dim);
    }
  }
  // The marks and needles are flushed before any text is drawn, so that the numbers and the label
  // come over them.
  FlushQuadBatch();
  // Numbers on their ring and the label.
  const float numberX = ringX * (1.0f - 0.15f * M), numberY = ringY * (1.0f - 0.15f * M);
  const float charW = 0.032f * R, charH = 1.6f * charW;
  const int page = InterfaceCodePage();
  const TextGroup group;
  for (int i = 0; i < count; ++i) {
    const DialMark& m = marks[i];
    if (!m.text[0]) continue;
    const float w = TextWidth(m.text, charW, page);
    // The number is pulled inwards by half its width, so its outer edge keeps to the ring: at
    // angle 0 its right edge lies at numberX from the centre, at half a turn its left edge does.
    const float x = (numberX - w / 2) * Cos(m.angle) + centreX - w / 2;
    const float y = centreY - (numberY - 0.4f * charH) * Sin(m.angle) - 0.4f * charH;
    DrawText(m.text, x, y, charW, charH, textColour, CURSOR_NONE, page);
  }
  if (label && label[0]) {
    const float lw = (kind == DIAL_GAUGE ? 0.04f : 0.1f) * R, lh = 1.6f * lw;
    const float width = TextWidth(label, lw, page);
    const float x = kind == DIAL_GAUGE ? centreX - width / 2 : centreX + 0.5f * radiusX - width / 2;
    const float y = kind == DIAL_GAUGE ? centreY - lh : centreY + ringY - lh;
    DrawText(label, x, y, lw, lh, textColour, CURSOR_NONE, page);
  }
}

}  // namespace qov
