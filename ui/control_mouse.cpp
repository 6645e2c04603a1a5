// The mouse over the control list: drags of bars, sliders and scroll
// tracks, the wheel over scroll frames, copy and paste of values with the
// right button, typed values, and clicks (a press and a release over the same
// control).
#include <cmath>
#include <cstdio>

#include "core/device_caps.h"
#include "core/display.h"
#include "core/input_state.h"
#include "core/rounding.h"
#include "core/sample_numbers.h"
#include "core/start_options.h"
#include "ui/controls.h"
#include "ui/interface_sound.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

namespace {

constexpr float DEGREES_PER_RADIAN = 57.295776f;
constexpr float RADIANS_PER_DEGREE = 3.1415927f * 0.0055555557f;
constexpr int TYPED_VALUE_LENGTH = 16;
constexpr int SHORT_SCALED_TOP = 65534;

// The bar or slider whose right click opened the text entry box. Kept apart
// from the drag so that a drag begun while the box is open cannot send the
// typed value to another variable.
struct TypedValueTarget {
  void* variable = nullptr;
  float minimum = 0, maximum = 0;  // the float range of the bar or slider
  int byteMin = 0, byteMax = 0;
  int scaled = 0;
  ControlCallback callback = nullptr;
  Screen* owner = nullptr;
};
TypedValueTarget Typing;

void Call(ControlCallback callback, Screen* owner, ControlWord a, ControlWord b) {
  if (callback) callback(owner, a, b);
}

float ClampFloat(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Pixels across a control's width: a full-range drag moves the mouse over it.
int PixelSpanX(const InterfaceControl& c) {
  float span = (c.x2 - c.x1) * static_cast<float>(DisplayWidth) * 0.5f;
  if (GfxTripleScreen) span /= 3.0f;
  int pixels = Rounded(span);
  return pixels < 1 ? 1 : pixels;
}

// The largest first index of a scrolled list, never below 0.
int LastScrollPosition(int total, int visible) { return total - visible > 0 ? total - visible : 0; }

// ---- Drags ----------------------------------------------------------------

void StartDrag(const InterfaceControl& c, const MouseEvent& e, int kind, int current, int lo, int hi) {
  ControlDragState& d = ControlDrag;
  d = ControlDragState();
  d.kind = kind;
  d.start = d.last = e.x;
  d.span = PixelSpanX(c);
  d.variable = c.value.Ptr<void>();
  d.startInt = current;
  d.intMinimum = lo;
  d.intMaximum = hi;
  d.callback = c.callback;
  d.owner = c.owner;
}

void StartFloatDrag(const InterfaceControl& c, const MouseEvent& e) {
  StartDrag(c, e, DRAG_FLOAT, 0, 0, 0);
  ControlDrag.startFloat = *c.value.Ptr<float>();
  ControlDrag.minimum = c.text.Float();
  ControlDrag.maximum = c.param1.Float();
}

void StartScrollDrag(const InterfaceControl& c, const MouseEvent& e) {
  int first = c.text.Int(), visible = c.param1.Int() - first, total = c.param2.Int();
  // An empty list, or one that shows nothing, has no thumb to drag.
  if (total <= 0 || visible <= 0) return;
  double span = double(c.y2 - c.y1) * (visible * 0.5 / total) * DisplayHeight;
  if (!(span >= 1.0)) return;
  StartDrag(c, e, DRAG_SCROLL, *c.value.Ptr<int>(), 0, 0);
  ControlDragState& d = ControlDrag;
  d.start = d.last = e.y;
  d.span = Rounded(span);
  d.first = first;
  d.visible = visible;
  d.total = total;
}

int ReadDragInt(const ControlDragState& d) {
  if (d.kind == DRAG_BYTE) return *static_cast<uint8_t*>(d.variable);
  return *static_cast<uint16_t*>(d.variable);
}

void WriteDragInt(const ControlDragState& d, int v) {
  if (d.kind == DRAG_BYTE) {
    *static_cast<uint8_t*>(d.variable) = static_cast<uint8_t>(v);
  } else {
    *static_cast<uint16_t*>(d.variable) = static_cast<uint16_t>(v);
  }
}

int UpdateDrag(const MouseEvent& e) {
  ControlDragState& d = ControlDrag;
  if (KeyDown[2]) {
    CancelControlDrag();
    return 1;
  }
  if (!KeyDown[1]) {
    d.kind = DRAG_NONE;  // released: the value stays
    return 0;
  }
  if (d.kind == DRAG_SCROLL) {
    int delta = static_cast<int>(int64_t(e.y - d.start) * d.visible / d.span);
    if (delta != 0) {
      int position = ClampInt(d.startInt + delta, 0, LastScrollPosition(d.total, d.visible));
      *static_cast<int*>(d.variable) = position;
    }
    return d.kind;
  }
  if (e.x == d.last) return d.kind;
  d.last = e.x;
  if (d.kind == DRAG_FLOAT) {
    float v = d.startFloat + (d.maximum - d.minimum) * static_cast<float>(e.x - d.start) / static_cast<float>(d.span);
    *static_cast<float*>(d.variable) = ClampFloat(v, d.minimum, d.maximum);
    Call(d.callback, d.owner, 0, 0);
    return d.kind;
  }
  int step = static_cast<int>(int64_t(d.intMaximum - d.intMinimum) * (e.x - d.start) / d.span);
  int v = ClampInt(d.startInt + step, d.intMinimum, d.intMaximum);
  if (v != ReadDragInt(d)) {
    WriteDragInt(d, v);
    Call(d.callback, d.owner, 0, 0);
  }
  return d.kind;
}

// ---- Typed values -----------------------------------------------------------

// Opens the entry box for a typed value: `shown` printed with the bar's
// format goes into the title.
void OpenTypedValue(Screen* parent, const InterfaceControl& c, float shown, TextEntryCallback callback) {
  char value[64];
  snprintf(value, sizeof value, c.param2.Text(), static_cast<double>(shown));
  char title[POPUP_TEXT_SIZE];
  snprintf(title, sizeof title, TX_3a_newvalfx, value);
  Typing = TypedValueTarget();
  Typing.variable = c.value.Ptr<void>();
  Typing.minimum = c.text.Float();
  Typing.maximum = c.param1.Float();
  Typing.byteMin = c.byteMin;
  Typing.byteMax = c.byteMax;
  Typing.scaled = c.scaled;
  Typing.callback = c.callback;
  Typing.owner = c.owner ? c.owner : parent;
  OpenTextEntryBox(Typing.owner, callback, title, TYPED_VALUE_LENGTH, static_cast<int>(c.style), nullptr, 0,
                   ENTRY_NORMAL);
}

// The typed number, or false (with the box's message) when it is outside the
// range or no number.
bool ReadTypedValue(Screen* parent, const char* text, float scale, float* out) {
  char buffer[ENTRY_CELLS];
  CopyStringPadded(buffer, text, sizeof buffer);
  float x = ParseFloatText(buffer) * scale;
  if (!(x >= Typing.minimum)) {
    ShowMessageBox(parent, TX_3a_valtoolo);
    return false;
  }
  if (x > Typing.maximum) {
    ShowMessageBox(parent, TX_3a_valtoohi);
    return false;
  }
  *out = x;
  return true;
}

// 0..1 across the float range; 0 for a range of no width.
float RangeFraction(float x, float lo, float hi) { return hi != lo ? (x - lo) / (hi - lo) : 0.0f; }

// ---- The hit search ----------------------------------------------------------

void FloatBarMouse(Screen* screen, const InterfaceControl& c, const MouseEvent& e) {
  float* v = c.value.Ptr<float>();
  float lo = c.text.Float(), hi = c.param1.Float();
  if (e.press == PRESS_LEFT) {
    StartFloatDrag(c, e);
  } else if (e.press == PRESS_RIGHT && c.param2.bits) {
    float shown = *v;
    if (c.style == ControlStyle::MilliBar) shown *= 0.001f;
    if (c.style == ControlStyle::AngleBar) shown *= DEGREES_PER_RADIAN;
    OpenTypedValue(screen, c, shown, EnterFloatValue);
  } else if (e.press == PRESS_COPY) {
    ControlClipboard.value = *v;
  } else if (e.press == PRESS_PASTE) {
    *v = ClampFloat(ControlClipboard.value, lo, hi);
    Call(c.callback, c.owner, PRESS_PASTE, 0);
  }
}

// Byte and 16-bit variables: a drag, typing, copy and paste over lo..hi.
void IntBarMouse(Screen* screen, const InterfaceControl& c, const MouseEvent& e, int kind, int lo, int hi) {
  auto read = [&] {
    return kind == DRAG_BYTE ? int(*c.value.Ptr<uint8_t>()) : int(*c.value.Ptr<uint16_t>());
  };
  auto write = [&](int v) {
    if (kind == DRAG_BYTE) {
      *c.value.Ptr<uint8_t>() = static_cast<uint8_t>(v);
    } else {
      *c.value.Ptr<uint16_t>() = static_cast<uint16_t>(v);
    }
  };
  if (e.press == PRESS_LEFT) {
    StartDrag(c, e, kind, read(), lo, hi);
  } else if (e.press == PRESS_RIGHT && c.param2.bits && c.style != ControlStyle::ColourChannelBar) {
    float atMin = c.text.Float(), atMax = c.param1.Float();
    float shown;
    if (c.style == ControlStyle::ByteSlider) {
      int range = c.byteMax - c.byteMin;
      shown = range ? atMin + (atMax - atMin) * static_cast<float>(read() - c.byteMin) / static_cast<float>(range)
                    : atMin;
      OpenTypedValue(screen, c, shown, EnterByteValue);
    } else {
      shown = c.scaled ? atMin + (atMax - atMin) * static_cast<float>(read()) / SHORT_SCALED_TOP
                       : static_cast<float>(read());
      OpenTypedValue(screen, c, shown, EnterShortValue);
    }
  } else if (e.press == PRESS_COPY) {
    ControlClipboard.intValue = read();
  } else if (e.press == PRESS_PASTE) {
    write(ClampInt(ControlClipboard.intValue, lo, hi));
    Call(c.callback, c.owner, PRESS_PASTE, 0);
  }
}

void SwatchMouse(const InterfaceControl& c, const MouseEvent& e) {
  if (!c.colour) return;
  if (e.press == PRESS_COPY) {
    ControlClipboard.colour = *c.colour;
  } else if (e.press == PRESS_PASTE) {
    *c.colour = ControlClipboard.colour;
    Call(c.callback, c.owner, PRESS_PASTE, 0);
  }
}

// Spin buttons step by 1, or 10 when pressed with the right button.
void SpinButton(const InterfaceControl& c, int press) {
  int k = (press & PRESS_RIGHT) ? 10 : 1;
  bool up = c.style == ControlStyle::ByteUp || c.style == ControlStyle::ShortUp || c.style == ControlStyle::FloatUp;
  int sign = up ? 1 : -1;
  switch (c.style) {
    case ControlStyle::ByteUp:
    case ControlStyle::ByteDown: {
      uint8_t* b = c.value.Ptr<uint8_t>();
      int v = *b + sign * k, limit = c.param2.Int();
      *b = static_cast<uint8_t>(up ? (v > limit ? limit : v) : (v < limit ? limit : v));
      break;
    }
    case ControlStyle::ShortUp:
    case ControlStyle::ShortDown: {
      uint16_t* s = c.value.Ptr<uint16_t>();
      if (c.param1.Int() == 0) {
        int v = *s + sign * k, limit = c.param2.Int();
        *s = static_cast<uint16_t>(up ? (v > limit ? limit : v) : (v < limit ? limit : v));
      } else {
        // The 16-bit value stands for a ratio 0.5..7.5 stepped in thousandths.
        int n = Rounded((*s * 7.0f / 65534.0f + 0.5f) * 999.99994f) + sign * k;
        float r = ClampFloat(static_cast<float>(n) * 0.001f, 0.5f, 7.5f);
        *s = static_cast<uint16_t>(Rounded((r - 0.5f) * 65534.0f / 7.0f));
      }
      break;
    }
    case ControlStyle::FloatUp:
    case ControlStyle::FloatDown: {
      float* f = c.value.Ptr<float>();
      float step = c.param1.Float(), limit = c.param2.Float();
      float steps = *f / step;
      if (!(std::fabs(steps) < 1e9f)) break;  // a step of 0, or a value no step reaches
      float v = static_cast<float>(Rounded(steps) + sign * k) * step;
      *f = up ? (v > limit ? limit : v) : (v < limit ? limit : v);
      break;
    }
    default: break;
  }
  Call(c.callback, c.owner, 0, 0);
}

void ScrollButton(const InterfaceControl& c) {
  int* position = c.value.Ptr<int>();
  if (c.style == ControlStyle::ScrollUp) {
    if (*position > 0) --*position;
  } else if (*position + 1 <= c.param2.Int() - (c.param1.Int() - c.text.Int())) {
    ++*position;
  }
}

// What a click (press and release over the same control) does.
void ClickControl(const InterfaceControl& c, int press) {
  using S = ControlStyle;
  switch (c.style) {
    case S::PressButton:
    case S::CheckBox:
    case S::VerticalText:
    case S::GlyphButton: Call(c.callback, c.owner, press, c.value); break;
    case S::IntButton: Call(c.callback, c.owner, press, c.param1); break;
    case S::TextField:
    case S::HiddenTextField:
      OpenFieldEditor(c.owner, c.param1.Int(), c.value.Ptr<char>(), c.param2.Text(),
                      c.style == S::HiddenTextField ? ENTRY_HIDDEN : ENTRY_NORMAL);
      break;
    case S::CycleButton:
    case S::ToggleButton:
    case S::ChoiceButton:
      Call(c.callback, c.owner, c.param1, c.value);
      Call(c.param2.Function<ControlCallback>(), c.owner, 0, 0);
      break;
    case S::ByteUp:
    case S::ByteDown:
    case S::ShortUp:
    case S::ShortDown:
    case S::FloatUp:
    case S::FloatDown: SpinButton(c, press); break;
    case S::ScrollUp:
    case S::ScrollDown: ScrollButton(c); break;
    default: Call(c.callback, c.owner, c.param1, c.value); break;
  }
}

// A press on a click control is remembered (with the click sound); the
// release acts when it comes over the same control.
int PressOrRelease(const InterfaceControl& c, const MouseEvent& e, float x, float y) {
  if (e.press) {
    PlayInterfaceSound(SAMPLE_BUTTON_CLICK, 0.5f - 0.25f * x, 0.5f + 0.25f * x);
    ControlPress = {e.press, x, y};
    return 1;
  }
  ControlPressState pressed = ControlPress;
  ControlPress = ControlPressState();
  if (pressed.code && ControlContains(c, pressed.x, pressed.y)) ClickControl(c, pressed.code);
  return 1;
}

// The wheel scrolls the first scroll frame under the mouse.
bool WheelScroll(const MouseEvent& e, float x, float y) {
  for (int i = 0; i < Controls.count; ++i) {
    const InterfaceControl& c = Controls.controls[i];
    if (c.style != ControlStyle::ScrollFrame || !ControlContains(c, x, y)) continue;
    int* position = c.value.Ptr<int>();
    if (e.wheel == 1) {
      if (*position > 0) --*position;
    } else if (*position + 1 <= c.param2.Int() - (c.param1.Int() - c.text.Int())) {
      ++*position;
    }
    return true;
  }
  return false;
}

// A mouse event goes to the controls from the top one down. Returns -1
// when no control took the event.
int HitSearch(Screen* screen, const MouseEvent& e, float x, float y) {
  using S = ControlStyle;
  for (int i = Controls.count - 1; i >= 0; --i) {
    // A callback may empty or refill the list: work on a copy, and skip
    // slots it no longer holds.
    if (i >= Controls.count) continue;
    const InterfaceControl c = Controls.controls[i];
    if (!ControlContains(c, x, y)) continue;
    switch (c.style) {
      case S::FloatBar:
      case S::MilliBar:
      case S::AngleBar: FloatBarMouse(screen, c, e); return 1;
      case S::ColourChannelBar: IntBarMouse(screen, c, e, DRAG_BYTE, c.text.Int(), c.param1.Int()); break;
      case S::ByteSlider: IntBarMouse(screen, c, e, DRAG_BYTE, c.byteMin, c.byteMax); break;
      case S::ShortSlider:
        if (c.scaled) {
          IntBarMouse(screen, c, e, DRAG_SHORT, 0, SHORT_SCALED_TOP);
        } else {
          IntBarMouse(screen, c, e, DRAG_SHORT, Rounded(c.text.Float()), Rounded(c.param1.Float()));
        }
        break;
      case S::ScrollTrack:
        if (e.press == PRESS_LEFT) StartScrollDrag(c, e);
        break;
      case S::ColourSwatch: SwatchMouse(c, e); break;
      case S::ScrollFrame: break;
      default:
        if (!c.owner) break;
        return PressOrRelease(c, e, x, y);
    }
  }
  return -1;
}

}  // namespace

int HandleControlMouse(Screen* screen, MouseEvent* event) {
  if (RunMode >= RUN_NOGFX || !event) return 0;
  const MouseEvent& e = *event;
  if (ControlDrag.kind != DRAG_NONE) return UpdateDrag(e);
  if (!e.press && !e.wheel && !e.release) return 0;
  float x = MouseUnitX(e.x), y = MouseUnitY(e.y);
  if (Controls.count > 0) {
    if (e.wheel) {
      if (WheelScroll(e, x, y)) return 1;
      if (!e.press && !e.release) return 0;
    }
    if (HitSearch(screen, e, x, y) >= 0) return 1;
  }
  // Nothing took it: the screen handles it, over a list that is now empty.
  if (e.release) ControlPress = ControlPressState();
  EmptyControls();
  return 0;
}

int CancelControlDrag() {
  ControlDragState& d = ControlDrag;
  if (d.kind < DRAG_FLOAT || d.kind > DRAG_SHORT) return 0;
  if (d.kind == DRAG_FLOAT) {
    *static_cast<float*>(d.variable) = d.startFloat;
  } else {
    WriteDragInt(d, d.startInt);
  }
  d.kind = DRAG_NONE;
  Call(d.callback, d.owner, 0, 0);
  return 1;
}

void EnterFloatValue(Screen* parent, const char* text, int style) {
  if (!text || !text[0]) return;
  float scale = 1.0f;
  if (style == static_cast<int>(ControlStyle::MilliBar)) scale = 1000.0f;
  if (style == static_cast<int>(ControlStyle::AngleBar)) scale = RADIANS_PER_DEGREE;
  float x;
  if (!ReadTypedValue(parent, text, scale, &x)) return;
  *static_cast<float*>(Typing.variable) = x;
  Call(Typing.callback, Typing.owner, 0, 0);
}

void EnterByteValue(Screen* parent, const char* text, int) {
  if (!text || !text[0]) return;
  float x;
  if (!ReadTypedValue(parent, text, 1.0f, &x)) return;
  float f = RangeFraction(x, Typing.minimum, Typing.maximum);
  int v = Rounded(f * static_cast<float>(Typing.byteMax - Typing.byteMin) + static_cast<float>(Typing.byteMin));
  *static_cast<uint8_t*>(Typing.variable) = static_cast<uint8_t>(v);
  Call(Typing.callback, Typing.owner, 0, 0);
}

void EnterShortValue(Screen* parent, const char* text, int) {
  if (!text || !text[0]) return;
  float x;
  if (!ReadTypedValue(parent, text, 1.0f, &x)) return;
  float range = Typing.maximum - Typing.minimum;
  int v = !Typing.scaled ? Rounded(x) : range != 0 ? Rounded((x - Typing.minimum) * SHORT_SCALED_TOP / range) : 0;
  *static_cast<uint16_t*>(Typing.variable) = static_cast<uint16_t>(v);
  Call(Typing.callback, Typing.owner, 0, 0);
}

}  // namespace qov
