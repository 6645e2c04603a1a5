/*
 * Turns one line of a screen description, such as a label with its value, into the controls that
 * draw it and answer clicks. SetScreenTitle copies a layout into CurrentRowLayout, and the row
 * functions read their columns from that copy when they are called, so the title has to come
 * before the rows. A control carries four values; its callback receives the third and then the
 * first, which is how StepCycle, FlipToggle and StoreChoice find the variable to change. Text
 * fields take a longer path: OpenFieldEditor remembers the buffer in EditedTextTarget, and
 * FieldEdited fills it when the box is accepted.
 */
#include "ui/option_rows.h"

#include "ui/interface_colours.h"
#include "ui/popups.h"
#include "ui/screen.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

// Each entry lists the label, value and help columns and then the height. Entry 0 puts labels at
// -0.85 to -0.1, values at 0.05 to 0.65 and "?" at 0.7 to 0.8, in rows 0.1 high. In entry 1 the
// label column overlaps the value column, so only rows that use the label column alone, such as
// AddRowButton, fit it.
const RowLayout RowLayouts[ROW_LAYOUT_COUNT] = {
    {-0.85f, -0.1f, 0.05f, 0.65f, 0.7f, 0.8f, 0.1f},    {0.1f, 0.85f, 0.05f, 0.65f, 0.7f, 0.8f, 0.12f},
    {-0.85f, -0.1f, 0.05f, 0.65f, 0.7f, 0.8f, 0.12f},   {-0.95f, -0.55f, -0.5f, 0.1f, 0.15f, 0.25f, 0.1f},
    {0.65f, 0.95f, -0.25f, 0.25f, 0.3f, 0.4f, 0.12f},   {-0.85f, -0.35f, -0.3f, 0.2f, 0.25f, 0.35f, 0.08f},
    {-0.65f, -0.25f, -0.2f, 0.2f, 0.25f, 0.35f, 0.06f}, {-1.0f, -0.6f, -0.6f, -0.2f, -0.2f, -0.1f, 0.06f},
    {-1.0f, -0.25f, -0.2f, 0.1f, 0.15f, 0.25f, 0.1f},   {0.2f, 0.6f, 0.6f, 1.0f, -0.2f, -0.1f, 0.06f},
};
// A copy and not a reference, so choosing a layout never touches the table.
RowLayout CurrentRowLayout = RowLayouts[0];
char* EditedTextTarget = nullptr;

namespace {

// The index is the stored value: 0 reads "off" here and "on" in ON_OFF. The entries are addresses
// of the text variables, so a change of translation shows without rebuilding these arrays.
const char** const OFF_ON[2] = {&TX_3a_smlofbrk, &TX_3a_smlonbrk};
const char** const ON_OFF[2] = {&TX_3a_smlonbrk, &TX_3a_smlofbrk};
const char** const NO_YES[2] = {&TX_3a_smlnobrk, &TX_3a_smlysbrk};

// The page marks: characters 139 and 155 of code page 0.
const char PREVIOUS_MARK[] = "\x8b";
const char NEXT_MARK[] = "\x9b";

Colour* Unselected() { return &InterfaceColours.textUnselected; }

// Added without an owner, since a label takes no click.
void Label(const char* text, float y, int warning) {
  const RowLayout& r = CurrentRowLayout;
  AddControl(nullptr, r.labelX1, y, r.labelX2, y + r.height, 0, text, 0, 0, ControlStyle::Label,
             warning ? &NamedColours[COLOUR_MUTED_RED] : Unselected(), nullptr);
}

// While this is null the "?" buttons still appear, but pressing one does nothing.
HelpScreenOpener helpScreenOpener = nullptr;

void OpenRowHelp(Screen* owner, ControlWord key, ControlWord label) {
  if (helpScreenOpener) Screen::SetChild(owner, helpScreenOpener(owner, label.Text(), key.Text(), 0));
}

// The label travels along as the first value because OpenRowHelp uses it as the title of the help
// screen.
void HelpButton(Screen* owner, const char* label, float y, const char* helpKey) {
  if (!helpKey) return;
  const RowLayout& r = CurrentRowLayout;
  AddControl(owner, r.helpX1, y, r.helpX2, y + r.height, label, 0, helpKey, 0, ControlStyle::HelpButton,
             Unselected(), OpenRowHelp);
}

void StepCycle(Screen*, ControlWord count, ControlWord variable) {
  int n = count.Int();
  // With an empty list the variable keeps its value instead of being reset to 0.
  if (n <= 0) return;
  int* v = variable.Ptr<int>();
  // A value outside the list starts again at its first entry.
  *v = *v >= 0 && *v < n ? (*v + 1) % n : 0;
}

// Exclusive or changes just the mask's bits: with mask 4 a value of 5 becomes 1 and then 5 again.
// Several switches can therefore share one int.
void FlipToggle(Screen*, ControlWord mask, ControlWord variable) { *variable.Ptr<int>() ^= mask.Int(); }

// maxLength is the user value OpenFieldEditor gave the box, so it is the size of the target
// buffer. The target is cleared even when nothing is copied, so one opening writes at most once.
void FieldEdited(Screen*, const char* text, int maxLength) {
  if (EditedTextTarget && maxLength > 0) CopyStringPadded(EditedTextTarget, text, maxLength);
  EditedTextTarget = nullptr;
}

void ValueBarRow(Screen* owner, const char* format, float y, float* variable, float minimum, float maximum,
                 const char* helpKey, ControlCallback afterChange, ControlStyle text, ControlStyle bar) {
  const RowLayout& r = CurrentRowLayout;
  // The text control gets the value as it is now, while the bar below gets the address so that it
  // can change it.
  AddControl(nullptr, r.labelX1, y, r.labelX2, y + r.height, *variable, format, 0, 0, text, Unselected(), nullptr);
  AddControl(owner, r.valueX1, y, r.valueX2, y + r.height, variable, minimum, maximum, format, bar,
             &InterfaceColours.bigText, afterChange);
  HelpButton(owner, format, y, helpKey);
}

void TextRow(Screen* owner, const char* label, float y, char* buffer, int maxLength, const char* helpKey,
             bool hidden) {
  const RowLayout& r = CurrentRowLayout;
  Label(label, y, 0);
  if (hidden) {
    AddControl(owner, r.valueX1, y, r.valueX2, y + r.height, buffer, buffer, maxLength, label,
               ControlStyle::HiddenTextField, &InterfaceColours.textString, nullptr);
  } else {
    AddControlRaw(owner, r.valueX1, y, r.valueX2, y + r.height, buffer, buffer, maxLength, label,
                  ControlStyle::TextField, &InterfaceColours.textString, nullptr);
  }
  HelpButton(owner, label, y, helpKey);
}

}  // namespace

void SetHelpScreenOpener(HelpScreenOpener opener) { helpScreenOpener = opener; }

// The header's extern declarations give these const pointers external linkage, though the arrays
// behind them stay private to the namespace above.
const TextList OffOnNames = OFF_ON;
const TextList OnOffNames = ON_OFF;
const TextList NoYesNames = NO_YES;

void SetScreenTitle(const char* text, int layout, float x2, int raw) {
  // A number outside the table, such as -1, keeps the layout already in force.
  if (layout >= 0 && layout < ROW_LAYOUT_COUNT) CurrentRowLayout = RowLayouts[layout];
  auto add = raw ? AddControlRaw : AddControl;
  add(nullptr, -1.0f, -1.0f, x2, -0.83f, 0, text, 0, 0, ControlStyle::Heading, &InterfaceColours.titleGrey,
      nullptr);
}

void AddBackButton(Screen* owner, int id, ControlCallback callback, const char* text) {
  BackButtonShown = 1;
  AddControl(owner, -1.0f, 0.83f, -0.75f, 1.0f, id, text ? text : TX_3a_backbutt, 0, 0, ControlStyle::CornerButton,
             &InterfaceColours.buttonRed, callback);
}

// Goes through AddBackButton, so it takes the same corner and also sets BackButtonShown.
void AddOkButton(Screen* owner, int id, ControlCallback callback) { AddBackButton(owner, id, callback, TX_3a_capitlok); }

void AddGoButton(Screen* owner, int id, ControlCallback callback, const char* text, float extraWidth) {
  // The right edge stays at 1.0: with extraWidth 0.2 the button runs from 0.55 to 1.0.
  AddControl(owner, 0.75f - extraWidth, 0.83f, 1.0f, 1.0f, id, text ? text : TX_3a_capitlgo, 0, 0,
             ControlStyle::CornerButton, &InterfaceColours.buttonGreen, callback);
}

// Covers part of the GO button's corner, so a screen should use one or the other. Unlike there, a
// null text gets no default.
void AddCornerActionButton(Screen* owner, int id, ControlCallback callback, const char* text, Colour* colour) {
  AddControl(owner, 0.7f, 0.83f, 0.95f, 0.95f, id, text, 0, 0, ControlStyle::Button, colour, callback);
}

void AddPageButtons(Screen* owner, ControlCallback callback) {
  // Both buttons share the callback, which tells them apart by the id.
  AddControlRaw(owner, -0.15f, 0.83f, 0.0f, 0.95f, 0, PREVIOUS_MARK, 0, 0, ControlStyle::Button, Unselected(),
                callback);
  AddControlRaw(owner, 0.0f, 0.83f, 0.15f, 0.95f, 1, NEXT_MARK, 0, 0, ControlStyle::Button, Unselected(), callback);
}

void AddRowButton(Screen* owner, const char* text, float y, int id, ControlCallback callback) {
  const RowLayout& r = CurrentRowLayout;
  AddControl(owner, r.labelX1, y, r.labelX2, y + r.height, id, text, 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, callback);
}

// Differs from AddRowButton only in its colour.
void AddRowButtonWhite(Screen* owner, const char* text, float y, int id, ControlCallback callback) {
  const RowLayout& r = CurrentRowLayout;
  AddControl(owner, r.labelX1, y, r.labelX2, y + r.height, id, text, 0, 0, ControlStyle::Button,
             &InterfaceColours.textSelected, callback);
}

void AddCycleRow(Screen* owner, const char* label, float y, int* variable, int count, TextList texts,
                 ControlCallback afterChange, const char* helpKey, int warning) {
  const RowLayout& r = CurrentRowLayout;
  Label(label, y, warning);
  // StepCycle is the control's callback, so afterChange rides in the fourth value. The list needs
  // at least `count` entries.
  AddControl(owner, r.valueX1, y, r.valueX2, y + r.height, variable, texts, count, afterChange,
             ControlStyle::CycleButton, Unselected(), StepCycle);
  HelpButton(owner, label, y, helpKey);
}

void AddToggleRow(Screen* owner, const char* label, float y, int* variable, int mask, TextList texts,
                  ControlCallback afterChange, const char* helpKey) {
  const RowLayout& r = CurrentRowLayout;
  Label(label, y, 0);
  AddControl(owner, r.valueX1, y, r.valueX2, y + r.height, variable, texts, mask, afterChange,
             ControlStyle::ToggleButton, Unselected(), FlipToggle);
  HelpButton(owner, label, y, helpKey);
}

void AddChoiceRow(Screen* owner, const char* label, float y, int* variable, int count, TextList texts,
                  ControlCallback afterChange, const char* helpKey, int warning) {
  const RowLayout& r = CurrentRowLayout;
  Label(label, y, warning);
  // Three choices in layout 0 are 0.2 wide each and start at 0.05, 0.25 and 0.45. The test keeps a
  // count of 0 from dividing by zero; such a row has only its label and help button.
  float width = count > 0 ? (r.valueX2 - r.valueX1) / static_cast<float>(count) : 0.0f;
  for (int i = 0; i < count; ++i) {
    float x1 = r.valueX1 + width * static_cast<float>(i);
    // The last button ends on the column edge itself, so rounding cannot leave it short or long.
    float x2 = i == count - 1 ? r.valueX2 : r.valueX1 + width * static_cast<float>(i + 1);
    bool current = *variable == i;
    // Pressing the current choice stores the same number again, and without afterChange nothing is
    // told of a change. A value outside the list highlights no button.
    AddControl(owner, x1, y, x2, y + r.height, variable, texts[i], i, current ? nullptr : afterChange,
               ControlStyle::ChoiceButton, current ? &InterfaceColours.textSelected : Unselected(), StoreChoice);
  }
  HelpButton(owner, label, y, helpKey);
}

void AddTextEntryRow(Screen* owner, const char* label, float y, char* buffer, int maxLength, const char* helpKey) {
  TextRow(owner, label, y, buffer, maxLength, helpKey, false);
}

void AddTextValueRow(Screen* owner, const char* label, float y, char* buffer, int maxLength, const char* helpKey) {
  TextRow(owner, label, y, buffer, maxLength, helpKey, true);
}

void AddFloatRow(Screen* owner, const char* format, float y, float* variable, float minimum, float maximum,
                 const char* helpKey, ControlCallback afterChange) {
  ValueBarRow(owner, format, y, variable, minimum, maximum, helpKey, afterChange, ControlStyle::FloatText,
              ControlStyle::FloatBar);
}

// Nothing is converted here: the variable and both limits are passed on as they are, and the angle
// styles make the difference.
void AddAngleRow(Screen* owner, const char* format, float y, float* variable, float minimum, float maximum,
                 const char* helpKey, ControlCallback afterChange) {
  ValueBarRow(owner, format, y, variable, minimum, maximum, helpKey, afterChange, ControlStyle::AngleText,
              ControlStyle::AngleBar);
}

void AddColourRow(Screen* owner, const char* label, float y, Colour* colour, int minimum, int maximum,
                  const char* helpKey, ControlCallback callback) {
  const RowLayout& r = CurrentRowLayout;
  Label(label, y, 0);
  // The editor reaches down to y + 2 * height, so the next row belongs two heights lower. The help
  // button is one row high.
  AddColourEditor(owner, 0, r.valueX1, y, r.valueX2, y + 2.0f * r.height, colour, minimum, maximum, callback);
  HelpButton(owner, label, y, helpKey);
}

void AddColourEditor(Screen* owner, int tick, float x1, float y1, float x2, float y2, Colour* colour, int minimum,
                     int maximum, ControlCallback callback) {
  float m = (x1 + x2) * 0.5f;
  // With y1 = 0 and y2 = 0.3 the bars cover about 0 to 0.1, 0.1 to 0.2 and 0.2 to 0.3. Neighbours
  // use the same expression for their common edge, so they meet exactly.
  float t = (y2 - y1) * 0.333333f;
  AddControl(owner, x1, y1, m, y2, 0, tick, 0, 0, ControlStyle::ColourSwatch, colour, callback);
  // The pointers lead into the caller's colour, which the bars therefore change in place; it must
  // outlive the controls.
  struct Channel {
    uint8_t* value;
    float top, bottom;
    NamedColourIndex colour;
  } channels[3] = {
      {&colour->red, y1, y1 + t, COLOUR_MUTED_RED},
      {&colour->green, y1 + t, y2 - t, COLOUR_MUTED_GREEN},
      {&colour->blue, y2 - t, y2, COLOUR_MUTED_BLUE},
  };
  for (const Channel& ch : channels) {
    AddControl(owner, m, ch.top, x2, ch.bottom, ch.value, minimum, maximum, 0, ControlStyle::ColourChannelBar,
               &NamedColours[ch.colour], callback);
  }
}

void AddScrollBar(Screen* owner, float frameX1, float x1, float y1, float x2, float y2, int* position, int visible,
                  int total) {
  // Neither end is clamped: position 5 with 10 visible gives 5 and 15 even when the total is 12.
  int first = *position, last = *position + visible;
  // The end buttons are 0.04 high each, so a bar has to be taller than 0.08 to leave room for the
  // track.
  AddControlRaw(owner, x1, y1, x2, y1 + 0.04f, position, first, last, total, ControlStyle::ScrollUp, Unselected(),
                nullptr);
  AddControl(nullptr, x1, y1 + 0.04f, x2, y2 - 0.04f, position, first, last, total, ControlStyle::ScrollTrack,
             Unselected(), nullptr);
  AddControlRaw(owner, x1, y2 - 0.04f, x2, y2, position, first, last, total, ControlStyle::ScrollDown, Unselected(),
                nullptr);
  AddControl(nullptr, frameX1, y1, x2, y2, position, first, last, total, ControlStyle::ScrollFrame,
             &NamedColours[COLOUR_GREY], nullptr);
}

void OpenFieldEditor(Screen* owner, int maxLength, char* buffer, const char* title, int mode) {
  // OpenTextEntryBox answers an owner that has a child with that child, which is not null. Without
  // this test the target would be set although no editor was opened.
  if (!owner || owner->child || !buffer || maxLength <= 0) return;
  // Set only after a successful opening, so a refused one leaves the target of a box in use over
  // another screen alone.
  if (OpenTextEntryBox(owner, FieldEdited, title, maxLength, maxLength, buffer, 0, mode)) EditedTextTarget = buffer;
}

void StoreChoice(Screen*, ControlWord index, ControlWord variable) { *variable.Ptr<int>() = index.Int(); }

}  // namespace qov
