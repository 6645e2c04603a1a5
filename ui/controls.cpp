/*
 * Keeps the control list in a fixed array, along with the press, drag and clipboard state that
 * outlives a frame. The Add functions take the next slot and overwrite its fields, since emptying
 * the list resets counts and leaves old slots as they were. ClearControls begins a frame, while a
 * mouse event that no control took only empties the list. Mouse pixels must pass through
 * MouseUnitX and MouseUnitY before ControlContains can compare them with a control.
 */
#include "ui/controls.h"

#include "core/device_caps.h"
#include "core/display.h"
#include "ui/font.h"

namespace qov {

ControlList Controls;
int BackButtonShown = 0;
ControlPressState ControlPress;
ControlDragState ControlDrag;
ControlClipboardState ControlClipboard;
int ControlMouseX = 0;
int ControlMouseY = 0;
uint32_t InterfaceFrame = 0;

namespace {

// The slot counts as listed once returned, still with an older control's fields, so the caller
// must fill it at once.
InterfaceControl* NextSlot() {
  // A full list drops the rest of the frame's controls without a word:
  // screens add what they show anew every frame.
  if (Controls.count >= CONTROL_LIST_SIZE) return nullptr;
  return &Controls.controls[Controls.count++];
}

void Fill(InterfaceControl& c, Screen* owner, float x1, float y1, float x2, float y2, ControlWord value,
          ControlWord text, ControlWord param1, ControlWord param2, ControlStyle style, Colour* colour,
          ControlCallback callback, int codePage) {
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.value = value;
  c.text = text;
  c.param1 = param1;
  c.param2 = param2;
  c.style = style;
  // Cleared for every style because slots are reused; the slider functions set theirs after Fill,
  // or these zeros would wipe them.
  c.scaled = 0;
  c.byteMin = 0;
  c.byteMax = 0;
  c.codePage = static_cast<uint8_t>(codePage);
  c.spare[0] = c.spare[1] = c.spare[2] = 0;
  c.colour = colour;
  c.owner = owner;
  c.callback = callback;
}

}  // namespace

void ClearControls() {
  EmptyControls();
  ++InterfaceFrame;
}

void EmptyControls() {
  Controls.count = 0;
  Controls.raisedFirst = Controls.raisedEnd = 0;
  BackButtonShown = 0;
}

// Only one range is kept: a second object in the same frame replaces the first one's.
RaisedControls::RaisedControls() { Controls.raisedFirst = Controls.raisedEnd = Controls.count; }

RaisedControls::~RaisedControls() { Controls.raisedEnd = Controls.count; }

void AddControl(Screen* owner, float x1, float y1, float x2, float y2, ControlWord value, ControlWord text,
                ControlWord param1, ControlWord param2, ControlStyle style, Colour* colour,
                ControlCallback callback) {
  if (InterfaceControl* c = NextSlot()) {
    Fill(*c, owner, x1, y1, x2, y2, value, text, param1, param2, style, colour, callback, Font.interfaceCodePage);
  }
}

void AddControlRaw(Screen* owner, float x1, float y1, float x2, float y2, ControlWord value, ControlWord text,
                   ControlWord param1, ControlWord param2, ControlStyle style, Colour* colour,
                   ControlCallback callback) {
  if (InterfaceControl* c = NextSlot()) {
    Fill(*c, owner, x1, y1, x2, y2, value, text, param1, param2, style, colour, callback, 0);
  }
}

void AddShortSlider(Screen* owner, float x1, float y1, float x2, float y2, uint16_t* variable, float minimum,
                    float maximum, const char* format, int scaled, Colour* colour, ControlCallback callback) {
  if (InterfaceControl* c = NextSlot()) {
    Fill(*c, owner, x1, y1, x2, y2, variable, minimum, maximum, format, ControlStyle::ShortSlider, colour,
         callback, Font.interfaceCodePage);
    // When scaled, 32767 over a range of 0 to 10 shows as 5.
    c->scaled = scaled ? 1 : 0;
  }
}

void AddByteSlider(Screen* owner, float x1, float y1, float x2, float y2, uint8_t* variable, float atMin,
                   float atMax, const char* format, int byteMin, int byteMax, Colour* colour,
                   ControlCallback callback) {
  if (InterfaceControl* c = NextSlot()) {
    Fill(*c, owner, x1, y1, x2, y2, variable, atMin, atMax, format, ControlStyle::ByteSlider, colour, callback,
         Font.interfaceCodePage);
    c->byteMin = static_cast<uint8_t>(byteMin);
    c->byteMax = static_cast<uint8_t>(byteMax);
  }
}

float MouseUnitX(int pixelX) {
  // At a width of 1920, pixel 0 gives -1 and pixel 960 gives 0; a width of 0 gives 0 instead of
  // dividing by it.
  float x = DisplayWidth > 0 ? 2.0f * static_cast<float>(pixelX) / static_cast<float>(DisplayWidth) - 1.0f : 0.0f;
  // Pixel 640 of 1920 gives -1/3, tripled to -1: the middle third spans -1..1.
  return GfxTripleScreen ? 3.0f * x : x;
}

float MouseUnitY(int pixelY) {
  return DisplayHeight > 0 ? 2.0f * static_cast<float>(pixelY) / static_cast<float>(DisplayHeight) - 1.0f : 0.0f;
}

// Needs x1 <= x2 and y1 <= y2; a control with swapped corners contains no point.
bool ControlContains(const InterfaceControl& c, float x, float y) {
  return x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
}

void ResetControlState() {
  ClearControls();
  ControlPress = ControlPressState();
  // Unlike CancelControlDrag, this leaves the dragged variable at its current value and calls no
  // callback.
  ControlDrag = ControlDragState();
  ControlClipboard = ControlClipboardState();
  ControlMouseX = 0;
  ControlMouseY = 0;
}

}  // namespace qov
