/*
 * Shows one section of a help text as a page under a title. Opening the screen reads the section
 * once into the screen's page; an update then only lays that page out again, or deletes the screen
 * once it is no longer alive. An embedded screen gets no OK button and leaves key events alone.
 */
#include "screens/help_screen.h"

#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/input_state.h"
#include "platform/files.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"

namespace qov {

namespace {

HelpScreen* HelpOf(Screen* screen) { return reinterpret_cast<HelpScreen*>(screen); }

FILE* OpenHelpFile(const char* language) {
  char path[96];
  if (language && language[0]) {
    // The language name comes from a settings file: it names a file of
    // the language folder and nothing else.
    char clean[sizeof CurrentLanguage];
    snprintf(clean, sizeof clean, "%s", language);
    CleanOutsideName(clean);
    snprintf(path, sizeof path, "data\\language\\help_%s.txt", clean);
  } else {
    snprintf(path, sizeof path, "data\\language\\help.txt");
  }
  return OpenFile(path, "rb");
}

void ReadSection(HelpScreen* help, const char* key) {
  FILE* file = OpenHelpFile(CurrentLanguage);
  if (file && !FindHelpSection(file, key)) {
    // A translation without the section: the English one.
    fclose(file);
    // With no language set, the file just searched was help.txt itself, so it is not searched
    // twice. When no file has the section the page stays empty and the screen still opens.
    file = CurrentLanguage[0] ? OpenHelpFile(nullptr) : nullptr;
    if (file && !FindHelpSection(file, key)) {
      fclose(file);
      file = nullptr;
    }
  }
  if (!file) return;
  help->page.Read(file, nullptr, TEXT_PAGE_WIDTH);
  fclose(file);
}

}  // namespace

// With the key "ab" and the text "\a\ab", the second backslash breaks the first match, is put back
// and then starts the match that succeeds. A null or empty key stops after the first backslash.
bool FindHelpSection(FILE* file, const char* key) {
  const size_t length = key ? strlen(key) : 0;
  for (;;) {
    int c;
    do {
      c = getc(file);
    } while (c != EOF && c != '\\');
    if (c == EOF) return false;
    size_t matched = 0;
    while (matched < length) {
      c = getc(file);
      if (c == EOF) return false;
      if (c != static_cast<unsigned char>(key[matched])) break;
      ++matched;
    }
    if (matched == length) return true;
    // The character that differed may itself begin the next section.
    if (c == '\\') ungetc(c, file);
  }
}

Screen* OpenHelpScreen(Screen* parent, const char* title, const char* key, int embedded) {
  auto* help = new HelpScreen();
  Screen::Init(&help->screen, parent, UpdateHelpScreen, HelpScreenEvent, nullptr, 1);
  help->embedded = embedded;
  snprintf(help->title, sizeof help->title, "%s", title ? title : "");
  SetFocusScreen(&help->screen);
  ReadSection(help, key ? key : "");
  return &help->screen;
}

Screen* UpdateHelpScreen(Screen* screen) {
  HelpScreen* help = HelpOf(screen);
  if (!screen->alive) {
    delete help;
    return nullptr;
  }
  if (screen->child || NoRender) return screen;
  SetScreenTitle(help->title, 0, 0.15f, 0);
  const int lines = help->page.LineCount();
  static Colour black = {0, 0, 0, 0};
  static Colour text = {200, 200, 200, 0};
  // The backing grows with the page: 10 lines of 0.06 from -0.70 end at -0.10, and the box runs
  // from -0.72 to -0.08, a margin of 0.02 at both ends.
  AddControl(nullptr, -0.87f, -0.72f, 0.87f, -0.68f + 0.06f * static_cast<float>(lines), 0, "", 0, 0,
             ControlStyle::Button, &black, nullptr);
  help->page.AddControls(-0.85f, 0.85f, -0.70f, 0.06f, &text);
  if (!help->embedded) AddOkButton(screen, 0, CloseOnIdZero);
  return screen;
}

int HelpScreenEvent(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_KEY) {
    if (!HelpOf(screen)->embedded) return Screen::DefaultEvent(screen, type, data);
    return type;
  }
  if (type == SCREEN_EVENT_MOUSE) {
    auto* e = static_cast<MouseEvent*>(data);
    // Plain mouse movement is not passed to the controls.
    if (e->press || e->release) HandleControlMouse(screen, e);
  }
  return type;
}

void CloseOnIdZero(Screen* owner, ControlWord, ControlWord id) {
  if (id.Int() == 0 && owner) Screen::Close(owner);
}

}  // namespace qov
