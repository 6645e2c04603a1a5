/*
 * Draws the two closing screens: a table of credits, then four randomly chosen pictures. Both
 * share one event handler, which only asks a screen to close; the freeing happens in the screen's
 * own update, when it finds alive cleared. The credits update then returns the exit screen, opened
 * under the same parent, while the exit update returns null. Neither draws while it has a child or
 * while NoRender is set.
 */
#include "screens/credits_exit.h"

#include <algorithm>
#include <cstdio>

#include "core/config.h"
#include "core/device_caps.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "graphics/batches.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/shared_textures.h"
#include "graphics/texture_registry.h"
#include "screens/entry_screen.h"
#include "screens/front_end_pictures.h"
#include "ui/controls.h"

namespace qov {

namespace {

// A bit of EditorOptions. entry_screen.cpp defines the same name and value for the intro, so the
// two must change together.
constexpr int SKIP_INTRO_AND_EXIT = 4;
// Rows lie 0.002 closer than a label is high. With 9 rows in 6 sections the last row starts at
// -0.18 + 8 * 0.048 + 5 * 0.02 = 0.304.
constexpr float CREDIT_ROW = 0.048f;
constexpr float SECTION_GAP = 0.02f;
constexpr float CREDITS_TOP = -0.18f;
constexpr float LABEL_HEIGHT = 0.05f;

Colour headingColour = {150, 180, 250, 0};
Colour roleColour = {250, 200, 80, 0};
Colour white = {255, 255, 255, 0};

struct CreditRow {
  const char* name;   // a person, a team or a list of names
  const char* role;   // null: the name alone
  const char* address;
};
struct CreditSection {
  const char* heading;
  const CreditRow* rows;
  int count;
};

const CreditRow TEAM[] = {
    {"The QOV developers", "simulation, graphics, sound and network", nullptr},
    {"", "tracks, cars and music of the sample data", nullptr},
};
const CreditRow EARLY[] = {{"Everyone who raced the first builds", nullptr, nullptr}};
const CreditRow THANKS[] = {
    {"Dr. A. V. Hershey", "the public-domain vector fonts", nullptr},
    {"SDL", "windows, input, sound", "libsdl.org"},
    {"libjpeg-turbo, libsodium", "pictures and stored passwords", nullptr},
};
const CreditRow TESTING[] = {{"The testers of every build", nullptr, nullptr}};
const CreditRow TRANSLATIONS[] = {{"The translators of the language files", nullptr, nullptr}};
const CreditRow MUSIC[] = {{"Ogg Vorbis decoder", "Xiph.Org Foundation", "xiph.org"}};

// Each count is written by hand and must match its array's length, since AddCredits reads exactly
// that many rows.
const CreditSection SECTIONS[] = {
    {"Development team", TEAM, 2},     {"Early contributors", EARLY, 1}, {"Special thanks", THANKS, 3},
    {"Beta testing", TESTING, 1},      {"Translations", TRANSLATIONS, 1}, {"Music player", MUSIC, 1},
};

void Label(float x, float y, const char* text, Colour* colour, float x2 = 1.0f) {
  AddControlRaw(nullptr, x, y, x2, y + LABEL_HEIGHT, 0, text, 0, 0, ControlStyle::Label, colour, nullptr);
}

void AddCredits() {
  float y = CREDITS_TOP;
  for (const CreditSection& section : SECTIONS) {
    // y is not advanced after the heading, so it shares its line with the section's first row.
    Label(-0.85f, y, section.heading, &headingColour);
    for (int i = 0; i < section.count; ++i) {
      const CreditRow& row = section.rows[i];
      Label(-0.55f, y, row.name, &white);
      // A role with an address after it is narrowed to end before it.
      if (row.role) Label(0.0f, y, row.role, &roleColour, row.address ? 0.29f : 1.0f);
      if (row.address) Label(0.3f, y, row.address, &white);
      y += CREDIT_ROW;
    }
    y += SECTION_GAP;
  }
}

}  // namespace

Screen* OpenCreditsScreen(Screen* parent) {
  auto* screen = new Screen();
  Screen::Init(screen, parent, UpdateCreditsScreen, CloseOnKeyOrClick, "credits", 0);
  SetFocusScreen(screen);
  return screen;
}

Screen* UpdateCreditsScreen(Screen* screen) {
  if (!screen->alive) {
    Screen* parent = screen->parent;
    delete screen;
    if (EditorOptions & SKIP_INTRO_AND_EXIT) return nullptr;
    return OpenExitScreen(parent);
  }
  if (screen->child || NoRender) return screen;
  DrawLogoAndBanner(0xFFFFFFFFu, 3);
  // Names are written in Latin-1, whatever the interface's language.
  AddCredits();
  return screen;
}

void ChooseExitPictures(int out[EXIT_PICTURES_SHOWN]) {
  for (int k = 0; k < EXIT_PICTURES_SHOWN; ++k) {
    // The bound ends the search even if the generator kept repeating itself; a place without a
    // pick keeps the value it came in with.
    for (int tries = 0; tries < 65536; ++tries) {
      // The division drops the low eight bits before the remainder: 5000 gives 19, then 5, which
      // OpenExitScreen turns into small_06.jpg.
      const int index = static_cast<int>(NextSharedRandom() / 256 % EXIT_PICTURE_COUNT);
      // Looks only at the places filled so far; for k = 0 the range is empty and the first draw is
      // taken.
      if (std::find(out, out + k, index) == out + k) {
        out[k] = index;
        break;
      }
    }
  }
}

Screen* OpenExitScreen(Screen* parent) {
  auto* exit = new ExitScreen();
  Screen::Init(&exit->screen, parent, UpdateExitScreen, CloseOnKeyOrClick, "final", 0);
  ChooseExitPictures(exit->pictures);
  for (int k = 0; k < EXIT_PICTURES_SHOWN; ++k) {
    char name[32];
    snprintf(name, sizeof name, "small_%02d.jpg", exit->pictures[k] + 1);
    Material* picture = FindSpecialTexture(name);
    // A missing picture leaves its place empty.
    exit->materials[k] = picture && picture->texture && picture->texture->picture ? picture : nullptr;
  }
  SetFocusScreen(&exit->screen);
  return &exit->screen;
}

Screen* UpdateExitScreen(Screen* screen) {
  // The cast relies on screen being the first member of ExitScreen; the delete below then gets the
  // type that was allocated.
  auto* exit = reinterpret_cast<ExitScreen*>(screen);
  if (!screen->alive) {
    for (Material*& material : exit->materials) ReleaseTexture(&material);
    delete exit;
    return nullptr;
  }
  if (screen->child || NoRender) return screen;
  DrawLogoAndBanner(0xFFFFFFFFu, 2);
  // Half the picture's height, from half its 0.4 width: an aspect of 1.6 gives 0.32. From 1.65 up
  // the cap of 0.33 holds, which keeps the bottom edge at 0.71, above the banner line at 0.76.
  const float e = std::min(0.33f, 0.2f * ScreenAspect());
  static const float LEFT[EXIT_PICTURES_SHOWN] = {-0.92f, -0.44f, 0.04f, 0.52f};
  for (int k = 0; k < EXIT_PICTURES_SHOWN; ++k) {
    DrawPicture(exit->materials[k], LEFT[k], 0.38f - e, LEFT[k] + 0.4f, 0.38f + e);
  }
  return screen;
}

int CloseOnKeyOrClick(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_KEY) {
    Screen::Close(screen);
  } else if (type == SCREEN_EVENT_MOUSE && static_cast<MouseEvent*>(data)->press) {
    Screen::Close(screen);
  }
  return type;
}

}  // namespace qov
