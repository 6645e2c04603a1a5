// The pieces most screens are built from: a heading, the corner buttons
// "back" and "GO", and rows of options (a label on the left, a control for
// the value in the middle, a "?" button that opens the option's help on the
// right), placed at the positions of the current row layout so that every
// screen lines up the same way.
#pragma once

#include "ui/controls.h"

namespace qov {

// Screen units. A row at y spans y to y + height.
struct RowLayout {
  float labelX1, labelX2;
  float valueX1, valueX2;
  float helpX1, helpX2;
  float height;
};
constexpr int ROW_LAYOUT_COUNT = 10;
extern const RowLayout RowLayouts[ROW_LAYOUT_COUNT];
// The layout chosen by the last SetScreenTitle.
extern RowLayout CurrentRowLayout;
// The buffer the text entry box of a text field writes into.
extern char* EditedTextTarget;

// The help screens belong to the front-end screens above the interface,
// which install their opener at start-up: the help of `key` titled
// `label`, to become the owner's child (null: none opens).
using HelpScreenOpener = Screen* (*)(Screen* owner, const char* label, const char* key, int flag);
void SetHelpScreenOpener(HelpScreenOpener opener);

// A list of text variables: each entry points to a variable that points to
// the current translation.
using TextList = const char** const*;
// The two-value name pairs of cycle and toggle rows: "[off]"/"[on]",
// "[on]"/"[off]" and "[no]"/"[yes]".
extern const TextList OffOnNames;
extern const TextList OnOffNames;
extern const TextList NoYesNames;

// Selects the row layout (0..9) and adds the heading from the top left
// corner to (x2, -0.83); raw: the text is drawn in Latin-1.
void SetScreenTitle(const char* text, int layout, float x2, int raw);
// The lower left corner button, "back" when text is null; sets
// BackButtonShown. The callback gets (owner, 0, id).
void AddBackButton(Screen* owner, int id, ControlCallback callback, const char* text);
void AddOkButton(Screen* owner, int id, ControlCallback callback);
// The lower right corner button, "GO" when text is null, reaching
// `extraWidth` further left.
void AddGoButton(Screen* owner, int id, ControlCallback callback, const char* text, float extraWidth);
void AddCornerActionButton(Screen* owner, int id, ControlCallback callback, const char* text, Colour* colour);
// Previous (id 0) and next (id 1) page buttons at the bottom centre.
void AddPageButtons(Screen* owner, ControlCallback callback);
// A button across the label column at y.
void AddRowButton(Screen* owner, const char* text, float y, int id, ControlCallback callback);
void AddRowButtonWhite(Screen* owner, const char* text, float y, int id, ControlCallback callback);

// Option rows at y in the current layout. A row whose help key is null has
// no "?" button. `afterChange` is called with (owner, 0, 0) after the value
// changed; `warning` shows the label in muted red.
void AddCycleRow(Screen* owner, const char* label, float y, int* variable, int count, TextList texts,
                 ControlCallback afterChange, const char* helpKey, int warning);
void AddToggleRow(Screen* owner, const char* label, float y, int* variable, int mask, TextList texts,
                  ControlCallback afterChange, const char* helpKey);
void AddChoiceRow(Screen* owner, const char* label, float y, int* variable, int count, TextList texts,
                  ControlCallback afterChange, const char* helpKey, int warning);
// The callback of a choice button: the int the button points at takes the
// button's own value.
void StoreChoice(Screen*, ControlWord index, ControlWord variable);
// A typed text kept in `buffer` of `maxLength` bytes (its last byte always 0).
void AddTextEntryRow(Screen* owner, const char* label, float y, char* buffer, int maxLength, const char* helpKey);
// The same shown masked.
void AddTextValueRow(Screen* owner, const char* label, float y, char* buffer, int maxLength, const char* helpKey);
// The label is the format, which shows the current value.
void AddFloatRow(Screen* owner, const char* format, float y, float* variable, float minimum, float maximum,
                 const char* helpKey, ControlCallback afterChange);
// A value in radians shown and typed in degrees.
void AddAngleRow(Screen* owner, const char* format, float y, float* variable, float minimum, float maximum,
                 const char* helpKey, ControlCallback afterChange);
// A colour editor two rows high.
void AddColourRow(Screen* owner, const char* label, float y, Colour* colour, int minimum, int maximum,
                  const char* helpKey, ControlCallback callback);
// A swatch on the left half and a bar per channel on the right half.
void AddColourEditor(Screen* owner, int tick, float x1, float y1, float x2, float y2, Colour* colour, int minimum,
                     int maximum, ControlCallback callback);
// Up and down buttons and a track over x1..x2, and a frame from frameX1
// over which the wheel scrolls the list.
void AddScrollBar(Screen* owner, float frameX1, float x1, float y1, float x2, float y2, int* position,
                  int visible, int total);

// Opens the text entry box over the owner to edit `buffer` (maxLength
// bytes); OK copies the typed coded text into it.
void OpenFieldEditor(Screen* owner, int maxLength, char* buffer, const char* title, int mode);

}  // namespace qov
