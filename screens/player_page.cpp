// The player page of the options and the first start-up page: the name and
// profile, the other players' profiles, the plate, the seat side, units,
// driving aids, helmet and body.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "car/car_skins.h"
#include "core/config.h"
#include "core/device_caps.h"
#include "core/file_list.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "core/player_profile.h"
#include "core/safe_round.h"
#include "graphics/camera.h"
#include "graphics/colours.h"
#include "graphics/helmet_model.h"
#include "platform/files.h"
#include "screens/file_selector.h"
#include "screens/options_screen.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/interface_colours.h"
#include "ui/language.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/human_model_system.h"
#include "world/object_draw.h"

namespace qov {

namespace {

// Rows are laid out downwards: y starts at TOP and grows by ROW for each row. The other players'
// heading, one and a half rows below the name, stands at -0.72 + 0.09 = -0.63.
constexpr float ROW = 0.06f;
constexpr float TOP = -0.72f;
// The full width of the profile's name field. Names are saved and put back at this width, so a
// failed rename or switch restores the field byte for byte.
constexpr int NAME_SIZE = sizeof PlayerProfile.name.name;
// The driver stands turned an eighth of a turn towards the camera, which
// looks at him from the +x side, a little from above, lit from behind its
// left shoulder; he stands right of the rows, over the body buttons.
constexpr uint32_t BODY_TURN = 0xE000;
constexpr int PREVIEW_HEADING = 0xC000;
constexpr int PREVIEW_PITCH = 1456;
// With 65536 units to a turn this is 41870 - 49152 = -7282, about 40 degrees the negative way. The
// heading is taken off, so a change of PREVIEW_HEADING moves this value too.
constexpr int PREVIEW_LIGHT = 41870 - PREVIEW_HEADING;
constexpr float PREVIEW_ZOOM = 1.5f;

// Allocated by OpenPlayerPage and deleted by UpdatePlayerPage once its screen is no longer alive.
// The screen has to stay the first member, because Of turns the Screen pointer handed to every
// callback straight into a PlayerPage pointer.
struct PlayerPage {
  Screen screen;
  int embedded = 0;
  FileList profiles;
  // Filled on the start-up page only, where it takes the place of the driving aids.
  FileList languages;
  // One byte longer than a plate of eight characters, which fills the profile's field and leaves
  // no room there for a terminating zero.
  char plate[9] = {};
  char credits[32] = {};
  char renameTitle[64] = {};
  int pose = -1;
  BodyPose body;
  HelmetTextures helmet;
  // The profile's bytes as the rows edit them.
  int driverPosition = 0;
  // These are ints because the rows edit through int pointers, while the profile keeps bytes.
  // ReadProfileBytes and WriteProfileBytes carry the values across.
  int shiftType = 0;
  int autoGearShift = 0;
  int brakeHelp = 0;
  int throttleHelp = 0;
  int autoClutch = 0;
  int cut = 0;
  int blip = 0;
};

PlayerPage* Of(Screen* s) { return reinterpret_cast<PlayerPage*>(s); }
Colour* Unselected() { return &InterfaceColours.textUnselected; }

void ProfilePath(const char* name, char* out, int size) {
  snprintf(out, static_cast<size_t>(size), "data\\misc\\%s.ply", name);
}

// The list holds the other players only, so it has to be built again whenever the current name
// changes. A count of 0 means that the current player is the only one, and the page then offers no
// Delete button.
void FillProfiles(PlayerPage* p) {
  p->profiles.Build("data\\misc\\*.ply", FILELIST_BY_NAME, NAME_SIZE, nullptr, false);
  p->profiles.Remove(PlayerProfile.name.name);
}

// The profile keeps separate brake and throttle help for a wheel and for the other controls; this
// picks the pair that is read, edited and written.
bool Wheel() { return ControlType != 0; }

// Has to follow every change of the profile made outside the rows. WriteProfileBytes stores all
// the rows together, so a stale copy here would overwrite the new profile at the next click on a
// row.
void ReadProfileBytes(PlayerPage* p) {
  const PlayerProfileRecord& r = PlayerProfile;
  p->driverPosition = r.driverPosition;
  p->shiftType = r.shiftType;
  p->autoGearShift = r.autoGearShift;
  p->brakeHelp = Wheel() ? r.wheelBrakeHelp : r.brakeHelp;
  p->throttleHelp = Wheel() ? r.wheelThrottleHelp : r.throttleHelp;
  p->autoClutch = r.autoClutch;
  p->cut = r.throttleCutOnUpshift;
  p->blip = r.throttleBlipOnDownshift;
  memcpy(p->plate, r.name.plate, sizeof r.name.plate);
  p->plate[8] = 0;
}

// Called by a row after it has changed its int. The row that was clicked is not looked at: all the
// values go back at once, into memory only. The file is written when the page ends or the player
// is changed.
void WriteProfileBytes(Screen* owner, ControlWord, ControlWord) {
  PlayerPage* p = Of(owner);
  PlayerProfileRecord& r = PlayerProfile;
  r.driverPosition = static_cast<uint8_t>(p->driverPosition);
  r.shiftType = static_cast<uint8_t>(p->shiftType);
  r.autoGearShift = static_cast<uint8_t>(p->autoGearShift);
  (Wheel() ? r.wheelBrakeHelp : r.brakeHelp) = static_cast<uint8_t>(p->brakeHelp);
  (Wheel() ? r.wheelThrottleHelp : r.throttleHelp) = static_cast<uint8_t>(p->throttleHelp);
  r.autoClutch = static_cast<uint8_t>(p->autoClutch);
  r.throttleCutOnUpshift = static_cast<uint8_t>(p->cut);
  r.throttleBlipOnDownshift = static_cast<uint8_t>(p->blip);
}

// The profile's driver as the preview shows him: a pose of his body model
// and his helmet's pictures.
void ChooseBodyPose(PlayerPage* p) {
  // The pose stays -1, the default one, when the model or its skeleton is out of range or when no
  // move of the skeleton is flagged.
  p->pose = -1;
  const int model = PlayerProfile.driverModel;
  if (model >= 0 && model < static_cast<int>(HumanModels.entries.size())) {
    const int skeleton = HumanModels.entries[static_cast<size_t>(model)].skeleton;
    if (skeleton >= 0 && skeleton < static_cast<int>(HumanModels.skeletons.size())) {
      const auto& moves = HumanModels.skeletons[static_cast<size_t>(skeleton)].moves;
      std::vector<int32_t> flags;
      for (const auto& m : moves) flags.push_back(m.flags);
      // The pick is random, so choosing again for the same model, as after a change of helmet, may
      // show him in another pose.
      p->pose = PickFlaggedPose(flags.data(), static_cast<int>(flags.size()));
    }
  }
  PoseBody(p->body, model, p->pose);
  p->helmet.Load(PlayerProfile.helmetSkin[0] ? PlayerProfile.helmetSkin : "DEFAULT", 0);
}

void DrawDriverPreview(PlayerPage* p) {
  BodyPose& body = p->body;
  // PoseBody is also called for a driver model outside the list, so the entry and the bones are
  // checked here before they are used as an index and as a first element.
  if (body.entry < 0 || body.entry >= static_cast<int>(HumanModels.entries.size()) || body.bones.empty()) return;
  const DriverModelEntry& entry = HumanModels.entries[static_cast<size_t>(body.entry)];
  FixedMatrix turn, size;
  turn.SetRotationZ(BODY_TURN);
  size.SetScale(FixedOfMetres(entry.baseSize));
  FixedMatrix::Multiply(turn, size, body.transform.matrix);
  // The body stands at the origin and is only turned and scaled; where he appears on the screen
  // comes from the camera's aim below.
  body.transform.position = {0, 0, 0};
  const bool triple = GfxTripleScreen != 0;
  // Aimed beside him, so that he stands right of the middle.
  const FixedVector at{0, FixedOfMetres(triple ? -0.85 : -1.05), FixedOfMetres(0.55)};
  PreviewCamera camera(PREVIEW_HEADING, PREVIEW_PITCH, PREVIEW_LIGHT, at, triple ? 9.0f : 3.0f, PREVIEW_ZOOM);
  DrawBodyPose(body);
  // Entries without the driver choice flag are drawn bareheaded. StepBody reaches them while Ctrl
  // and Shift are held.
  if (!(entry.flags & BODY_DRIVER_CHOICE) || !Helmet.loaded) return;
  // The helmet sits on the head, the first bone, in the helmet's axes.
  FixedTransform place, onHead, flip, helmet;
  FixedMatrix::Multiply(CameraMatrix, body.transform.matrix, place.matrix);
  place.position = InCameraAxes(body.transform.position);
  FixedTransform::Combine(place, body.bones[0], onHead);
  // Half a turn about the x axis, 0x8000 of 65536, applied after the head's own transform and
  // therefore in the head's axes.
  flip.matrix.SetRotationX(0x8000);
  FixedTransform::Combine(onHead, flip, helmet);
  DrawHelmetMesh(0, helmet, p->helmet.plain);
}

// The steps depend on their order: the old path is built before the name is overwritten, and the
// save then goes to the new name. If it fails, the old name is put back and the old file has not
// been touched.
void Renamed(Screen* owner, const char* text, int) {
  PlayerPage* p = Of(owner);
  if (const char* refusal = RefusePlayerName(text)) return ShowMessageBox(owner, refusal);
  char oldPath[64];
  ProfilePath(PlayerProfile.name.name, oldPath, sizeof oldPath);
  char old[NAME_SIZE];
  memcpy(old, PlayerProfile.name.name, sizeof old);
  CopyStringPadded(PlayerProfile.name.name, text, NAME_SIZE);
  // The old file goes only once the profile stands under the new name.
  if (!SavePlayerProfile()) {
    memcpy(PlayerProfile.name.name, old, sizeof old);
    char path[64];
    ProfilePath(text, path, sizeof path);
    return ShowMessageBox2(owner, TX_3a_nocrtfil, path);
  }
  // With an empty old name the path would be "data\misc\.ply", so nothing is removed.
  if (old[0]) RemoveFile(oldPath);
  FillProfiles(p);
}

// The first save comes before the name is replaced, so the player who is leaving keeps his latest
// changes in his own file. The second creates the new player's file with the defaults. The list,
// the rows and the preview are then taken from the new profile.
void NewPlayer(Screen* owner, const char* text, int) {
  PlayerPage* p = Of(owner);
  if (const char* refusal = RefusePlayerName(text)) return ShowMessageBox(owner, refusal);
  SavePlayerProfile();
  CopyStringPadded(PlayerProfile.name.name, text, NAME_SIZE);
  SetDefaultPlayerProfile();
  SavePlayerProfile();
  FillProfiles(p);
  ReadProfileBytes(p);
  ChooseBodyPose(p);
}

// Makes the profile of that name the current one; false (the current one
// kept) when it cannot be read.
bool SwitchTo(PlayerPage* p, const char* name) {
  SavePlayerProfile();
  char old[NAME_SIZE];
  memcpy(old, PlayerProfile.name.name, sizeof old);
  // LoadPlayerProfile is given no name, so the wanted one has to stand in the profile first. After
  // a failure the old name returns, or later saves would go to the other player's file.
  CopyStringPadded(PlayerProfile.name.name, name, NAME_SIZE);
  if (!LoadPlayerProfile(false)) {
    memcpy(PlayerProfile.name.name, old, sizeof old);
    ShowMessage2(TX_3a_cnocolon, name, &NamedColours[COLOUR_PASTEL_RED]);
    return false;
  }
  FillProfiles(p);
  ReadProfileBytes(p);
  ChooseBodyPose(p);
  return true;
}

void PlayerDeleted(Screen* owner, int, int) {
  PlayerPage* p = Of(owner);
  char path[64];
  // The path is built while the name is still there, and the file is removed before the list is
  // filled, so the deleted player is not offered as the next one. The first of the others by name
  // takes over.
  ProfilePath(PlayerProfile.name.name, path, sizeof path);
  RemoveFile(path);
  PlayerProfile.name.name[0] = 0;
  FillProfiles(p);
  if (p->profiles.Count() > 0) SwitchTo(p, p->profiles.entries[0].name);
}

// Ids of the buttons that share PlayerButton. The other players' buttons use list indices from 0,
// which overlap these numbers; that works because they have a handler of their own, OtherPlayer.
enum PlayerAction {
  ACTION_RENAME = 1,
  ACTION_NEW,
  ACTION_DELETE,
  ACTION_PLATE,
  ACTION_HELMET,
  ACTION_BODY_LEFT,
  ACTION_BODY_RIGHT,
};

void PlateEdited(Screen* owner, const char* text, int) {
  PlayerPage* p = Of(owner);
  // The field is cleared first so that a shorter plate leaves none of the old characters behind:
  // "AB1" becomes three characters and zeros. The race options panel compares the whole field byte
  // by byte, so the padding matters as well.
  memset(PlayerProfile.name.plate, 0, sizeof PlayerProfile.name.plate);
  memcpy(PlayerProfile.name.plate, text, strnlen(text, sizeof PlayerProfile.name.plate));
  ReadProfileBytes(p);
}

// The prefix is matched without regard to case, so "hel_RED" gives "RED", and a name without it is
// kept whole. ChooseBodyPose then loads the new pictures for the preview.
void HelmetChosen(Screen* owner, const char* name, int) {
  // The helmet's pictures are "HEL_<skin>"; the profile keeps the skin.
  const char* skin = strncasecmp(name, "HEL_", 4) == 0 ? name + 4 : name;
  CopyStringPadded(PlayerProfile.helmetSkin, skin, sizeof PlayerProfile.helmetSkin);
  ChooseBodyPose(Of(owner));
}

// The profile's driver model is a driver model entry (a body model in one
// of its colour rows), as the cars and the game packets take it.
void StepBody(PlayerPage* p, int direction) {
  const int count = static_cast<int>(HumanModels.entries.size());
  if (count <= 0) return;
  int model = PlayerProfile.driverModel;
  // One full round at most. If no entry can be chosen, the steps lead back to the model he started
  // with instead of looping for ever.
  for (int tries = 0; tries < count; ++tries) {
    // In C++ the remainder of a negative number is negative, hence the added count: from model 0
    // of 5 one step left gives -1, then 4, the last entry.
    model = ((model + direction) % count + count) % count;
    // Holding Ctrl and Shift stops at the very next entry, whether or not it is meant for drivers.
    if ((HumanModels.entries[static_cast<size_t>(model)].flags & BODY_DRIVER_CHOICE) || (CtrlHeld && ShiftHeld)) break;
  }
  PlayerProfile.driverModel = model;
  ChooseBodyPose(p);
}

// Apart from the body buttons, a press only opens a box or the file selector. The profile changes
// later, in the function handed over with it, once the player has answered.
void PlayerButton(Screen* owner, ControlWord, ControlWord id) {
  PlayerPage* p = Of(owner);
  switch (id.Int()) {
    case ACTION_RENAME:
      snprintf(p->renameTitle, sizeof p->renameTitle, TX_3g_newnamex, PlayerProfile.name.name);
      OpenTextEntryBox(owner, Renamed, p->renameTitle, NAME_SIZE, 0, PlayerProfile.name.name, 0, 0);
      break;
    case ACTION_NEW: OpenTextEntryBox(owner, NewPlayer, TX_3g_enterply, NAME_SIZE, 0, "", 0, 0); break;
    case ACTION_DELETE:
      OpenYesNoBox(owner, PlayerDeleted, TX_3g_dlselply, PlayerProfile.name.name, 0, 0, 1);
      break;
    case ACTION_PLATE: OpenTextEntryBox(owner, PlateEdited, TX_3a_numplate, 9, 0, p->plate, 0, 0); break;
    case ACTION_HELMET:
      OpenFileSelector(owner, HelmetChosen, "data\\skins\\HEL*.jpg", TX_3a_sel_skin, 20, PlayerProfile.helmetSkin,
                       nullptr, nullptr, nullptr, 0, nullptr, 0);
      break;
    case ACTION_BODY_LEFT: StepBody(p, -1); break;
    case ACTION_BODY_RIGHT: StepBody(p, 1); break;
    default: break;
  }
}

void OtherPlayer(Screen* owner, ControlWord, ControlWord index) {
  PlayerPage* p = Of(owner);
  const int i = index.Int();
  if (i < 0 || i >= p->profiles.Count()) return;
  // The name is copied out of the list because SwitchTo builds the list again while it runs.
  char name[NAME_SIZE];
  snprintf(name, sizeof name, "%.23s", p->profiles.entries[static_cast<size_t>(i)].name);
  SwitchTo(p, name);
}

// The tables hold the addresses of the text pointers and not the texts, so the names follow a
// change of language. The index is the stored value: side 0 is right, 1 is left.
const char** const SIDES[2] = {&TX_3a_rght_brk, &TX_3a_left_brk};
const char** const SPEEDS[2] = {&TX_3a_brak_mph, &TX_3a_brak_kmh};
const char** const PRESSURES[2] = {&TX_3a_brak_psi, &TX_3a_brak_bar};
const char** const SHIFTS[3] = {&TX_3a_shftauto, &TX_3a_shftsequ, &TX_3a_shftshft};

// Each row moves y down before it is placed, so the caller hands in the position of the row above
// and gets back that of the last row added.
void AddAids(PlayerPage* p, float& y) {
  Screen* o = &p->screen;
  if (Wheel()) {
    AddChoiceRow(o, TX_3a_shifttyp, y += ROW, &p->shiftType, 3, SHIFTS, WriteProfileBytes, nullptr, 0);
  } else {
    AddCycleRow(o, TX_3a_autogear, y += ROW, &p->autoGearShift, 2, NoYesNames, WriteProfileBytes, nullptr, 0);
  }
  AddCycleRow(o, TX_3a_hlpbrake, y += ROW, &p->brakeHelp, 2, NoYesNames, WriteProfileBytes, nullptr, 0);
  AddCycleRow(o, TX_3a_hlpthrtl, y += ROW, &p->throttleHelp, 2, NoYesNames, WriteProfileBytes, nullptr, 0);
  // Shift type 0 is the automatic one. The clutch, cut and blip rows are then left out, giving
  // three rows instead of six, but their values stay in the page and are still written with the
  // others.
  const bool automatic = Wheel() ? p->shiftType == 0 : p->autoGearShift != 0;
  if (automatic) return;
  AddCycleRow(o, TX_3a_autoclch, y += ROW, &p->autoClutch, 2, NoYesNames, WriteProfileBytes, nullptr, 0);
  AddCycleRow(o, TX_3a_thrcutup, y += ROW, &p->cut, 2, NoYesNames, WriteProfileBytes, nullptr, 0);
  AddCycleRow(o, TX_3a_thrblpdn, y += ROW, &p->blip, 2, NoYesNames, WriteProfileBytes, nullptr, 0);
}

Screen* UpdatePlayerPage(Screen* screen) {
  PlayerPage* p = Of(screen);
  if (!screen->alive) {
    // The child goes first: its boxes call back with this page as their owner, so it must not
    // outlive the page.
    EndChildScreen(screen);
    if (!SavePlayerProfile()) ShowMessage2(TX_3a_nocrtfil, PlayerProfile.name.name, &NamedColours[COLOUR_PASTEL_RED]);
    if (!p->embedded) SaveOptionsSettings();
    delete p;
    return nullptr;
  }
  Screen::RunChild(screen);
  // The controls are added anew each frame, so while a child is open or nothing is rendered the
  // page has no buttons of its own and the rest can be skipped.
  if (screen->child || NoRender) return screen;
  SetScreenTitle(p->embedded ? TX_3a_wlcm_qov : TX_3a_tit_plyr, 6, 1.0f, 0);
  const RowLayout& r = CurrentRowLayout;
  auto label = [&](const char* text, float y) {
    AddControl(nullptr, r.labelX1, y, r.labelX2, y + r.height, 0, text, 0, 0, ControlStyle::Label, Unselected(),
               nullptr);
  };
  float y = TOP;
  label(TX_3a_plyrname, y);
  AddControlRaw(screen, r.valueX1, y, r.valueX2, y + r.height, ACTION_RENAME, PlayerProfile.name.name, 0, 0,
                ControlStyle::PressButton, &InterfaceColours.textString, PlayerButton);
  const int others = p->profiles.Count();
  // On the start-up page a lone player sees no list and no New button; he just renames the profile
  // he has.
  if (!(p->embedded && others == 0)) {
    y += ROW * 1.5f;
    label(TX_3g_otherply, y);
    // Eight names at most are shown. y is left on the row after the last one, where the buttons
    // follow directly: with three others they stand at -0.63 + 0.18 = -0.45.
    for (int i = 0; i < others && i < 8; ++i) {
      AddControlRaw(screen, r.valueX1, y, r.valueX2, y + r.height, i, p->profiles.entries[static_cast<size_t>(i)].name,
                    0, 0, ControlStyle::PressButton, Unselected(), OtherPlayer);
      y += ROW;
    }
    // Delete appears only beside another profile, so there is one to switch to afterwards.
    if (others == 0) {
      AddControl(screen, r.valueX1, y, r.valueX2, y + r.height, ACTION_NEW, TX_3g_adnewply, 0, 0,
                 ControlStyle::PressButton, &InterfaceColours.bigText, PlayerButton);
    } else {
      const float half = (r.valueX2 - r.valueX1) * 0.5f;
      AddControl(screen, r.valueX1, y, r.valueX1 + half, y + r.height, ACTION_NEW, TX_3a_new_butt, 0, 0,
                 ControlStyle::PressButton, &InterfaceColours.bigText, PlayerButton);
      AddControl(screen, r.valueX1 + half, y, r.valueX2, y + r.height, ACTION_DELETE, TX_3a_del_butt, 0, 0,
                 ControlStyle::PressButton, &InterfaceColours.bigText, PlayerButton);
    }
  }
  y += ROW * 1.5f;
  label(TX_3a_numplate, y);
  AddControlRaw(screen, r.valueX1, y, r.valueX2, y + r.height, ACTION_PLATE, p->plate, 0, 0, ControlStyle::PressButton,
                &InterfaceColours.textString, PlayerButton);
  AddCycleRow(screen, TX_3a_poschoos, y += ROW, &p->driverPosition, 2, SIDES, WriteProfileBytes, nullptr, 0);
  // The units are settings outside the profile and are edited in place, so these two rows need no
  // callback to copy them back.
  AddCycleRow(screen, TX_3a_speedcho, y += ROW, &MilesKm, 2, SPEEDS, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_pressure, y += ROW, &PsiBar, 2, PRESSURES, nullptr, nullptr, 0);
  y += ROW * 0.5f;
  if (p->embedded) {
    AddLanguageList(screen, p->languages, r.valueX1, r.valueX2, y += ROW, 18, nullptr);
  } else {
    AddAids(p, y);
  }
  FormatCountText(p->credits, sizeof p->credits, PlayerProfile.credits);
  AddControl(nullptr, -0.65f, 0.83f, -0.25f, 0.95f, 0, p->credits, 0, 0, ControlStyle::Label, Unselected(), nullptr);
  static const char LEFT_MARK[] = "\x8b";
  static const char RIGHT_MARK[] = "\x9b";
  // The body and helmet buttons have fixed places under the driver and do not move with y.
  AddControl(screen, 0.5f, 0.42f, 0.65f, 0.48f, ACTION_BODY_LEFT, LEFT_MARK, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, PlayerButton);
  AddControl(screen, 0.65f, 0.42f, 0.8f, 0.48f, ACTION_BODY_RIGHT, RIGHT_MARK, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, PlayerButton);
  AddControlRaw(screen, 0.5f, 0.5f, 0.8f, 0.56f, ACTION_HELMET, PlayerProfile.helmetSkin, 0, 0,
                ControlStyle::PressButton, &InterfaceColours.textString, PlayerButton);
  DrawDriverPreview(p);
  return screen;
}

int PlayerPageEvent(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_KEY) {
    // While text is being typed the keys belong to the entry box; passing them on would let them
    // act on the page as well.
    if (!TextEntryOpen) Screen::DefaultEvent(screen, type, data);
    return 0;
  }
  if (type == SCREEN_EVENT_MOUSE) HandleControlMouse(screen, static_cast<MouseEvent*>(data));
  return 0;
}

}  // namespace

// Both uses ask this before they touch the profile. An existing file refuses the name, and that
// includes the current player's own, so renaming him to the same name is turned down.
const char* RefusePlayerName(const char* name) {
  if (!name || !name[0]) return TX_3a_nosvnonm;
  char path[64];
  ProfilePath(name, path, sizeof path);
  if (PathExists(path)) return TX_3g_plyexist;
  return nullptr;
}

int PickFlaggedPose(const int32_t* flags, int count) {
  bool any = false;
  // This scan comes first so that the generator is not stepped in vain, and so that a count of 0
  // returns before it could become a divisor.
  for (int i = 0; i < count && !any; ++i) any = (flags[i] & 1) != 0;
  if (!any) return -1;
  // The generator runs through all 65536 values before it repeats, so a
  // flagged pose comes up within one period.
  for (int n = 0; n < 65536; ++n) {
    // With flags 0, 1, 0 a random value of 5 gives index 2, which is rejected, and a value of 4
    // gives index 1, which is taken.
    const int i = static_cast<int>(NextSharedRandom() % static_cast<uint32_t>(count));
    if (flags[i] & 1) return i;
  }
  return -1;
}

Screen* OpenPlayerPage(Screen* parent, int embedded) {
  auto* p = new PlayerPage();
  Screen::Init(&p->screen, parent, UpdatePlayerPage, PlayerPageEvent, nullptr, 0);
  p->embedded = embedded;
  FillProfiles(p);
  if (embedded) {
    BuildLanguageList(p->languages);
  }
  // The rows and the preview are filled before the first frame, since UpdatePlayerPage draws from
  // them without reading the profile again.
  ReadProfileBytes(p);
  ChooseBodyPose(p);
  SetFocusScreen(&p->screen);
  return &p->screen;
}

}  // namespace qov
