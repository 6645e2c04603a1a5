// The car picker: the 18 car models as a grid of thumbnails with their
// names, over the garage.
#include <cstdio>
#include <cstring>

#include "core/car_tables.h"
#include "core/config.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "graphics/batches.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "net/net_services.h"
#include "screens/garage.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_table.h"

namespace qov {

// Maps a place in the grid, counted row by row, to a car index: place 0 shows car 8 and place 10
// car 7. Each index from 0 to 17 must appear exactly once, or a car could not be picked.
const int CarPickerOrder[18] = {8, 0, 1, 2, 3, 4, 5, 6, 9, 10, 7, 12, 13, 11, 14, 15, 16, 17};

namespace {

// The screen must stay the first member, since the callbacks cast the Screen pointer back to
// CarPicker.
struct CarPicker {
  Screen screen;
  FileList list;
  Material* thumbnails[CAR_MODEL_COUNT] = {};
  char refusal[96] = {};
};

// The open picker, or null. It lets ReloadCarPickerThumbnails reach the screen without being
// handed it.
CarPicker* Picker = nullptr;

// Below graphics state 2 the entries become null, which DrawThumbnail skips, so the names still
// work without pictures.
void LoadThumbnails(CarPicker* p) {
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    char name[32];
    snprintf(name, sizeof name, "x_%s.jpg", CarCodes[i]);
    p->thumbnails[i] = GfxState >= 2 ? GetMaterial(name, 0, 0, 1, 0) : nullptr;
  }
}

// Outside a multiplayer game every car is allowed. In one, bit number car of the mask decides: car
// 3 needs the bit of value 8.
bool Allowed(int car) { return !MultiplayerGameOn || (AllowedCarsMask >> car) & 1u; }

void Select(Screen* owner, ControlWord, ControlWord index) {
  const int car = index.Int();
  if (car < 0 || car >= CAR_MODEL_COUNT) return;
  Screen* parent = owner->parent;
  // The choice is written only when it differs from the current car, ignoring case, and the picker
  // was opened from the garage; otherwise the click just closes the picker.
  if (strcasecmp(CarNames[car], SelectedCar) != 0 && Garage && parent == &Garage->screen) {
    // Must run before the next line, while SelectedCar still names the previous car.
    GarageSaveChanges(Garage);
    snprintf(SelectedCar, sizeof SelectedCar, "%s", CarNames[car]);
  }
  Screen::Close(owner);
}

void Refused(Screen* owner, ControlWord, ControlWord index) {
  CarPicker* p = reinterpret_cast<CarPicker*>(owner);
  const int car = index.Int();
  if (car < 0 || car >= CAR_MODEL_COUNT) return;
  // Formatted into the picker instead of a local array, so the text outlives this callback.
  snprintf(p->refusal, sizeof p->refusal, TX_3g_host_dis, CarNames[car]);
  ShowMessageBox(owner, p->refusal);
}

void Close(Screen* owner, ControlWord, ControlWord) { Screen::Close(owner); }

void DrawThumbnail(Material* m, float x, float y, bool allowed) {
  if (!m) return;
  const float w = static_cast<float>(GfxTripleScreen ? DisplayWidth / 3 : DisplayWidth);
  const float h = static_cast<float>(DisplayHeight > 0 ? DisplayHeight : 1);
  // The half height follows the aspect ratio so that the picture keeps its shape: 1920 x 1080
  // gives 0.08 * 1.78 = 0.142. A triple screen counts one third of the width, and an unknown width
  // falls back to 4:3.
  const float half = 0.08f * (w > 0 ? w / h : 4.0f / 3.0f);
  // A car that is not allowed is darkened to grey 80 with full opacity, colour 0xFF505050.
  const uint32_t grey = allowed ? 255u : 80u;
  const uint32_t colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
  SetScreenBatchMaterial(m);
  const float c = y - 0.15f;
  // The texture's vertical range 0.3 to 0.7 shows only the middle band of the picture.
  const int a = BatchScreenVertexUnit(x - 0.2f, c - half, 0.0f, 0.3f, colour);
  const int b = BatchScreenVertexUnit(x + 0.2f, c - half, 1.0f, 0.3f, colour);
  const int d = BatchScreenVertexUnit(x + 0.2f, c + half, 1.0f, 0.7f, colour);
  const int e = BatchScreenVertexUnit(x - 0.2f, c + half, 0.0f, 0.7f, colour);
  BatchTriangle(a, b, d);
  BatchTriangle(a, d, e);
  // Flushed for each picture, because the next one sets another material.
  FlushScreenBatch();
}

Screen* UpdateCarPicker(Screen* screen) {
  CarPicker* p = reinterpret_cast<CarPicker*>(screen);
  if (!screen->alive) {
    // Cleared before the delete, or a later thumbnail reload would write into freed memory.
    Picker = nullptr;
    p->list.Clear();
    delete p;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_car_caps, 0, 1.0f, 0);
  AddOkButton(screen, 0, Close);
  static const float THREE[3] = {-0.23f, 0.23f, 0.69f};
  static const float FOUR[4] = {-0.69f, -0.23f, 0.23f, 0.69f};
  int place = 0;
  // The rows hold 3, 4, 4, 4 and 3 cars, which makes the 18 places of CarPickerOrder; a longer row
  // would read past its end. Rows of three leave the leftmost column free.
  for (int row = 0; row < 5; ++row) {
    const float y = -0.64f + 0.38f * static_cast<float>(row);
    const bool three = row == 0 || row == 4;
    const int n = three ? 3 : 4;
    for (int k = 0; k < n; ++k, ++place) {
      const float x = three ? THREE[k] : FOUR[k];
      const int car = CarPickerOrder[place];
      const bool allowed = Allowed(car);
      DrawThumbnail(p->thumbnails[car], x, y, allowed);
      // Not being allowed outranks being selected, so the current car also shows as unavailable
      // when the host excludes it.
      Colour* colour = !allowed ? &InterfaceColours.textUnavailable
                       : strcasecmp(CarNames[car], SelectedCar) == 0 ? &InterfaceColours.textSelected
                                                                     : &InterfaceColours.textUnselected;
      // An excluded car stays clickable, but its click explains the refusal. The control carries
      // the car index, not the grid place.
      AddControl(screen, x - 0.15f, y, x + 0.15f, y + 0.06f, car, CarNames[car], 0, 0, ControlStyle::PressButton,
                 colour, allowed ? Select : Refused);
    }
  }
  return screen;
}

}  // namespace

Screen* OpenCarPicker(Screen* parent) {
  auto* p = new CarPicker();
  Screen::Init(&p->screen, parent, UpdateCarPicker, Screen::DefaultEvent, nullptr, 0);
  p->list.entries.resize(CAR_MODEL_COUNT);
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    // The names are stored in car index order, not in the order of the grid.
    snprintf(p->list.entries[static_cast<size_t>(i)].name, sizeof p->list.entries[0].name, "%s", CarNames[i]);
  }
  p->list.Find(SelectedCar);
  LoadThumbnails(p);
  Picker = p;
  SetFocusScreen(&p->screen);
  return &p->screen;
}

void ReloadCarPickerThumbnails() {
  if (Picker) LoadThumbnails(Picker);
}

}  // namespace qov
