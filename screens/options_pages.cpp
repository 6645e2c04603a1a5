// The option pages of the options screen but the audio and player pages:
// graphics, view, game, misc, display with the interface colours, and
// screen (display modes and their keys).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "car/car_draw.h"
#include "core/config.h"
#include "core/device_caps.h"
#include "core/display.h"
#include "core/file_list.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/rounding.h"
#include "graphics/card_config.h"
#include "graphics/colours.h"
#include "graphics/custom_view.h"
#include "graphics/gfx_device.h"
#include "graphics/gfx_services.h"
#include "graphics/graphics_links.h"
#include "graphics/texture_registry.h"
#include "screens/options_screen.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/interface_colours.h"
#include "ui/language.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/stored_messages.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// Pages set y to TOP and write y += ROW in the argument list of each further row, so row n stands
// at -0.72 + 0.06 * n and a skipped row leaves no gap. Larger y is further down.
constexpr float ROW = 0.06f;
constexpr float TOP = -0.72f;
// The bit of "Editor Options " that passes over the intro and exit screens.
constexpr int SKIP_INTRO_AND_EXIT = 4;

// A page record with nothing of its own.
struct PlainPage {
  // Must stay the first member, as in the other page records here: the frame functions and button
  // handlers get a Screen* and reinterpret_cast it back to the record.
  Screen screen;
};

// Takes over a page made with new. From here on the page belongs to its frame function, which has
// to hand it to EndPage once screen.alive is false.
template <typename Page>
Screen* OpenPage(Page* page, Screen* parent, ScreenFrameFunction frame) {
  // The frame function is what ties the Screen to its record type, so it must be the one that
  // casts back to this same Page.
  Screen::Init(&page->screen, parent, frame, Screen::DefaultEvent, nullptr, 0);
  SetFocusScreen(&page->screen);
  return &page->screen;
}

// The page's end: every setting saved, the record freed.
template <typename Page>
Screen* EndPage(Page* page) {
  // Has to run before the delete, as it works on the screen inside the record. The null returned
  // at the end tells the caller that the page is gone; a frame function that returns EndPage's
  // result must not touch the page afterwards.
  EndChildScreen(&page->screen);
  SaveOptionsSettings();
  delete page;
  return nullptr;
}

// Both helpers return the address of a live entry in InterfaceColours, so a colour edited on the
// interface colours page is picked up without rebuilding anything.
Colour* Unselected() { return &InterfaceColours.textUnselected; }
Colour* Chosen(bool yes) { return yes ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected; }

// The name tables hold addresses of the text pointers, not the texts, so they follow a text
// pointer that is changed later. The position in the table is the value of the setting, so the
// order can't be changed freely.
const char** const OFF_MIRROR_ALL[3] = {&TX_3a_smalloff, &TX_3a_optmirro, &TX_3a_smallall};
const char** const SHADOWS[3] = {&TX_3a_smalloff, &TX_3a_optlores, &TX_3a_opthires};
const char** const SIMPLE_TRACK[3] = {&TX_3a_smalloff, &TX_3e_optscene, &TX_3a_smallall};

// ---- Graphics ---------------------------------------------------------------

struct GraphicsPage {
  Screen screen;
  // Working copy of BiasMip for the slider. OpenGraphicsPage fills it and ApplyLodSettings writes
  // it back.
  float mipBias = 0;
  // These line buffers are formatted again on each drawn frame and live as long as the page, so
  // pointers to them stay readable after the frame function returns.
  char hvsLine[64] = {};
  char depthLine[64] = {};
  char memoryLine[64] = {};
  // Three layers serve the choice box: the characters, a pointer to each name, and the address of
  // each of those pointers. The last two point into this record, so it must not be copied or moved
  // once filled.
  char adapterNames[MAX_ADAPTERS][64] = {};
  const char* adapterTexts[MAX_ADAPTERS] = {};
  const char** adapterList[MAX_ADAPTERS] = {};
};

GraphicsPage* GraphicsOf(Screen* s) { return reinterpret_cast<GraphicsPage*>(s); }

// Shared by the detail slider and the mip bias slider; it recomputes both derived values whichever
// of them moved.
void ApplyLodSettings(Screen* owner, ControlWord, ControlWord) {
  BiasMip = GraphicsOf(owner)->mipBias;
  // The factor is the reciprocal of the slider: 0.25 gives 4, 0.5 gives 2 and 1 gives 1. Zero or a
  // negative value falls back to 1 instead of dividing.
  LodDistanceFactor = UserLod > 0 ? 1.0f / UserLod : 1.0f;
}

void ApplyShadowMode(Screen*, ControlWord, ControlWord) {
  // LogDeviceCaps can change ShadowMode to what the card manages, so the asked value is kept to
  // notice that and tell the player.
  const int asked = ShadowMode;
  LogDeviceCaps();
  if (ShadowMode != asked) ShowMessage(TX_3a_crdnoshd, &NamedColours[COLOUR_PASTEL_RED], -1);
  // Chosen after the check above, from the mode that was really granted: mode 1 gets 32, modes 0
  // and 2 get 64.
  ShadowTextureSize = ShadowMode == 1 ? 32 : 64;
}

void ApplyTextureSize(Screen*, ControlWord, ControlWord) {
  // Half size needs nothing special, full size needs DXT support. HalfTexRes already holds the new
  // value when this runs.
  if (HalfTexRes || TextureDxtSupported) {
    // The pictures are read again at the new size into the textures they
    // had: the world, the cars and the drivers keep their materials.
    ReloadRawTexturePictures();
    return;
  }
  // Full size was asked for and refused, so the setting goes back to half. The pictures were not
  // touched, so there is nothing to reload.
  HalfTexRes = 1;
  ShowMessage(TX_3g_crdnoftx, &NamedColours[COLOUR_PASTEL_RED], -1);
}

void RebuildTrackMeshes(Screen*, ControlWord, ControlWord) {
  // Nothing is rebuilt without a world, with simpleTrack at 2, or while no reload function is
  // installed in GfxAbove. The new setting stays stored in each case.
  if (CurrentWorld && CardConfig.simpleTrack != 2 && GfxAbove.reloadWorldGraphics) GfxAbove.reloadWorldGraphics();
}

void ApplyHaze(Screen*, ControlWord, ControlWord) {
  // Set before the reset so that the device comes back with the new fog choice. Below state 2 only
  // the flag changes.
  GfxFogInShader = CardConfig.useHaze;
  if (GfxState >= 2) GfxResetDevice();
}

// Only stores the choice in the card settings; the adapter in use is not switched here.
void AdapterChosen(Screen*, int, int index) { CardConfig.adapterSelect = index; }

// One handler serves three groups of buttons, told apart by id: -1 opens the adapter list, 0 and 1
// turn hardware vertex shaders off and on, and 10 to 13 pick depth class 0 to 3. New buttons on
// this page need ids outside these.
void GraphicsButton(Screen* owner, ControlWord, ControlWord id) {
  GraphicsPage* p = GraphicsOf(owner);
  const int v = id.Int();
  if (v == -1) {
    OpenChoiceBox(owner, AdapterChosen, TX_3g_seladres, p->adapterList, GfxAdapterCount, 0, CardConfig.adapterSelect);
  } else if (v == 0 || v == 1) {
    CardConfig.useHvs = v;
    // The choice is stored in either case, but the message appears only when it differs from what
    // is running now. Pressing the button that matches the running state stays silent.
    if (v != UseHardwareVertexShaders) ShowMessageBox(owner, TX_3e_rsqovhvs);
  } else if (v >= 10 && v <= 13) {
    // Id 12, for instance, stores class 2, which is the button labelled 24.
    CardConfig.zbdSelect = v - 10;
    if (v - 10 != DepthFormatClass) ShowMessageBox(owner, TX_3e_rsqovzbd);
  }
}

// Counts depth bits only, so the three formats that share 32 bits between depth and other data
// give 24, and D15S1 gives 15. A format not listed gives 0.
int DepthBits(int format) {
  switch (format) {
    case FMT_D32: return 32;
    case FMT_D15S1: return 15;
    case FMT_D24S8:
    case FMT_D24X8:
    case FMT_D24X4S4: return 24;
    case FMT_D16: return 16;
    default: return 0;
  }
}

// All page frame functions here follow one order: end the page if it is no longer alive, run the
// child, and stop there if a child is open or nothing is drawn. Otherwise the rows are added anew,
// which is why rows can come and go with the settings.
Screen* UpdateGraphicsPage(Screen* screen) {
  GraphicsPage* p = GraphicsOf(screen);
  if (!screen->alive) return EndPage(p);
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_tit_grfx, 6, 1.0f, 0);
  const RowLayout& r = CurrentRowLayout;
  float y = TOP;
  // The handler is needed because drawing distance uses the derived LodDistanceFactor. The two
  // sliders below write settings with no derived value to refresh, so they pass none.
  AddFloatRow(screen, TX_3a_usrldval, y, &UserLod, 0.25f, 1.0f, nullptr, ApplyLodSettings);
  AddFloatRow(screen, TX_3a_dstldval, y += ROW, &SmokeLod, 0.25f, 1.0f, nullptr, nullptr);
  AddFloatRow(screen, TX_3a_mirldval, y += ROW, &MirrorLod, 0.1f, 0.3f, nullptr, nullptr);
  AddCycleRow(screen, TX_3a_widthlod, y += ROW, &WidthAffectsLod, 2, NoYesNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3e_tracklod, y += ROW, &UseTrackLod, 2, NoYesNames, nullptr, nullptr, 0);
  AddFloatRow(screen, TX_3a_mbiasval, y += ROW, &p->mipBias, -4.0f, 0.0f, nullptr, ApplyLodSettings);
  AddChoiceRow(screen, TX_3a_shtypopt, y += ROW, &ShadowMode, 3, SHADOWS, ApplyShadowMode, nullptr, 0);
  AddChoiceRow(screen, TX_3a_smplwopt, y += ROW, &LowResWheels, 3, OFF_MIRROR_ALL, nullptr, nullptr, 0);
  AddChoiceRow(screen, TX_3a_notreopt, y += ROW, &NoTrees, 3, OFF_MIRROR_ALL, nullptr, nullptr, 0);
  AddChoiceRow(screen, TX_3a_noflgopt, y += ROW, &NoFlags, 3, OFF_MIRROR_ALL, nullptr, nullptr, 0);
  AddChoiceRow(screen, TX_3g_norbropt, y += ROW, &NoRubber, 3, OFF_MIRROR_ALL, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_enditopt, y += ROW, &EnableDither, 2, NoYesNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_enmipopt, y += ROW, &EnableMipFilter, 2, NoYesNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_hlftexrs, y += ROW, &HalfTexRes, 2, NoYesNames, ApplyTextureSize, nullptr, 0);
  // Turns bytes into megabytes: 67108864 bytes are shown as 64.
  snprintf(p->memoryLine, sizeof p->memoryLine, TX_3g_texmemmb,
           static_cast<double>(GetTextureMemory()) * (1.0 / 1048576.0));
  // Uses the y of the texture size row without advancing it, so the memory figure stands in the
  // help column beside the option that affects it.
  AddControl(nullptr, r.helpX1, y, r.helpX1 + 0.6f, y + r.height, 0, p->memoryLine, 0, 0, ControlStyle::FloatText,
             Unselected(), nullptr);
  y += 2 * ROW;
  // The names were copied when the page opened. With no adapter listed, the name the card settings
  // hold is shown instead.
  const char* adapter = GfxAdapterCount > 0 ? p->adapterNames[GfxCurrentAdapter] : CardAdapterName;
  // A choice needs at least two adapters. With fewer, the name is a plain label with no owner and
  // no handler, so it can't be pressed.
  if (GfxAdapterCount >= 2) {
    AddControlRaw(screen, r.labelX1, y, r.valueX2, y + r.height, -1, adapter, 0, 0, ControlStyle::PressButton,
                  Unselected(), GraphicsButton);
  } else {
    AddControlRaw(nullptr, r.labelX1, y, r.valueX2, y + r.height, 0, adapter, 0, 0, ControlStyle::Label,
                  &InterfaceColours.titleGrey, nullptr);
  }
  y += ROW;
  // The text shows the state in use, while the buttons beside it highlight the stored choice. The
  // two can differ after a press.
  snprintf(p->hvsLine, sizeof p->hvsLine, TX_3e_hvsopt_s, UseHardwareVertexShaders ? TX_3a_on_buttn : TX_3a_off_butt);
  AddControl(nullptr, r.labelX1, y, r.labelX2, y + r.height, 0, p->hvsLine, 0, 0, ControlStyle::Label, Unselected(),
             nullptr);
  const float half = (r.valueX2 - r.valueX1) * 0.5f;
  // Without hardware vertex processing the On button gets no owner, no handler and the unavailable
  // colour. Off stays usable, so a stored On can still be cleared.
  const bool hardware = GfxAdapterCount > 0 && CurrentGfxAdapter().hardwareVertexProcessing;
  AddControl(screen, r.valueX1, y, r.valueX1 + half, y + r.height, 0, TX_3a_off_butt, 0, 0, ControlStyle::PressButton,
             Chosen(CardConfig.useHvs == 0), GraphicsButton);
  AddControl(hardware ? screen : nullptr, r.valueX1 + half, y, r.valueX2, y + r.height, 1, TX_3a_on_buttn, 0, 0,
             ControlStyle::PressButton,
             hardware ? Chosen(CardConfig.useHvs == 1) : &InterfaceColours.textUnavailable,
             hardware ? GraphicsButton : nullptr);
  y += ROW;
  // As with the vertex shaders, this is the depth format in use, and the highlighted button is the
  // stored choice.
  snprintf(p->depthLine, sizeof p->depthLine, TX_3e_zbdopt_d, DepthBits(GfxPresentParams.depthStencilFormat));
  AddControl(nullptr, r.labelX1, y, r.labelX2, y + r.height, 0, p->depthLine, 0, 0, ControlStyle::Label,
             Unselected(), nullptr);
  // Indexed by depth class, the same number that goes into DepthClassAvailable,
  // CardConfig.zbdSelect and, plus 10, the button id. The four must keep the same order.
  static const int DEPTHS[4] = {15, 16, 24, 32};
  const float quarter = (r.valueX2 - r.valueX1) * 0.25f;
  for (int c = 0; c < 4; ++c) {
    const float x = r.valueX1 + quarter * static_cast<float>(c);
    const bool usable = DepthClassAvailable[c] != 0;
    AddControl(usable ? screen : nullptr, x, y, x + quarter, y + r.height, DEPTHS[c], "%d", 10 + c, 0,
               ControlStyle::IntButton, usable ? Chosen(CardConfig.zbdSelect == c) : &InterfaceColours.textUnavailable,
               usable ? GraphicsButton : nullptr);
  }
  // Only a change of this setting needs new track meshes, hence the handler; see
  // RebuildTrackMeshes for when it does nothing.
  AddChoiceRow(screen, TX_3a_smpltopt, y += ROW, &CardConfig.simpleTrack, 3, SIMPLE_TRACK, RebuildTrackMeshes,
               nullptr, UseHardwareVertexShaders && CardConfig.simpleTrack != 0);
  AddCycleRow(screen, TX_3e_hazetext, y += ROW, &CardConfig.useHaze, 2, NoYesNames, ApplyHaze, nullptr, 0);
  return screen;
}

// ---- View -------------------------------------------------------------------

struct ViewPage {
  Screen screen;
  // Decides which group of view settings is shown. It is taken from the current view when the page
  // opens and afterwards changes only through the default view row, so it does not follow ViewMode
  // while the page is open.
  int viewKind = 0;
  char heading[128] = {};
  // Holds the name of the last custom view style, which has no text of its own and is put together
  // in OpenViewPage.
  char fourthStyle[16] = {};
  const char* styleTexts[4] = {};
  const char** styleList[4] = {};
};

ViewPage* ViewOf(Screen* s) { return reinterpret_cast<ViewPage*>(s); }

// 1 and 2 external, 3 in car, 4 custom, as the page shows them.
int PageViewKind() {
  // Modes 3 and 4 keep their number; any other mode, such as 0, is treated as an external view.
  if (ViewMode == 3) return 3;
  if (ViewMode == 4) return 4;
  return 1;
}

// The sliders write the angle itself, and this turns it into the factor derived from it.
void FieldOfViewChanged(Screen*, ControlWord, ControlWord) { SetFieldOfViewFactor(); }
void ClockTexturesChanged(Screen*, ControlWord, ControlWord) { ResetRenderTextures(); }
void DefaultViewChanged(Screen* owner, ControlWord, ControlWord) {
  // The view is switched first, then the page follows it: DriverPosView 0 shows the in car
  // settings (3), 1 the custom ones (4).
  SelectDefaultView();
  ViewOf(owner)->viewKind = DriverPosView ? 4 : 3;
}

// Value 1 here has the text that CLOCKS gives to value 2. The external clock setting and the other
// two clock settings therefore can't exchange values.
const char** const CLOCKS_EXTERNAL[2] = {&TX_3a_smalloff, &TX_3a_smalvrtl};
const char** const CLOCKS[3] = {&TX_3a_smalloff, &TX_3a_smalreal, &TX_3a_smalvrtl};
const char** const DEFAULT_VIEW[2] = {&TX_3a_vw_incar, &TX_3b_vw_custm};
const char** const INTERNAL_SHOW[3] = {&TX_3a_ishwdywy, &TX_3a_ishwdnwy, &TX_3a_ishwdnwn};
const char** const LOOK[4] = {&TX_3a_lookaxis, &TX_3a_lookstee, &TX_3a_lookms_x, &TX_3a_lookmsxy};
const char** const INSTANT[2] = {&TX_3a_brk_smoo, &TX_3a_brk_inst};

Screen* UpdateViewPage(Screen* screen) {
  ViewPage* p = ViewOf(screen);
  if (!screen->alive) {
    // The custom view is saved apart from the other options, and must be handled before EndPage
    // frees the page and returns.
    SaveCustomView();
    return EndPage(p);
  }
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_tit_view, 6, 1.0f, 0);
  const RowLayout& r = CurrentRowLayout;
  float y = TOP;
  // Two separate settings share the row: the wide one is edited with a triple screen, the normal
  // one otherwise. Both run from 40 to 120 and use the same handler.
  if (GfxTripleScreen) {
    AddFloatRow(screen, TX_3a_wdscnfov, y, &WideFov, 40, 120, nullptr, FieldOfViewChanged);
  } else {
    AddFloatRow(screen, TX_3a_normlfov, y, &DriverFov, 40, 120, nullptr, FieldOfViewChanged);
  }
  AddFloatRow(screen, TX_3a_tlt1gdeg, y += ROW, &VpgTilt, 0, 2, nullptr, nullptr);
  AddFloatRow(screen, TX_3a_shiftlat, y += ROW, &VpgRight, 0, 0.1f, nullptr, nullptr);
  AddFloatRow(screen, TX_3a_shiftfwd, y += ROW, &VpgForward, 0, 0.1f, nullptr, nullptr);
  AddFloatRow(screen, TX_3a_shiftvrt, y += ROW, &VpgVertical, 0, 0.1f, nullptr, nullptr);
  AddChoiceRow(screen, TX_3a_defdrvvw, y += ROW, &DriverPosView, 2, DEFAULT_VIEW, DefaultViewChanged, nullptr, 0);
  y += ROW;
  // Captures y by reference and moves it down a row itself, so callers go on with y += ROW as
  // after any other row.
  auto heading = [&](const char* kind, bool withCar) {
    int n = snprintf(p->heading, sizeof p->heading, TX_3b_set_vw_x, kind);
    // snprintf returns the length the full text would need, which can exceed the buffer. The check
    // keeps the second write inside it: after 20 characters the car's name is added at offset 20
    // with 108 bytes left.
    if (withCar && n > 0 && n < static_cast<int>(sizeof p->heading)) {
      snprintf(p->heading + n, sizeof p->heading - static_cast<size_t>(n), " (%s)", CustomView.heldName);
    }
    y += ROW;
    AddControl(nullptr, r.labelX1, y, r.valueX2, y + r.height, 0, p->heading, 0, 0, ControlStyle::Label,
               &InterfaceColours.titleGrey, nullptr);
  };
  // The in car and custom groups edit CustomView, so they need a custom view name to be held.
  // Without one neither group appears and the look rows below move up.
  if (p->viewKind <= 2) {
    heading(TX_3b_cvsexter, false);
    AddChoiceRow(screen, TX_3g_clokexte, y += ROW, &ClocksExternal, 2, CLOCKS_EXTERNAL, ClockTexturesChanged, nullptr,
                 0);
  } else if (HasCustomViewName() && p->viewKind == 3) {
    heading(TX_3a_vw_incar, true);
    AddAngleRow(screen, TX_3a_pitchviw, y += ROW, &CustomView.inCarPitch, IN_CAR_PITCH.low, IN_CAR_PITCH.high,
                nullptr, nullptr);
    AddAngleRow(screen, TX_3b_rotatviw, y += ROW, &CustomView.inCarRotation, IN_CAR_ROTATION.low,
                IN_CAR_ROTATION.high, nullptr, nullptr);
    AddFloatRow(screen, TX_3g_mirror_x, y += ROW, &CustomView.mirrorLateral, MIRROR_LATERAL.low, MIRROR_LATERAL.high,
                nullptr, nullptr);
    AddFloatRow(screen, TX_3g_mirror_z, y += ROW, &CustomView.mirrorVertical, MIRROR_VERTICAL.low,
                MIRROR_VERTICAL.high, nullptr, nullptr);
    AddChoiceRow(screen, TX_3a_clokmode, y += ROW, &ClocksInternal, 3, CLOCKS, ClockTexturesChanged, nullptr, 0);
    AddCycleRow(screen, TX_3a_moveanim, y += ROW, &DisableAnimView, 2, OnOffNames, nullptr, nullptr, 0);
    AddCycleRow(screen, TX_3a_drawdrwh, y += ROW, &InternalShow, 3, INTERNAL_SHOW, nullptr, nullptr, 0);
  } else if (HasCustomViewName() && p->viewKind == 4) {
    heading(TX_3b_vw_custm, true);
    // Uses the list in the page record instead of a constant table because the fourth name is
    // built at run time.
    AddChoiceRow(screen, TX_3b_cvwstyle, y += ROW, &CustomView.style, 4, p->styleList, nullptr, nullptr, 0);
    AddChoiceRow(screen, TX_3a_clokmode, y += ROW, &CustomView.clocksMode, 3, CLOCKS, ClockTexturesChanged, nullptr,
                 0);
    AddFloatRow(screen, TX_3b_cvwxoffs, y += ROW, &CustomView.offsetX, CUSTOM_OFFSET_X.low, CUSTOM_OFFSET_X.high,
                nullptr, nullptr);
    AddFloatRow(screen, TX_3b_cvwyoffs, y += ROW, &CustomView.offsetY, CUSTOM_OFFSET_Y.low, CUSTOM_OFFSET_Y.high,
                nullptr, nullptr);
    AddFloatRow(screen, TX_3b_cvwzoffs, y += ROW, &CustomView.offsetZ, CUSTOM_OFFSET_Z.low, CUSTOM_OFFSET_Z.high,
                nullptr, nullptr);
    AddAngleRow(screen, TX_3b_cvwpitch, y += ROW, &CustomView.customPitch, CUSTOM_PITCH.low, CUSTOM_PITCH.high,
                nullptr, nullptr);
    AddAngleRow(screen, TX_3b_cvwrotat, y += ROW, &CustomView.customRotation, CUSTOM_ROTATION.low,
                CUSTOM_ROTATION.high, nullptr, nullptr);
    // Only styles 2 and 3, the two named from the external text, have these mirror rows. They edit
    // the same two CustomView fields as the in car group, so a change in one view shows in the
    // other.
    if (CustomView.style > 1) {
      AddFloatRow(screen, TX_3g_mirror_x, y += ROW, &CustomView.mirrorLateral, MIRROR_LATERAL.low,
                  MIRROR_LATERAL.high, nullptr, nullptr);
      AddFloatRow(screen, TX_3g_mirror_z, y += ROW, &CustomView.mirrorVertical, MIRROR_VERTICAL.low,
                  MIRROR_VERTICAL.high, nullptr, nullptr);
    }
  }
  y += ROW;
  AddChoiceRow(screen, TX_3a_lookfunc, y += ROW, &SteerLook, 4, LOOK, nullptr, nullptr, 0);
  // Each further row depends on the look function: 0 shows neither, 1 only the sensitivity, 2 and
  // 3 also the reduction. Hidden values are kept.
  if (SteerLook > 0) AddFloatRow(screen, TX_3a_looksens, y += ROW, &SteerLookAmount, 0, 2, nullptr, nullptr);
  if (SteerLook > 1) AddFloatRow(screen, TX_3a_lookcred, y += ROW, &SteerLookReduce, 0, 1, nullptr, nullptr);
  AddCycleRow(screen, TX_3a_btnlooko, y += ROW, &InstantLook, 2, INSTANT, nullptr, nullptr, 0);
  return screen;
}

// ---- Game -------------------------------------------------------------------

struct GamePage {
  Screen screen;
  // 0 edits the AI driver names, 1 the first eight stored messages and 2 the twelve after them.
  int editMode = 0;
  // The labels hold finished text, already in the chosen language, so they have to be built again
  // after a language change.
  char aiLabels[AI_NAME_COUNT][32] = {};
  // Twelve is the size of the larger message group; the group of eight uses the first eight
  // labels.
  char keyLabels[12][32] = {};
  FileList languages;
  char currentLanguage[32] = {};
};

GamePage* GameOf(Screen* s) { return reinterpret_cast<GamePage*>(s); }

void BuildGameLabels(GamePage* p) {
  // Tables count from 0, labels from 1: entry 0 is shown as number 1.
  for (int i = 0; i < AI_NAME_COUNT; ++i) snprintf(p->aiLabels[i], sizeof p->aiLabels[i], TX_3a_aidrvnum, i + 1);
  for (int i = 0; i < 12; ++i) snprintf(p->keyLabels[i], sizeof p->keyLabels[i], TX_3a_f_keynum, i + 1);
}


void SetSex(Screen*, ControlWord, ControlWord id) {
  // The id carries both values, index * 2 + sex. Id 7 means entry 3 with sex 1, and id 6 the same
  // entry with sex 0. The range check also turns away negative ids.
  const int i = id.Int() >> 1;
  if (i >= 0 && i < AI_NAME_COUNT) AiNameTable[i].sex = static_cast<uint8_t>(id.Int() & 1);
}

// Called after the new texts are loaded, so the labels are formatted from the new language.
void LanguageChanged(Screen* owner) { BuildGameLabels(GameOf(owner)); }

const char** const SAVE_NAMES[3] = {&TX_3a_asavnono, &TX_3a_asavmanu, &TX_3a_asavauto};
const char** const RESTART_NAMES[4] = {&TX_3a_rs_fixed, &TX_3a_rs_finis, &TX_3a_rs_revfi, &TX_3a_rs_randm};
const char** const EDIT_MODES[3] = {&TX_3a_ogm_ainm, &TX_3g_ogm_fkey, &TX_3g_ogm_ctrl};

Screen* UpdateGamePage(Screen* screen) {
  GamePage* p = GameOf(screen);
  if (!screen->alive) {
    // The name rows edit the table directly and the plates are made once, on closing, from the
    // final names. Names, messages and options go to separate files, hence three saves.
    for (AiNameRecord& r : AiNameTable) MakeAiNamePlate(r);
    SaveAiNames("data\\misc\\drv.nam");
    SaveQuickMessages("data\\misc\\fkeys.msg");
    return EndPage(p);
  }
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_tit_game, 6, 1.0f, 0);
  const RowLayout& r = CurrentRowLayout;
  float y = TOP;
  AddCycleRow(screen, TX_3a_sprsvopt, y, &SprAutoSave, 3, SAVE_NAMES, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_mprsvopt, y += ROW, &MprAutoSave, 3, SAVE_NAMES, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_nonqracr, y += ROW, &RaceStart, 4, RESTART_NAMES, nullptr, nullptr, 0);
  AddChoiceRow(screen, TX_3a_changbtn, y += ROW, &p->editMode, 3, EDIT_MODES, nullptr, nullptr, 0);
  y += ROW;
  if (p->editMode == 0) {
    for (int i = 0; i < AI_NAME_COUNT; ++i) {
      AddTextEntryRow(screen, p->aiLabels[i], y += ROW, AiNameTable[i].name, AI_NAME_SIZE, nullptr);
      // An unused entry, one with an empty name, gets only its text field. The two sex buttons
      // return as soon as a name is typed.
      if (!AiNameTable[i].name[0]) continue;
      // Ids 2 * i and 2 * i + 1 are the packing that SetSex takes apart; change them together.
      AddControl(screen, r.valueX2, y, r.valueX2 + 0.1f, y + r.height, 2 * i, TX_3a_smallman, 0, 0,
                 ControlStyle::PressButton, Chosen(AiNameTable[i].sex == 0), SetSex);
      AddControl(screen, r.valueX2 + 0.1f, y, r.valueX2 + 0.2f, y + r.height, 2 * i + 1, TX_3a_smallwmn, 0, 0,
                 ControlStyle::PressButton, Chosen(AiNameTable[i].sex == 1), SetSex);
    }
  } else {
    // Both message groups share one array: entries 0 to 7 for mode 1 and 8 to 19 for mode 2. The
    // labels start from 1 again in each.
    const int first = p->editMode == 1 ? 0 : 8;
    const int count = p->editMode == 1 ? 8 : 12;
    for (int i = 0; i < count; ++i) {
      AddTextEntryRow(screen, p->keyLabels[i], y += ROW, StoredMessages[first + i], STORED_MESSAGE_BYTES, nullptr);
    }
  }
  // Makes the language list as wide as the value column and sets its right edge at 0.9, clear of
  // the rows on the left.
  const float width = r.valueX2 - r.valueX1;
  AddLanguageList(screen, p->languages, 0.9f - width, 0.9f, TOP, 24, LanguageChanged);
  return screen;
}

// ---- Misc -------------------------------------------------------------------

constexpr int FRAME_TIME_STEPS[12] = {100, 83, 67, 55, 50, 40, 33, 30, 28, 25, 22, 20};

void VerticalSyncChanged(Screen*, ControlWord, ControlWord) {
  // The graphics side reads its own copy, which must hold the new value before the reset recreates
  // the display with it.
  GfxVerticalSync = VerticalSync;
  if (GfxState >= 2) GfxResetDevice();
}

void UpdatePathChanged(Screen*, ControlWord, ControlWord) {
  // Outside a race there are no cars to update, and the setting alone is enough.
  if (!CurrentRace) return;
  for (RacePlayer& player : CurrentRace->players) ApplyCarViewOption(player);
}

struct MiscPage {
  Screen screen;
  char rateText[16] = {};
  char sleepText[16] = {};
};

// Ids 0 and 1 lengthen and shorten the frame time, 2 and 3 the sleep. The step functions hold the
// limits, so repeated presses stop at the ends.
void FrameButton(Screen*, ControlWord, ControlWord id) {
  switch (id.Int()) {
    case 0: MinFrameTime = LongerFrameTime(MinFrameTime); break;
    case 1: MinFrameTime = ShorterFrameTime(MinFrameTime); break;
    case 2: MinSleep = LongerSleep(MinSleep); break;
    case 3: MinSleep = ShorterSleep(MinSleep); break;
    default: break;
  }
}

const char** const CLEAR_NAMES[3] = {&TX_3a_ctellips, &TX_3a_ctclrsky, &TX_3a_ctplains};
const char** const PATH_NAMES[3] = {&TX_3a_smalloff, &TX_3a_puusrcar, &TX_3a_puallcar};
const char** const SHOW_SKIP[2] = {&TX_3a_brk_show, &TX_3a_brk_skip};

// A value between a minus and a plus button at the ends of the value column.
void AddStepperRow(Screen* owner, const char* label, float y, const char* value, int minusId, int plusId) {
  const RowLayout& r = CurrentRowLayout;
  AddControl(nullptr, r.labelX1, y, r.labelX2, y + r.height, 0, label, 0, 0, ControlStyle::Label, Unselected(),
             nullptr);
  // Both buttons go to FrameButton, so minusId and plusId have to be among the ids it handles.
  AddControl(owner, r.valueX1, y, r.valueX1 + 0.1f, y + r.height, minusId, "-", 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, FrameButton);
  AddControl(nullptr, r.valueX1 + 0.1f, y, r.valueX2 - 0.1f, y + r.height, 0, value, 0, 0, ControlStyle::Label,
             Unselected(), nullptr);
  AddControl(owner, r.valueX2 - 0.1f, y, r.valueX2, y + r.height, plusId, "+", 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, FrameButton);
}

Screen* UpdateMiscPage(Screen* screen) {
  auto* p = reinterpret_cast<MiscPage*>(screen);
  if (!screen->alive) return EndPage(p);
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_tit_misc, 6, 1.0f, 0);
  float y = TOP;
  AddCycleRow(screen, TX_3a_flsvsync, y, &VerticalSync, 2, NoYesNames, VerticalSyncChanged, nullptr, 0);
  AddCycleRow(screen, TX_3a_limitfps, y += ROW, &GameLimitFps, 2, NoYesNames, nullptr, nullptr, 0);
  // The rate row is hidden while the limit is off, but MinFrameTime keeps its value for when it is
  // turned on again.
  if (GameLimitFps) {
    // The setting is a time in milliseconds and the row shows a rate, by integer division: 33 ms
    // reads 30 and 28 ms reads 35. A time of zero shows 0 instead of dividing.
    snprintf(p->rateText, sizeof p->rateText, TX_3g_tx_x_fps, MinFrameTime > 0 ? 1000 / MinFrameTime : 0);
    // Minus gets id 0, the longer frame time, because a lower rate means more time for each frame.
    AddStepperRow(screen, TX_3a_maxfrmrt, y += ROW, p->rateText, 0, 1);
  }
  snprintf(p->sleepText, sizeof p->sleepText, TX_3g_txt_x_ms, MinSleep);
  // The ids run the other way from the rate row: this row shows the time itself, so minus has to
  // shorten it.
  AddStepperRow(screen, TX_3a_minsleep, y += ROW, p->sleepText, 3, 2);
  AddChoiceRow(screen, TX_3a_screnclr, y += ROW, &ScreenClear, 3, CLEAR_NAMES, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_logmesgs, y += ROW, &LogMessages, 2, NoYesNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_useplset, y += ROW, &AiUsePlySetup, 2, NoYesNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_useplcol, y += ROW, &AiUsePlyColours, 2, NoYesNames, nullptr, nullptr, 0);
  AddFloatRow(screen, TX_3a_sndlgval, y += ROW, &SoundLag, 0.1f, 0.5f, nullptr, nullptr);
  AddFloatRow(screen, TX_3a_anlgsval, y += ROW, &SteerSmooth, 0, 0.9f, nullptr, nullptr);
  AddCycleRow(screen, TX_3g_autogets, y += ROW, &AutoGetSkins, 2, NoYesNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_multispd, y += ROW, &MpSpeedupOpt, 2, NoYesNames, nullptr, nullptr, 0);
  // These two settings are offered only while the multiplayer speedup is on.
  if (MpSpeedupOpt) {
    AddFloatRow(screen, TX_3g_multidst, y += ROW, &MpDrawDist, 80, 240, nullptr, nullptr);
    AddFloatRow(screen, TX_3g_dynamlod, y += ROW, &DynamicLod, 0, 1, nullptr, nullptr);
  }
  AddChoiceRow(screen, TX_3a_updtpath, y += ROW, &UpdatePath, 3, PATH_NAMES, UpdatePathChanged, nullptr, 0);
  // Edits a single bit of EditorOptions. The display page edits another bit of the same word, so
  // code that writes it has to leave the rest alone.
  AddToggleRow(screen, TX_3a_intrexit, y += ROW, &EditorOptions, SKIP_INTRO_AND_EXIT, SHOW_SKIP, nullptr, nullptr);
  return screen;
}

// ---- Display and interface colours ----------------------------------------

const char** const FPS_NAMES[3] = {&TX_3a_smalloff, &TX_3a_smalleft, &TX_3a_smalrght};
const char** const MIRROR_NAMES[3] = {&TX_3a_smalloff, &TX_3a_smalreal, &TX_3a_smalvrtl};
const char** const TIMES_NAMES[2] = {&TX_3a_relaybrk, &TX_3a_absolbrk};
const char** const CHECKPOINT_NAMES[3] = {&TX_3a_oht_none, &TX_3a_oht_splt, &TX_3a_oht_spnm};
const char** const SHIFT_NAMES[3] = {&TX_3a_nodspbrk, &TX_3a_uponlbrk, &TX_3a_updwnbrk};

// The mirror mode affects what is drawn into textures, so those are reset on a change, as for the
// clocks.
void MirrorChanged(Screen*, ControlWord, ControlWord) { ResetRenderTextures(); }

void DisplayButton(Screen* owner, ControlWord, ControlWord id) {
  // The colours page becomes a child of this one. While it is open, the child test in
  // UpdateDisplayPage keeps these rows from being added.
  if (id.Int() == 1) Screen::SetChild(owner, OpenInterfaceColoursPage(owner));
}

Screen* UpdateDisplayPage(Screen* screen) {
  auto* p = reinterpret_cast<PlainPage*>(screen);
  if (!screen->alive) return EndPage(p);
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_tit_disp, 6, 1.0f, 0);
  float y = TOP;
  AddCycleRow(screen, TX_3a_fps_disp, y, &ShowFps, 3, FPS_NAMES, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_digispdo, y += ROW, &DigitalSpeedo, 2, NoYesNames, nullptr, nullptr, 0);
  AddChoiceRow(screen, TX_3a_mirrmode, y += ROW, &MirrorMode, 3, MIRROR_NAMES, MirrorChanged, nullptr, 0);
  AddCycleRow(screen, TX_3a_showpeds, y += ROW, &VirtualPedals, 2, NoYesNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_smallmap, y += ROW, &SmallMap, 2, NoYesNames, nullptr, nullptr, 0);
  // ScreenOptions is a word of flags shared with the screen page, which uses its low bits. This
  // page edits 0x800, 0x1000 and 0x2000.
  AddToggleRow(screen, TX_3a_pos_list, y += ROW, &ScreenOptions, 0x1000, NoYesNames, nullptr, nullptr);
  AddCycleRow(screen, TX_3a_dropshad, y += ROW, &AllowDrop, 2, NoYesNames, nullptr, nullptr, 0);
  AddFloatRow(screen, TX_3a_msgtsize, y += ROW, &MsgTextSize, 0.03f, 0.06f, nullptr, nullptr);
  AddToggleRow(screen, TX_3a_dispresu, y += ROW, &ScreenOptions, 0x800, NoYesNames, nullptr, nullptr);
  AddToggleRow(screen, TX_3a_timedisp, y += ROW, &ScreenOptions, 0x2000, TIMES_NAMES, nullptr, nullptr);
  AddCycleRow(screen, TX_3a_chptexto, y += ROW, &CheckpointText, 3, CHECKPOINT_NAMES, nullptr, nullptr, 0);
  AddToggleRow(screen, TX_3b_virtuals, y += ROW, &EditorOptions, 0x10, NoYesNames, nullptr, nullptr);
  AddCycleRow(screen, TX_3a_shiftind, y += ROW, &ShiftIndicator, 3, SHIFT_NAMES, nullptr, nullptr, 0);
  AddColourRow(screen, TX_3a_clndlcol, y += ROW, &ClockNeedleColour, 0, 255, nullptr, nullptr);
  // A colour row fills two rows, so the next one is two steps down. The three steps after it leave
  // one blank row before the split colour.
  AddColourRow(screen, TX_3a_cltxtcol, y += 2 * ROW, &ClockTextColour, 0, 255, nullptr, nullptr);
  AddColourRow(screen, TX_3a_cttxtcol, y += 3 * ROW, &SplitTextColour, 0, 255, nullptr, nullptr);
  AddControl(screen, 0.6f, 0.83f, 0.95f, 0.95f, 1, TX_3g_interfac, 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, DisplayButton);
  return screen;
}

// The sliders change the opacities as fractions, while ButtonAlpha and BigAlpha hold them packed
// into colour words. Without this the sliders would not reach those words.
void OpacityChanged(Screen*, ControlWord, ControlWord) { RecomputeInterfaceAlphas(); }
// The handler of the two sample buttons, which are there to show the colours being edited.
void Nothing(Screen*, ControlWord, ControlWord) {}

Screen* UpdateInterfaceColoursPage(Screen* screen) {
  auto* p = reinterpret_cast<PlainPage*>(screen);
  if (!screen->alive) return EndPage(p);
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3g_interfac, 6, 1.0f, 0);
  // An alias for the live set, not a copy: edits show at once, on this page too, and there is
  // nothing to go back to.
  InterfaceColourSet& c = InterfaceColours;
  float y = TOP;
  // Two rows per colour: a colour row is two rows high.
  AddFloatRow(screen, "Big button opacity %.2f", y, &c.bigOpacity, 0, 1, nullptr, OpacityChanged);
  AddColourRow(screen, "Big button colour", y += ROW, &c.bigCol, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Big button text", y += 2 * ROW, &c.bigText, 0, 255, nullptr, nullptr);
  AddFloatRow(screen, "Button opacity %.2f", y += 2 * ROW, &c.buttonOpacity, 0, 1, nullptr, OpacityChanged);
  AddColourRow(screen, "Button colour", y += ROW, &c.buttonCol, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Text unselected", y += 2 * ROW, &c.textUnselected, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Text selected", y += 2 * ROW, &c.textSelected, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Text unavailable", y += 2 * ROW, &c.textUnavailable, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Text string", y += 2 * ROW, &c.textString, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Title colour", y += 2 * ROW, &c.titleGrey, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Button green", y += 2 * ROW, &c.buttonGreen, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Button red", y += 2 * ROW, &c.buttonRed, 0, 255, nullptr, nullptr);
  AddColourRow(screen, "Button alternate", y += 2 * ROW, &c.buttonAlt, 0, 255, nullptr, nullptr);
  AddControl(screen, 0.6f, 0.71f, 0.95f, 0.77f, 0, "Test button", 0, 0, ControlStyle::PressButton, Unselected(),
             Nothing);
  AddControl(screen, 0.6f, 0.83f, 0.95f, 0.95f, 0, "Big button", 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, Nothing);
  AddBackButton(screen, 0, [](Screen* o, ControlWord, ControlWord) { Screen::Close(o); }, nullptr);
  return screen;
}

// ---- Screen (display modes) -------------------------------------------------

struct ScreenPage {
  Screen screen;
  // Index of the first list row shown. It is brought back into range on each drawn frame, since
  // the filters can shorten the list.
  int scroll = 0;
  char modeTexts[4][48] = {};
  // listTexts and listModes run in parallel. The second gives each shown line's index in the
  // adapter's own mode list, which differs from the line number once modes are filtered or merged.
  char listTexts[64][48] = {};
  int listModes[64] = {};
  int listCount = 0;
  // Kept in the page because the question stays open after KeyButton has returned.
  char question[96] = {};
  int assignKey = 0;
};

ScreenPage* ScreenPageOf(Screen* s) { return reinterpret_cast<ScreenPage*>(s); }

void ModeFilterChanged(Screen* owner, ControlWord, ControlWord);

// The row has only flipped an option bit; this applies it to the cursor.
void ClipChanged(Screen*, ControlWord, ControlWord) { UpdateCursorClip(); }

}  // namespace

// Counts the bits a pixel takes up, unused ones included: X888 is 32 while plain 888 is 24, and
// X555 is 16. name is written in every case, and an unknown format gives 0 bits.
int DescribeModeBits(int format, const char** name) {
  switch (format) {
    case FMT_R8G8B8: *name = "888"; return 24;
    case FMT_A8R8G8B8: *name = "A888"; return 32;
    case FMT_X8R8G8B8: *name = "X888"; return 32;
    case FMT_R5G6B5: *name = "565"; return 16;
    case FMT_X1R5G5B5: *name = "X555"; return 16;
    case FMT_A1R5G5B5: *name = "A555"; return 16;
    default: *name = TX_3a_unkntype; return 0;
  }
}

// Shown unless skipped, non-square without the option, 32-bit without
// the option.
bool IsModeShown(const GfxDisplayMode& mode, int screenOptions) {
  const char* name = nullptr;
  const int bits = DescribeModeBits(mode.format, &name);
  // A mode has to pass all three tests. With options 2, for example, a 32-bit mode shows unless
  // its aspect is 2. An unknown format counts 0 bits and so passes the depth test.
  if (mode.skip) return false;
  if (mode.aspect == 2 && !(screenOptions & 1)) return false;
  if (bits == 32 && !(screenOptions & 2)) return false;
  return true;
}

namespace {

void FormatMode(char* out, int size, const GfxDisplayMode& m) {
  const char* name = nullptr;
  const int bits = DescribeModeBits(m.format, &name);
  snprintf(out, static_cast<size_t>(size), TX_3h_mode_bit, m.width, m.height, bits, name);
}

void CountModes(ScreenPage* p) {
  // Starts over each time, so it can be called again after a filter change. Without an adapter the
  // list stays empty.
  p->listCount = 0;
  if (GfxAdapterCount <= 0) return;
  const GfxAdapter& a = CurrentGfxAdapter();
  for (int i = 0; i < static_cast<int>(a.modes.size()) && p->listCount < 64; ++i) {
    const GfxDisplayMode& m = a.modes[static_cast<size_t>(i)];
    if (!IsModeShown(m, ScreenOptions)) continue;
    char text[48];
    FormatMode(text, sizeof text, m);
    bool merged = false;
    // Modes are compared by their shown text, so those that differ only in something the text
    // leaves out, such as the refresh rate, become one line. The first of them is the one that can
    // be chosen.
    for (int k = 0; k < p->listCount && !merged; ++k) merged = strcmp(p->listTexts[k], text) == 0;
    if (merged) continue;
    snprintf(p->listTexts[p->listCount], sizeof p->listTexts[0], "%s", text);
    // Stores the position in the adapter's list, not in the shown one, for SetFullScreenMode and
    // the highlight.
    p->listModes[p->listCount++] = i;
  }
}

// Needed for option bits 1 and 2, which IsModeShown reads. The list is not rebuilt while drawing,
// so without this call a change would not show.
void ModeFilterChanged(Screen* owner, ControlWord, ControlWord) { CountModes(ScreenPageOf(owner)); }

void SetWindowModeChoice(int choice) {
  // The display mode must not change while a world is loading; the press is dropped, not kept for
  // later.
  if (CurrentWorld && CurrentWorld->IsLoading()) return;
  // Choice 0 is the window and choice n is full screen mode n - 1, so mode 0 has the id 1. A
  // choice already in effect does nothing.
  if (choice == 0) {
    if (!GfxWindowed) SetWindowedMode();
    return;
  }
  if (GfxWindowed || GfxAdapterCount <= 0 || CurrentGfxAdapter().modeIndex != choice - 1) SetFullScreenMode(choice - 1);
}

void ModeChosen(Screen*, ControlWord, ControlWord id) { SetWindowModeChoice(id.Int()); }

void KeyAssigned(Screen* owner, int key, int) {
  // Checked again here, since the answer comes later than the question. Keys 9 to 12 map to slots
  // 0 to 3.
  if (GfxAdapterCount <= 0 || key < 9 || key > 12) return;
  const GfxAdapter& a = CurrentGfxAdapter();
  if (a.modeIndex < 0 || a.modeIndex >= static_cast<int>(a.modes.size())) return;
  const GfxDisplayMode& m = a.modes[static_cast<size_t>(a.modeIndex)];
  // The slot stores size, depth and refresh rate instead of the mode's index, so it does not
  // depend on the order of the adapter's list.
  DisplayModeSetting& s = StoredDisplayModes[key - 9];
  s.width = m.width;
  s.height = m.height;
  s.sixteenBit = m.is16Bit;
  s.refresh = m.refresh;
  (void)owner;
}

bool HoldsModeInUse(const DisplayModeSetting& s) {
  // In a window no full screen mode is in use, so no slot can match.
  if (GfxAdapterCount <= 0 || GfxWindowed) return false;
  const GfxAdapter& a = CurrentGfxAdapter();
  if (a.modeIndex < 0 || a.modeIndex >= static_cast<int>(a.modes.size())) return false;
  const GfxDisplayMode& m = a.modes[static_cast<size_t>(a.modeIndex)];
  // All four stored values have to agree; the same size at another refresh rate counts as a
  // different mode.
  return s.width == m.width && s.height == m.height && s.sixteenBit == m.is16Bit && s.refresh == m.refresh;
}

void KeyButton(Screen* owner, ControlWord, ControlWord id) {
  ScreenPage* p = ScreenPageOf(owner);
  const int key = id.Int();
  // The F4 button only explains the key; it has no slot to assign.
  if (key == 4) return ShowMessageBox(owner, TX_3a_shf4togg);
  if (key < 9 || key > 12) return;
  char text[96];
  // If the slot already holds this mode, a message says so and no question is asked.
  if (HoldsModeInUse(StoredDisplayModes[key - 9])) {
    snprintf(text, sizeof text, TX_3a_shxalrdy, key);
    return ShowMessageBox(owner, text);
  }
  // Comes after the test above, which is false in a window; there is then no full screen mode to
  // assign.
  if (GfxAdapterCount <= 0 || GfxWindowed) return;
  char mode[48];
  FormatMode(mode, sizeof mode, CurrentGfxAdapter().modes[static_cast<size_t>(CurrentGfxAdapter().modeIndex)]);
  // The key number is also handed to the box as an argument, and comes back to KeyAssigned as its
  // key.
  snprintf(p->question, sizeof p->question, TX_3a_assxmodx, key, mode);
  OpenYesNoBox(owner, KeyAssigned, p->question, nullptr, key, 0, 0);
}

Screen* UpdateScreenPage(Screen* screen) {
  ScreenPage* p = ScreenPageOf(screen);
  if (!screen->alive) return EndPage(p);
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_tit_scrn, 6, 1.0f, 0);
  AddToggleRow(screen, TX_3a_shnsqumd, -0.72f, &ScreenOptions, 1, NoYesNames, ModeFilterChanged, nullptr);
  AddToggleRow(screen, TX_3a_sh32btmd, -0.66f, &ScreenOptions, 2, NoYesNames, ModeFilterChanged, nullptr);
  AddToggleRow(screen, TX_3a_widescrn, -0.6f, &ScreenOptions, 4, NoYesNames, nullptr, nullptr);
  // Clipping the cursor has one bit for the window and one for full screen. The row shows and
  // edits the one for the present state, so the two are remembered apart.
  AddToggleRow(screen, GfxWindowed ? TX_3a_clipwndo : TX_3a_clipflsc, -0.54f, &ScreenOptions,
               GfxWindowed ? SCREEN_OPTION_CLIP_WINDOWED : SCREEN_OPTION_CLIP_FULL_SCREEN,
               NoYesNames, ClipChanged, nullptr);
  float y = -0.48f;
  // The window button appears only where the adapter can render in a window. It then takes the
  // first row and the mode list starts one row lower.
  const bool windowable = GfxAdapterCount > 0 && CurrentGfxAdapter().canRenderWindowed;
  if (windowable) {
    AddControl(screen, -0.65f, y, -0.05f, y + 0.06f, 0, TX_3a_windotxt, 0, 0, ControlStyle::PressButton,
               Chosen(GfxWindowed != 0), ModeChosen);
    y += 0.06f;
  }
  const int rows = p->listCount;
  const int visible = 18;
  // With 25 modes and 18 visible the largest scroll is 7; with 18 or fewer it is 0. This has to
  // come before the loop, which starts at scroll.
  if (p->scroll > rows - visible) p->scroll = rows > visible ? rows - visible : 0;
  if (p->scroll < 0) p->scroll = 0;
  const int inUse = GfxAdapterCount > 0 ? CurrentGfxAdapter().modeIndex : -1;
  for (int i = p->scroll; i < rows && i < p->scroll + visible; ++i, y += 0.06f) {
    // The id is the adapter's mode index plus one, since 0 is taken by the window button. In a
    // window no mode is highlighted.
    AddControl(screen, -0.65f, y, -0.05f, y + 0.06f, p->listModes[i] + 1, p->listTexts[i], 0, 0,
               ControlStyle::PressButton, Chosen(!GfxWindowed && p->listModes[i] == inUse), ModeChosen);
  }
  // Placed after the loop because y then stands at the bottom of the last row, which ends the bar.
  if (rows > visible) AddScrollBar(screen, -0.65f, -0.05f, -0.42f, 0.0f, y, &p->scroll, visible, rows);
  AddControl(nullptr, 0.5f, -0.72f, 0.9f, -0.66f, 0, TX_3a_keyshpls, 0, 0, ControlStyle::Label,
             &InterfaceColours.titleGrey, nullptr);
  AddControl(screen, 0.5f, -0.66f, 0.6f, -0.6f, 4, TX_3a_keytxtf4, 0, 0, ControlStyle::PressButton, Unselected(),
             KeyButton);
  AddControl(nullptr, 0.6f, -0.66f, 0.9f, -0.6f, 0, TX_3a_windoful, 0, 0, ControlStyle::Label, Unselected(), nullptr);
  for (int k = 0; k < 4; ++k) {
    const float ky = -0.6f + 0.06f * static_cast<float>(k);
    static const char* const KEYS[4] = {"F9", "F10", "F11", "F12"};
    // Id 9 + k is the number on the key, and KeyButton and KeyAssigned take 9 off again to find
    // slot k.
    AddControl(screen, 0.5f, ky, 0.6f, ky + 0.06f, 9 + k, KEYS[k], 0, 0, ControlStyle::PressButton, Unselected(),
               KeyButton);
    const DisplayModeSetting& s = StoredDisplayModes[k];
    // A width of zero marks an empty slot, which shows its key without a mode.
    if (s.width > 0) {
      // A slot stores only whether the mode is 16-bit, so the depth is 16 or 32 and the format
      // name is left blank.
      snprintf(p->modeTexts[k], sizeof p->modeTexts[k], TX_3h_mode_bit, s.width, s.height, s.sixteenBit ? 16 : 32,
               "");
      AddControl(nullptr, 0.6f, ky, 0.9f, ky + 0.06f, 0, p->modeTexts[k], 0, 0, ControlStyle::Label, Unselected(),
                 nullptr);
    }
  }
  AddOkButton(screen, 0, [](Screen* o, ControlWord, ControlWord) { Screen::Close(o); });
  return screen;
}

}  // namespace

// ---- Openers and shared rules -----------------------------------------------

namespace {

// A button press passes only an index, so the list and the callback of the page that last drew its
// languages are kept here. The list belongs to that page and must live as long as its buttons do.
FileList* ShownLanguages = nullptr;
void (*AfterLanguageChange)(Screen*) = nullptr;

void LanguageButton(Screen* owner, ControlWord, ControlWord index) {
  const int i = index.Int();
  // Guards against a press before any list was shown and against an index outside the present
  // list.
  if (!ShownLanguages || i < 0 || i >= ShownLanguages->Count()) return;
  // The order matters: the new language first, then the code page that goes with it, then the
  // page's callback, which formats labels from the new texts.
  ChangeLanguage(ShownLanguages->entries[static_cast<size_t>(i)].name);
  SetInterfaceCodePage();
  if (AfterLanguageChange) AfterLanguageChange(owner);
}

}  // namespace

void BuildLanguageList(FileList& list) {
  list.Build("data\\language\\*.txt", FILELIST_BY_NAME, 32, nullptr, true);
  // The pattern also picks up a file named help, which is not offered as a language. It is removed
  // before the remaining entries get their names.
  list.Remove("help");
  SetLanguageNames(list);
}

void AddLanguageList(Screen* owner, FileList& languages, float x1, float x2, float y, int maxRows,
                     void (*after)(Screen*)) {
  // Set on each call, so the handler works with the page being drawn.
  ShownLanguages = &languages;
  AfterLanguageChange = after;
  AddControl(nullptr, x1, y, x2, y + ROW, 0, TX_3g_lang_cln, 0, 0, ControlStyle::Label, &InterfaceColours.titleGrey,
             nullptr);
  // With Ctrl and Shift both held, no language is highlighted.
  const bool all = CtrlHeld && ShiftHeld;
  for (int i = 0; i < languages.Count() && i < maxRows; ++i) {
    y += ROW;
    const FileListEntry& e = languages.entries[static_cast<size_t>(i)];
    const bool english = strcasecmp(e.name, "English") == 0;
    // While no language has been set, English counts as the current one. Names are compared
    // without regard to case.
    const bool current = CurrentLanguage[0] ? strcasecmp(e.name, CurrentLanguage) == 0 : english;
    // The file name stands in when a language has no display name. LanguageButton uses the file
    // name in either case.
    const char* text = e.displayName[0] ? e.displayName : e.name;
    AddControlRaw(owner, x1, y, x2, y + ROW, i, text, 0, 0, ControlStyle::PressButton,
                  all ? Unselected() : Chosen(current), LanguageButton);
  }
}

Screen* OpenGraphicsPage(Screen* parent) {
  auto* p = new GraphicsPage();
  p->mipBias = BiasMip;
  // Stops at the size of the arrays as well as at the number of adapters. The pointers are taken
  // from the record on the heap, so they stay right for the page's whole life.
  for (int i = 0; i < GfxAdapterCount && i < MAX_ADAPTERS; ++i) {
    snprintf(p->adapterNames[i], sizeof p->adapterNames[i], "%s", GfxAdapters[i].identifier.description);
    p->adapterTexts[i] = p->adapterNames[i];
    p->adapterList[i] = &p->adapterTexts[i];
  }
  return OpenPage(p, parent, UpdateGraphicsPage);
}

Screen* OpenViewPage(Screen* parent) {
  auto* p = new ViewPage();
  p->viewKind = PageViewKind();
  // Takes the first three bytes of the external style's text and adds a number: "External" would
  // give "Ext. 2". At most seven bytes with the end mark, so it fits.
  snprintf(p->fourthStyle, sizeof p->fourthStyle, "%.3s. 2", TX_3b_cvsexter);
  p->styleTexts[0] = TX_3b_cvsnthng;
  p->styleTexts[1] = TX_3b_cvswheel;
  p->styleTexts[2] = TX_3b_cvsexter;
  p->styleTexts[3] = p->fourthStyle;
  for (int i = 0; i < 4; ++i) p->styleList[i] = &p->styleTexts[i];
  return OpenPage(p, parent, UpdateViewPage);
}

Screen* OpenGamePage(Screen* parent) {
  auto* p = new GamePage();
  // The labels have to exist before the first frame, because UpdateGamePage only reads them.
  BuildGameLabels(p);
  BuildLanguageList(p->languages);
  return OpenPage(p, parent, UpdateGamePage);
}

Screen* OpenMiscPage(Screen* parent) { return OpenPage(new MiscPage(), parent, UpdateMiscPage); }
Screen* OpenDisplayPage(Screen* parent) { return OpenPage(new PlainPage(), parent, UpdateDisplayPage); }
Screen* OpenInterfaceColoursPage(Screen* parent) {
  return OpenPage(new PlainPage(), parent, UpdateInterfaceColoursPage);
}

Screen* OpenScreenPage(Screen* parent, int) {
  auto* p = new ScreenPage();
  // Fills the list before the first frame; later it is filled again only when a filter row
  // changes.
  CountModes(p);
  return OpenPage(p, parent, UpdateScreenPage);
}

namespace {

// Looks for an exact match. A value that is not a step gives 0, the index of 100 ms, so from 45 ms
// ShorterFrameTime goes to 83.
int FrameStepIndex(int ms) {
  for (int i = 0; i < 12; ++i) {
    if (FRAME_TIME_STEPS[i] == ms) return i;
  }
  return 0;
}

}  // namespace

int LongerFrameTime(int ms) {
  // Below the list it climbs one millisecond at a time, so 19 leads to 20, where the list takes
  // over: 20 gives 22, and 100 stays at 100.
  if (ms < 20) return ms + 1 < 100 ? ms + 1 : 100;
  const int i = FrameStepIndex(ms);
  return FRAME_TIME_STEPS[i > 0 ? i - 1 : 0];
}

int ShorterFrameTime(int ms) {
  // Below the list's last step, 20 ms, the rate rises one millisecond at a
  // time down to the setting's own limit of 10 ms; minus climbs back.
  if (ms < 22) return ms - 1 > 10 ? ms - 1 : 10;
  // The steps get shorter as the index grows: 100 gives 83, and 22 gives 20, from where the single
  // milliseconds begin.
  const int i = FrameStepIndex(ms);
  return FRAME_TIME_STEPS[i < 11 ? i + 1 : 11];
}

// The sleep moves by one and stays between 1 and 20: 18 gives 19, 19 and above give 20, and 1
// stays at 1.
int LongerSleep(int ms) { return ms >= 19 ? 20 : ms + 1; }
int ShorterSleep(int ms) { return ms > 1 ? ms - 1 : 1; }

uint32_t OpacityAlphaWord(float opacity) {
  // Written as a negated test so that a value that is not a number also ends up as fully
  // transparent. The clamp below keeps the product at 255 or less, so it fits the top byte.
  if (!(opacity > 0)) return 0;
  if (opacity > 1) opacity = 1;
  // Puts the opacity in the top byte and leaves the colour bytes zero, ready to be combined with a
  // colour: 0.2 gives 51, or 0x33000000, and 1 gives 0xFF000000.
  return static_cast<uint32_t>(Rounded(opacity * 255.0f)) << 24;
}

// Has to be called after either opacity changes, since the packed words do not follow the settings
// by themselves.
void RecomputeInterfaceAlphas() {
  ButtonAlpha = OpacityAlphaWord(InterfaceColours.buttonOpacity);
  BigAlpha = OpacityAlphaWord(InterfaceColours.bigOpacity);
}

}  // namespace qov
