// The control list. The interface is immediate-mode: the main loop empties
// the list at the start of every frame, each open screen adds the controls
// it shows, DrawInterface draws them at the end of the frame and the mouse
// events of a screen hit-test them. A control lives for one frame; what it
// does is fixed by its style and the fields it was added with. Texts, lists
// and formats are kept by pointer and must live until the frame is drawn.
//
// Screen units: x and y run from -1 (left, top) to 1 (right, bottom). In the
// triple-screen mode every horizontal unit is a third of the usual width.
#pragma once
#include <cstdint>
#include <cstring>

#include "graphics/colours.h"

namespace qov {

struct Screen;
struct MouseEvent;

// One field of a control that holds, by style, an int, a float, a pointer
// (an edited variable, a text, a list, a format, a callback) or an ARGB
// colour. Wide enough for a pointer on a 64-bit machine.
struct ControlWord {
  uint64_t bits = 0;

  constexpr ControlWord() = default;
  ControlWord(int v) : bits(static_cast<uint64_t>(static_cast<int64_t>(v))) {}
  ControlWord(unsigned v) : bits(v) {}
  ControlWord(long v) : bits(static_cast<uint64_t>(v)) {}
  ControlWord(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    bits = b;
  }
  ControlWord(double v) : ControlWord(static_cast<float>(v)) {}
  ControlWord(const void* p) : bits(reinterpret_cast<uintptr_t>(p)) {}
  template <typename R, typename... A>
  ControlWord(R (*f)(A...)) : bits(reinterpret_cast<uintptr_t>(f)) {}

  int Int() const { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
  uint32_t Colour() const { return static_cast<uint32_t>(bits); }
  float Float() const {
    uint32_t b = static_cast<uint32_t>(bits);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  }
  template <typename T>
  T* Ptr() const {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(bits));
  }
  const char* Text() const { return Ptr<const char>(); }
  template <typename F>
  F Function() const {
    return reinterpret_cast<F>(static_cast<uintptr_t>(bits));
  }
};

// (owner, first value, second value): what the two values are depends on
// the style (a press code, an id, a count, the edited variable).
using ControlCallback = void (*)(Screen* owner, ControlWord a, ControlWord b);

enum class ControlStyle : uint8_t {
  PressButton = 0,
  CheckBox = 1,
  CornerButton = 2,
  Button = 3,
  Heading = 4,
  TextField = 5,
  HiddenTextField = 6,
  Label = 7,
  CursorLabel = 8,
  RightLabel = 9,
  FloatText = 10,
  MilliText = 11,
  AngleText = 12,
  PanelText = 13,
  HiddenPanelText = 14,
  CycleButton = 15,
  ToggleButton = 16,
  ChoiceButton = 17,
  HelpButton = 18,
  FloatBar = 19,
  MilliBar = 20,
  AngleBar = 21,
  ColourChannelBar = 22,
  ByteSlider = 23,
  ShortSlider = 24,
  ScrollTrack = 25,
  ByteUp = 26,
  ByteDown = 27,
  ShortUp = 28,
  ShortDown = 29,
  FloatUp = 30,
  FloatDown = 31,
  ScrollUp = 32,
  ScrollDown = 33,
  ScrollFrame = 34,
  IntButton = 35,
  FlatRect = 36,
  ColourSwatch = 37,
  IntText = 38,
  TimeText = 39,
  TimeButton = 40,
  VerticalText = 41,
  BitRow = 42,
  GlyphButton = 43,
};
constexpr int CONTROL_STYLE_COUNT = 44;

struct InterfaceControl {
  float x1, y1, x2, y2;  // screen units
  ControlWord value;     // an id, the edited variable, a value or an ARGB colour
  ControlWord text;      // a text, a format, a list of texts, a minimum, a glyph or a mask
  ControlWord param1;
  ControlWord param2;
  ControlStyle style;
  uint8_t scaled;        // ShortSlider: the 16-bit value spans 0..65534 over the float range
  uint8_t byteMin;       // ByteSlider: the byte range
  uint8_t byteMax;
  uint8_t codePage;      // the texts are drawn in this code page
  uint8_t spare[3];
  Colour* colour;        // null means white; a ColourSwatch edits this record
  Screen* owner;         // null for decoration
  ControlCallback callback;
};

constexpr int CONTROL_LIST_SIZE = 768;

struct ControlList {
  InterfaceControl controls[CONTROL_LIST_SIZE];  // drawing order; hit tests go from the last
  int count;
  // The controls from raisedFirst up to raisedEnd (a popup's) are drawn
  // after all others: the screen that runs a popup may add its own after
  // it, and they must not cover the box. raisedEnd 0: none.
  int raisedFirst, raisedEnd;
};
extern ControlList Controls;

// Set by AddBackButton, cleared by ClearControls.
extern int BackButtonShown;

// Press codes, the first value a button's callback gets: the button (1
// left, 2 right) plus 4 with Ctrl and 8 with Shift.
constexpr int PRESS_LEFT = 1;
constexpr int PRESS_RIGHT = 2;
constexpr int PRESS_COPY = 6;    // Ctrl+right
constexpr int PRESS_PASTE = 10;  // Shift+right

// The press remembered between a press on a control and the next release.
struct ControlPressState {
  int code;    // press code of the event, 0 none
  float x, y;  // screen units
};
extern ControlPressState ControlPress;

enum ControlDragKind { DRAG_NONE = 0, DRAG_FLOAT = 1, DRAG_BYTE = 2, DRAG_SHORT = 3, DRAG_SCROLL = 4 };

// The drag of a bar, slider or scroll track by the left button.
struct ControlDragState {
  int kind;
  int start;          // mouse x (y for scroll drags) in pixels at the start
  int last;           // mouse x at the last update
  int span;           // pixels that cover the whole range
  void* variable;     // float, byte, 16-bit or int position
  float startFloat;   // the value at the start
  int startInt;
  float minimum, maximum;  // float drags
  int intMinimum, intMaximum;
  int first, visible, total;  // scroll drags: first index, last - first, total count
  ControlCallback callback;
  Screen* owner;
};
extern ControlDragState ControlDrag;

// Filled by Ctrl+right click on a bar, slider or swatch, used by
// Shift+right click.
struct ControlClipboardState {
  float value;
  int intValue;
  Colour colour;
};
extern ControlClipboardState ControlClipboard;

// The interface's copy of the mouse position, pixels (set by the window's
// mouse handler).
extern int ControlMouseX;
extern int ControlMouseY;

// Empties the list at the start of a frame and counts the frame.
void ClearControls();
// Empties it for the rest of the frame (a mouse event no control took).
void EmptyControls();
// The controls added while one lives are drawn over all the others.
class RaisedControls {
 public:
  RaisedControls();
  ~RaisedControls();
  RaisedControls(const RaisedControls&) = delete;
  RaisedControls& operator=(const RaisedControls&) = delete;
};
// Frames begun by ClearControls.
extern uint32_t InterfaceFrame;

void AddControl(Screen* owner, float x1, float y1, float x2, float y2, ControlWord value, ControlWord text,
                ControlWord param1, ControlWord param2, ControlStyle style, Colour* colour,
                ControlCallback callback);
// The same with the texts drawn in Latin-1: typed texts and file names.
void AddControlRaw(Screen* owner, float x1, float y1, float x2, float y2, ControlWord value, ControlWord text,
                   ControlWord param1, ControlWord param2, ControlStyle style, Colour* colour,
                   ControlCallback callback);
// A ShortSlider over a 16-bit variable shown between two floats; `format`
// (or null) lets a right click type a value.
void AddShortSlider(Screen* owner, float x1, float y1, float x2, float y2, uint16_t* variable, float minimum,
                    float maximum, const char* format, int scaled, Colour* colour, ControlCallback callback);
// A ByteSlider over a byte whose range byteMin..byteMax shows as the floats
// atMin..atMax.
void AddByteSlider(Screen* owner, float x1, float y1, float x2, float y2, uint8_t* variable, float atMin,
                   float atMax, const char* format, int byteMin, int byteMax, Colour* colour,
                   ControlCallback callback);

// The mouse event of a screen: 1 when a control took it, else 0 (the
// screen then handles the event itself).
int HandleControlMouse(Screen* screen, MouseEvent* event);
// Puts a float, byte or 16-bit drag's value back as it was at the start; 1
// when a drag was cancelled.
int CancelControlDrag();

// The callbacks the text entry box calls with a typed value for the bar or
// slider whose right click opened it: (owner, typed text, style).
void EnterFloatValue(Screen* parent, const char* text, int style);
void EnterByteValue(Screen* parent, const char* text, int style);
void EnterShortValue(Screen* parent, const char* text, int style);

// The mouse position of a pixel position in screen units (x three times as
// wide in the triple-screen mode).
float MouseUnitX(int pixelX);
float MouseUnitY(int pixelY);
// Inclusive on every side.
bool ControlContains(const InterfaceControl& control, float x, float y);

// Back to the state before any frame (tests and start-up).
void ResetControlState();

}  // namespace qov
