// The race view's panel and what it draws over the scene: the option rows
// and the button column at the right, the kind and model buttons of the
// layout editor, a button at every layout object, the key list at the
// left, and the measuring points and marker previews of the draw hook.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "graphics/camera.h"
#include "screens/race_options_panel.h"
#include "screens/race_view.h"
#include "screens/race_view_internal.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"
#include "ui/screen.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/layout_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_model.h"

namespace qov {

namespace {

constexpr float PI = 3.14159265f;
constexpr float ROW_HEIGHT = 0.06f;
// The screen's y axis runs from -1 at the top to 1 at the bottom, so a row of 0.06 placed here
// spans 0.94 to 1.0 and touches the lower edge.
constexpr float BOTTOM_ROW = 1.0f - ROW_HEIGHT;
constexpr float COLUMN_X1 = 0.75f, COLUMN_X2 = 1.0f;
// The option rows stand left of the button column.
constexpr RowLayout PANEL_ROWS = {0.05f, 0.45f, 0.45f, 0.72f, 0.72f, 0.72f, ROW_HEIGHT};
constexpr float KEY_LIST_X1 = -1.0f, KEY_LIST_X2 = -0.7f;
constexpr float OBJECT_BUTTON = 0.01f;
constexpr int MAX_MODEL_BUTTONS = 24;

// Button ids of the column.
enum PanelButton {
  // The values 0 to 4 match the `which` codes of OnLayoutButton, and PanelPressed tells the
  // buttons apart by these ids alone, so each must stay distinct.
  BUTTON_LOAD = 0,
  BUTTON_SAVE_CHANGES = 1,
  BUTTON_SET_DEFAULT = 2,
  BUTTON_SAVE = 3,
  BUTTON_CLEAR = 4,
  BUTTON_OPTIONS = 5,
  BUTTON_LAPS_DOWN = 6,
  BUTTON_LAPS_UP = 7,
};

// Kept at file scope rather than as locals, so the texts still exist after the function that fills
// them has returned.
char distanceText[32];
char speedFormat[48];

// The cast holds only while `screen` stays the first member of RaceView; a member put before it
// would break every press handler below.
RaceView& ViewOf(Screen* owner) { return *reinterpret_cast<RaceView*>(owner); }

bool Following() { return (ScreenOptions & VIEW_FOLLOW) != 0; }

// Turns 16.16 fixed point into metres: 98304 gives 1.5.
float Metres(int32_t v) { return static_cast<float>(v) / 65536.0f; }

// The car nearest the camera, or null.
Car* NearestCar() {
  const Race* race = CurrentRace;
  if (!race || !CurrentCamera) return nullptr;
  const FixedVector& at = CurrentCamera->position;
  Car* best = nullptr;
  float bestDistance = 0;
  for (const RacePlayer& p : race->players) {
    Car* car = p.car.get();
    if (!car) continue;
    const float dx = Metres(car->position.x - at.x), dy = Metres(car->position.y - at.y),
                dz = Metres(car->position.z - at.z);
    // Squared distances order the cars just as true ones would, so no root is taken: offsets of 3,
    // 4 and 0 m give 25, which beats 36. With equal distances the earlier player's car stays
    // chosen.
    const float d = dx * dx + dy * dy + dz * dz;
    if (!best || d < bestDistance) {
      best = car;
      bestDistance = d;
    }
  }
  return best;
}

void PanelPressed(Screen* owner, ControlWord, ControlWord id) {
  RaceView& v = ViewOf(owner);
  switch (id.Int()) {
    case BUTTON_LOAD: OnLayoutButton(v, 0); break;
    case BUTTON_SAVE_CHANGES: OnLayoutButton(v, 1); break;
    case BUTTON_SET_DEFAULT: OnLayoutButton(v, 2); break;
    case BUTTON_SAVE: OnLayoutButton(v, 3); break;
    case BUTTON_CLEAR: OnLayoutButton(v, 4); break;
    case BUTTON_OPTIONS:
      OpenRaceOptionsPanel(owner, ReplayWatched() ? RACE_OPTIONS_REPLAY_IN_GAME : RACE_OPTIONS_RACE);
      break;
    case BUTTON_LAPS_DOWN: OnLapsButton(false); break;
    case BUTTON_LAPS_UP: OnLapsButton(true); break;
    default: break;
  }
}

// Acts only when the follow bit is set. It takes the car nearest the camera, the same choice
// AddOptionRows names in the row while following is off.
void FollowToggled(Screen* owner, ControlWord, ControlWord) {
  RaceView& v = ViewOf(owner);
  if (!Following()) return;
  Car* car = NearestCar();
  if (!car) {
    // With no car to follow the bit is taken back, so the row shows off again and no other code
    // finds the view following nothing.
    ScreenOptions &= ~VIEW_FOLLOW;
    return;
  }
  ViewCar(car);
  v.followedCar = car;
  v.setupPending = 1;
}

// While a car is followed and the replay is not paused, the new height is left without these
// flags. Otherwise `cameraMoved` is set too, which also switches the format of the follow row
// during a pause.
void HeightChanged(Screen* owner, ControlWord, ControlWord) {
  RaceView& v = ViewOf(owner);
  if (Following() && !ReplayIsPaused()) return;
  v.cameraMoved = v.setupPending = 1;
}

void KindPressed(Screen* owner, ControlWord, ControlWord kind) {
  RaceView& v = ViewOf(owner);
  v.selectedKind = kind.Int();
  // The model buttons list only the selected kind, so a model kept from the previous kind would
  // stay chosen with no button to show it.
  v.selectedModel = -1;
}

void ModelPressed(Screen* owner, ControlWord, ControlWord model) {
  RaceView& v = ViewOf(owner);
  // A second press on the chosen model clears it: with 4 chosen, pressing 4 gives -1 and pressing
  // 7 gives 7. The object selection is dropped in both cases.
  v.selectedModel = v.selectedModel == model.Int() ? -1 : model.Int();
  v.selectedObject = -1;
}

// Toggles like ModelPressed but leaves the chosen model alone; while a model is chosen,
// DrawRaceViewMarkers previews that model and not the selected marker.
void ObjectPressed(Screen* owner, ControlWord, ControlWord index) {
  RaceView& v = ViewOf(owner);
  v.selectedObject = v.selectedObject == index.Int() ? -1 : index.Int();
}

void Button(Screen* owner, float x1, float y, float x2, const char* text, int id, Colour* colour) {
  AddControl(owner, x1, y, x2, y + ROW_HEIGHT, id, text, 0, 0, ControlStyle::Button, colour, PanelPressed);
}

// Has neither owner nor handler, so its id of 0 cannot be taken for BUTTON_LOAD.
void ColumnLabel(float y, const char* text) {
  AddControl(nullptr, COLUMN_X1, y, COLUMN_X2, y + ROW_HEIGHT, 0, text, 0, 0, ControlStyle::Label,
             &InterfaceColours.textUnselected, nullptr);
}

void AddOptionRows(RaceView& v, bool editing) {
  // The row layout is a global shared with other users of the option rows. It is put back at the
  // end, so a return added in between would leave this panel's layout in force.
  const RowLayout saved = CurrentRowLayout;
  CurrentRowLayout = PANEL_ROWS;
  Screen* s = &v.screen;
  float y = BOTTOM_ROW;
  // Hands out the current row and then steps up, so the first row added is the lowest: 0.94, 0.88,
  // 0.82. Rows left out leave no gap, and the later ones move down.
  const auto up = [&] {
    const float at = y;
    y -= ROW_HEIGHT;
    return at;
  };
  if (editing && (ScreenOptions & VIEW_PLACE_OBJECTS)) {
    AddAngleRow(s, TX_3a_hdg_degr, up(), &v.heading, -PI, PI, nullptr, nullptr);
    AddFloatRow(s, TX_3a_chkptw_v, up(), &v.checkpointWidth, 2.0f, 30.0f, nullptr, nullptr);
  }
  if (editing) AddToggleRow(s, TX_3a_plcobs_c, up(), &ScreenOptions, VIEW_PLACE_OBJECTS, OffOnNames, nullptr, nullptr);
  AddToggleRow(s, TX_3a_hd_key_c, up(), &ScreenOptions, VIEW_HIDE_KEYS, OffOnNames, nullptr, nullptr);
  AddFloatRow(s, TX_3a_fov_valu, up(), &EditorFov, 12.0f, 120.0f, nullptr, nullptr);
  AddToggleRow(s, TX_3a_invlok_c, up(), &ScreenOptions, VIEW_INVERT_LOOK, OffOnNames, nullptr, nullptr);
  AddFloatRow(s, TX_3a_smooth_v, up(), &EditorSoft, 0.1f, 2.5f, nullptr, nullptr);
  // The upper limit depends on the camera mode: 40 m in mode 1, 2.6 m otherwise.
  AddFloatRow(s, TX_3a_height_v, up(), &CameraHeight, 0.4f, FreeCameraMode == 1 ? 40.0f : 2.6f, nullptr, HeightChanged);
  // The follow row names the car concerned: the viewed one while
  // following, else the one nearest the camera.
  Car* car = Following() ? GetViewedCar() : NearestCar();
  const RacePlayer* player = car ? FindPlayerOfCar(*car) : nullptr;
  // The player's name comes first, then the car's driver name if no player has the car, then the
  // text for none.
  const char* name = player ? NameForText(player->info.name) : car ? NameForText(car->driverName) : TX_3a_smalnone;
  const char* format = ReplayIsPaused() && v.cameraMoved ? "%s ^3(%s^3)" : "%s (%s^8)";
  snprintf(v.followLabel, sizeof v.followLabel, format, TX_3a_flwcar_c, name);
  AddToggleRow(s, v.followLabel, up(), &ScreenOptions, VIEW_FOLLOW, OffOnNames, FollowToggled, nullptr);
  if (FreeCameraMode == 1) {
    snprintf(speedFormat, sizeof speedFormat, "%s", TX_3a_mvspd_hi);
    // Following and free movement keep separate speeds, and each camera mode has its own pair, so
    // the row edits one of four values.
    AddFloatRow(s, speedFormat, up(), Following() ? &FollowSpeedHigh : &MoveSpeedHigh, 1.0f, 160.0f, nullptr, nullptr);
  } else {
    snprintf(speedFormat, sizeof speedFormat, "%s", TX_3a_mvspd_lo);
    AddFloatRow(s, speedFormat, up(), Following() ? &FollowSpeedLow : &MoveSpeedLow, 1.0f, 80.0f, nullptr, nullptr);
  }
  CurrentRowLayout = saved;
}

void AddButtonColumn(RaceView& v, bool editing) {
  Screen* s = &v.screen;
  const TrackWorld* w = CurrentWorld;
  const int layoutObjects = w ? w->layoutObjectCount : 0;
  float y = BOTTOM_ROW;
  Colour* colour = &InterfaceColours.bigText;
  if (!editing) {
    if (layoutObjects > 0) Button(s, COLUMN_X1, y, COLUMN_X2, TX_3a_savelayo, BUTTON_SAVE, colour);
  } else {
    // An empty layout name shows the placeholder text instead.
    AddControlRaw(nullptr, COLUMN_X1, y, COLUMN_X2, y + ROW_HEIGHT, 0, LayoutName[0] ? LayoutName : TX_3a_unnm_brk, 0,
                  0, ControlStyle::Label, &InterfaceColours.textSelected, nullptr);
    y -= ROW_HEIGHT;
    if (layoutObjects > 0) {
      snprintf(v.countText, sizeof v.countText, TX_3a_objs_num, layoutObjects);
      ColumnLabel(y, v.countText);
    } else {
      ColumnLabel(y, TX_3a_emty_brk);
    }
    y -= ROW_HEIGHT;
    // State 2 offers saving the changes and state 3 setting the default. In states 0 and 1 the row
    // is skipped without moving `y`, so the load button takes its place.
    if (LayoutEditState == 2 || LayoutEditState == 3) {
      const bool changes = LayoutEditState == 2;
      Button(s, COLUMN_X1, y, COLUMN_X2, changes ? TX_3a_savechan : TX_3a_setasdef,
             changes ? BUTTON_SAVE_CHANGES : BUTTON_SET_DEFAULT, colour);
      y -= ROW_HEIGHT;
    }
    Button(s, COLUMN_X1, y, COLUMN_X2, TX_3a_loadlayo, BUTTON_LOAD, colour);
    y -= ROW_HEIGHT;
    Button(s, COLUMN_X1, y, COLUMN_X2, TX_3a_opselect, BUTTON_OPTIONS, colour);
    y -= ROW_HEIGHT;
    if (ScreenOptions & VIEW_PLACE_OBJECTS) {
      Button(s, COLUMN_X1, y, COLUMN_X2, TX_3a_clearall, BUTTON_CLEAR, &InterfaceColours.buttonRed);
      y -= ROW_HEIGHT;
    }
    if (LayoutStartSet) {
      Button(s, 0.75f, y, 0.8f, "\x8b", BUTTON_LAPS_DOWN, colour);
      const int laps = CurrentRaceLength();
      // A race length of zero or less is shown as the error text, while both arrows stay usable.
      if (laps > 0) {
        snprintf(v.lapsText, sizeof v.lapsText, TX_3a_laps_num, laps);
      } else {
        snprintf(v.lapsText, sizeof v.lapsText, "%s", TX_3a_errorsml);
      }
      AddControl(nullptr, 0.8f, y, 0.95f, y + ROW_HEIGHT, 0, v.lapsText, 0, 0, ControlStyle::Label,
                 &InterfaceColours.textUnselected, nullptr);
      Button(s, 0.95f, y, 1.0f, "\x9b", BUTTON_LAPS_UP, colour);
      y -= ROW_HEIGHT;
    }
  }
  if (v.measuring == 2) {
    const float dx = Metres(v.measure[1].x - v.measure[0].x), dy = Metres(v.measure[1].y - v.measure[0].y),
                dz = Metres(v.measure[1].z - v.measure[0].z);
    // The straight distance in space, height included: offsets of 3, 4 and 12 m give 13. The
    // second point is the one DrawRaceViewOverlay last stored.
    snprintf(distanceText, sizeof distanceText, TX_3g_dist_x_m, std::sqrt(dx * dx + dy * dy + dz * dz));
    ColumnLabel(y, distanceText);
  }
}

// The kind buttons along the top and, for the selected kind, a button per
// layout model in use.
void AddObjectChoice(RaceView& v) {
  Screen* s = &v.screen;
  // Holds the addresses of the text pointers, not the texts, so a pointer changed later takes
  // effect the next time the buttons are added.
  static const char* const* const kinds[4] = {&TX_3g_ob_chalk, &TX_3g_ob_cones, &TX_3g_ob_tyres, &TX_3g_ob_other};
  for (int k = 0; k < 4; ++k) {
    const float x = 0.2f + 0.2f * static_cast<float>(k);
    AddControl(s, x - 0.2f, -1.0f, x, -1.0f + ROW_HEIGHT, k, *kinds[k], 0, 0, ControlStyle::Button,
               k == v.selectedKind ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected, KindPressed);
  }
  const TrackWorld* w = CurrentWorld;
  if (!w) return;
  // Starts half a row below the kind buttons, at -0.91. The fourth kind button spans 0.6 to 0.8
  // and so reaches into this column, which begins at 0.75.
  float y = -1.0f + 1.5f * ROW_HEIGHT;
  int shown = 0;
  // The limit counts matching models, not those passed over. A full list of 24 ends at 0.53, and
  // further matches get no button.
  for (size_t i = 0; i < w->models.size() && shown < MAX_MODEL_BUTTONS; ++i) {
    const char* name = LayoutModelName(static_cast<int>(i));
    if (!name[0] || ObjectKindOfName(name) != v.selectedKind) continue;
    // The world model index serves as the control's id, so ModelPressed can store it directly as
    // the selection.
    const int index = static_cast<int>(i);
    AddControlRaw(s, COLUMN_X1, y, COLUMN_X2, y + ROW_HEIGHT, index, name, 0, 0, ControlStyle::Button,
                  index == v.selectedModel ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected,
                  ModelPressed);
    y += ROW_HEIGHT;
    ++shown;
  }
}

// A small button at the screen point of every layout object.
void AddObjectButtons(RaceView& v) {
  const TrackWorld* w = CurrentWorld;
  if (!w) return;
  static Colour yellow = {255, 255, 0, 255}, orange = {255, 140, 0, 255};
  // Layout objects are the last entries of the world's list: with 500 objects, 20 of them from the
  // layout, this visits 480 to 499. The index is also the button's id and the value kept in
  // `selectedObject`.
  for (int i = w->objectCount - w->layoutObjectCount; i < w->objectCount; ++i) {
    if (i < 0 || i >= MAX_WORLD_OBJECTS) continue;
    const WorldObject* o = w->objects[static_cast<size_t>(i)];
    if (!o || o->GetType() != WOT_LAYOUT) continue;
    const auto* object = static_cast<const LayoutObject*>(o);
    // The height is a float in metres while x and y are already 16.16, so it is converted to
    // match: 1.5 m becomes 98304.
    const FixedVector at{object->x, object->y, static_cast<int32_t>(std::lround(object->height * 65536.0f))};
    float sx = 0, sy = 0;
    if (!ProjectToScreen(at, &sx, &sy)) continue;
    AddControl(&v.screen, sx - OBJECT_BUTTON, sy - OBJECT_BUTTON, sx + OBJECT_BUTTON, sy + OBJECT_BUTTON, i, "", 0, 0,
               ControlStyle::FlatRect, i == v.selectedObject ? &yellow : &orange, ObjectPressed);
  }
}

void AddKeyList(bool placing) {
  static Colour lightGrey = {200, 200, 200, 255};
  float y = -1.0f;
  const auto line = [&](const char* text, Colour* colour) {
    AddControl(nullptr, KEY_LIST_X1, y, KEY_LIST_X2, y + ROW_HEIGHT, 0, text, 0, 0, ControlStyle::Label, colour,
               nullptr);
    y += ROW_HEIGHT;
  };
  // The edit keys take ten lines with their title, so the general keys then start at -0.4 instead
  // of -1.
  if (placing) {
    line(TX_3a_editkeys, &InterfaceColours.titleGrey);
    for (const char* text : {TX_3a_o_object, TX_3a_s_startp, TX_3a_f_finish, TX_3a_cp_1_2_3, TX_3a_l_r_rota,
                             TX_3a_w_e_wdth, TX_3a_del_dele, TX_3a_m_mv_mod, TX_3a_c_clrsel}) {
      line(text, &lightGrey);
    }
  }
  line(TX_3a_keys_txt, &InterfaceColours.titleGrey);
  for (const char* text : {TX_3a_esc_exit, TX_3a_spc_hdsh, TX_3a_arrow_mv, TX_3a_c_ar_hgt, TX_3a_lmb_move,
                           TX_3a_rmb_rota, TX_3a_v_chview}) {
    line(text, &lightGrey);
  }
}

}  // namespace

void AddPanel(RaceView& v) {
  // The layout may be edited here (the panel's rows and buttons for it),
  // and objects are being placed (the object buttons and edit keys).
  const bool mayEdit = v.mayEdit && !ReplayWatched();
  const bool placing = IsEditing(v);
  if (placing) AddObjectButtons(v);
  AddOptionRows(v, mayEdit);
  if (placing) {
    AddObjectChoice(v);
    // Runs before the button column is added, so that an edit made by a key is already in the
    // object count and layout state the column reads.
    HandleEditKeys(v);
  }
  AddButtonColumn(v, mayEdit);
  if (!(ScreenOptions & VIEW_HIDE_KEYS)) AddKeyList(placing);
}

void DrawRaceViewOverlay(void* argument) {
  auto* view = static_cast<RaceView*>(argument);
  // The pointer is compared with the open view before anything is read through it, so a call for a
  // view that is no longer the current one does nothing.
  if (!view || view != TheRaceView) return;
  RaceView& v = *view;
  if (v.measuring) {
    FixedVector point;
    if (MouseGroundPoint(v, &point)) {
      // Once measuring is on, the second point follows the mouse at each draw while the first
      // stays put.
      v.measure[1] = point;
      v.measuring = 2;
    } else {
      // Without a ground point under the mouse the state falls back to 1, which hides the second
      // pole and the distance label until the mouse finds ground again.
      v.measuring = 1;
    }
  }
  DrawRaceViewMarkers(v);
}

}  // namespace qov
