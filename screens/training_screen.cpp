/*
 * Runs a list of lessons and, as its child, one lesson with its texts, drive and verdict.
 * TrainingFrame steps the child first and draws the list when no child is left. LessonFrame loads
 * the track bit by bit, adds the layout, runs the session it owns and draws the texts or the
 * verdict. An action asked for during a session waits until the session is gone, and a closed
 * screen's record is freed by its own frame function, not by the button handler. The lesson asks
 * for its successor through a flag in the training record, which therefore has to outlive it.
 */
#include "screens/training_screen.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/start_options.h"
#include "core/data_file.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/text_fields.h"
#include "graphics/material_registry.h"
#include "graphics/texture_files.h"
#include "graphics/texture_registry.h"
#include "platform/files.h"
#include "screens/front_end_pictures.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/lesson_files.h"
#include "session/lesson_run.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/screen.h"
#include "world/layout.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// Also the number of text buffer sets in TrainingScreen. Twelve rows of 0.06 from -0.75 end at
// -0.03.
constexpr int LIST_ROWS = 12;
constexpr float ROW_HEIGHT = 0.06f;
constexpr float ROWS_TOP = -0.75f;
constexpr float LINE_HEIGHT = 0.05f;
const char COULD_NOT_OPEN[] = "Could not open file :";

// Esc, Q and X go back.
bool IsBackKey(int code) { return code == 27 || code == 'q' || code == 'Q' || code == 'x' || code == 'X'; }

// The loading world's status line.
void AddLoadingText(const TrackWorld& world) {
  AddControlRaw(nullptr, -0.9f, -0.2f, 0.9f, -0.14f, 0, world.loadingText, 0, 0, ControlStyle::Label, nullptr,
                nullptr);
}

// The values travel as control ids. Zero is a real action, so pendingAction uses -1 for none.
enum LessonAction { ACTION_CLOSE = 0, ACTION_DRIVE = 1, ACTION_TRY_AGAIN = 2, ACTION_NEXT = 3 };
enum TrainingButton { TRAINING_BACK = 0, TRAINING_GO = 1 };

// ---- The lesson screen ----

struct LessonScreen {
  Screen screen;  // first: the screen functions get this record
  ActiveLesson active;
  LessonTexts texts;
  // Filled late in StartLesson, after the track checks; failures before that delete the record
  // without restoring anything.
  SavedLessonChoices saved;
  LessonVerdict verdict;
  // Picks verdict or texts in DrawLesson; cleared by a new drive and by "try again".
  bool graded = false;
  // While set, LessonFrame calls LoadStep and a request to drive is ignored.
  bool loadingTrack = false;
  bool lastLesson = false;
  Material* picture = nullptr;  // null without graphics or when the picture did not load
  // Points into the TrainingScreen that opened the lesson; stays null for a lesson opened by
  // another caller.
  bool* nextLessonAsked = nullptr;
};

// The lesson whose picture LessonReloadPicture loads again; set at the very end of StartLesson, so
// a lesson that failed to open is never left here.
LessonScreen* openLesson = nullptr;

// Works because the Screen is the first member of the record; use it only on screens made by
// StartLesson.
LessonScreen* LessonOf(Screen* screen) { return reinterpret_cast<LessonScreen*>(screen); }

void ShowCouldNotOpen(const char* name) {
  char line[96];
  snprintf(line, sizeof line, "%s %s", COULD_NOT_OPEN, name);
  ShowErrorMessage(line);
}

// True also when there is nothing to load, so false means a named layout failed and the message
// has been shown. Callers close or delete the lesson on false.
bool LoadTheLayout(LessonScreen* l) {
  if (!l->active.lesson.layout[0] || !CurrentWorld) return true;
  CurrentWorld->ClearLayout();
  if (LoadLessonLayout(l->active.lesson.layout)) return true;
  ShowCouldNotOpen(l->active.lesson.layout);
  return false;
}

// The lesson's picture, uncompressed from the lesson folder. A display
// change may have freed the old one, so it is looked up afresh.
void LoadPicture(LessonScreen* l) {
  // Cleared first, so each early return leaves the lesson without a picture.
  l->picture = nullptr;
  if (RunMode >= RUN_NOGFX || !l->active.lesson.picture[0]) return;
  // Both settings are global and apply to every texture lookup, so they are changed just around
  // GetMaterial and put back at once.
  const int folderMode = TextureFolderMode;
  const int compress = TextureCompress;
  TextureFolderMode = 2;
  TextureCompress = 0;
  Material* material = GetMaterial(l->active.lesson.picture, 0, 0, 1, 0);
  TextureFolderMode = folderMode;
  TextureCompress = compress;
  // A material without loaded picture data is not kept; drawing and releasing both skip a null
  // picture.
  if (material && material->texture && material->texture->picture) l->picture = material;
}

// Clearing the pointer makes a second call harmless to the texture's release count.
void ReleasePicture(LessonScreen* l) {
  if (l->picture && l->picture->texture) l->picture->texture->Release();
  l->picture = nullptr;
}

// Reached directly from DoAction when no session exists, or from LessonFrame once the session has
// gone.
void PerformAction(LessonScreen* l, int action) {
  switch (action) {
    case ACTION_CLOSE: Screen::Close(&l->screen); break;
    case ACTION_DRIVE: {
      if (CurrentSession || l->loadingTrack) break;
      // A lesson without a layout is one lap, matching the SetupRaceLength of 1 set in
      // StartLesson.
      const int laps = l->active.lesson.layout[0] ? WorldRaceLength() : 1;
      l->graded = false;
      l->verdict = LessonVerdict();
      if (!StartLessonDrive(l->active, &l->screen, laps)) ShowErrorMessage("Could not start the lesson");
      break;
    }
    // Starts no drive: with graded off, DrawLesson shows the texts and the go button again.
    case ACTION_TRY_AGAIN:
      l->graded = false;
      l->verdict = LessonVerdict();
      break;
    case ACTION_NEXT:
      // The flag is raised before the close; TrainingFrame reads it once the child has gone.
      if (l->nextLessonAsked) *l->nextLessonAsked = true;
      Screen::Close(&l->screen);
      break;
    default: break;
  }
}

// A running session cannot be pulled away in the middle of its work, so the action is stored, the
// session is asked to end, and LessonFrame carries the action out when CurrentSession is null.
void DoAction(LessonScreen* l, int action) {
  if (CurrentSession) {
    l->active.pendingAction = action;
    RequestSessionEnd();
    return;
  }
  PerformAction(l, action);
}

void LessonButton(Screen* screen, ControlWord, ControlWord id) { DoAction(LessonOf(screen), id.Int()); }

void AddPage(const TextPage& page, float x1, float x2, float y) {
  page.AddControls(x1, x2, y, LINE_HEIGHT, nullptr);
}

// The picture beside the target times, in its own proportions.
void DrawLessonPicture(LessonScreen* l) {
  const Texture* texture = l->picture ? l->picture->texture : nullptr;
  if (!texture || texture->width <= 0 || texture->height <= 0) return;
  constexpr float LEFT = 0.3f, RIGHT = 0.9f, TOP = 0.1f, MOST_HEIGHT = 0.6f;
  // The width is fixed and the height follows, up to a limit. With an aspect of 1.33, a 512 by 256
  // texture gives 0.6 * 1.33 * 0.5, about 0.4; a square one would give 0.8 and is held at 0.6.
  const float height = std::min(MOST_HEIGHT, (RIGHT - LEFT) * ScreenAspect() * static_cast<float>(texture->height) /
                                                  static_cast<float>(texture->width));
  DrawPicture(l->picture, LEFT, TOP, RIGHT, TOP + height);
}

// Rebuilds the controls for one of three states: loading (status and back button), graded (verdict
// lines), or waiting to drive (text pages and picture).
void DrawLesson(LessonScreen* l) {
  Screen* screen = &l->screen;
  SetScreenTitle(l->active.lesson.name, 0, 0.9f, 1);
  if (l->loadingTrack) {
    if (CurrentWorld) AddLoadingText(*CurrentWorld);
    AddBackButton(screen, ACTION_CLOSE, LessonButton, nullptr);
    return;
  }
  // A grade without lines falls back to the texts, while the buttons below still follow the grade.
  if (l->graded && !l->verdict.lines.empty()) {
    float y = -0.6f;
    for (const std::string& line : l->verdict.lines) {
      AddControlRaw(nullptr, -0.9f, y, 0.9f, y + LINE_HEIGHT, 0, line.c_str(), 0, 0, ControlStyle::Label,
                    l->verdict.passed ? &InterfaceColours.textSelected : nullptr, nullptr);
      y += LINE_HEIGHT * 1.4f;
    }
  } else {
    const TextPage* pages = l->texts.pages;
    // Page 0 is drawn whatever pageCount says; the others need their place in the count.
    AddPage(pages[0], -0.95f, 0.95f, -0.78f);
    if (l->texts.pageCount > 1) AddPage(pages[1], -0.95f, -0.02f, -0.45f);
    if (l->texts.pageCount > 2) AddPage(pages[2], 0.02f, 0.95f, -0.45f);
    if (l->texts.pageCount > 3) AddPage(pages[3], -0.95f, -0.02f, 0.05f);
    DrawLessonPicture(l);
  }
  AddBackButton(screen, ACTION_CLOSE, LessonButton, nullptr);
  // The go button is the likely next step: drive, try again after a fail, or after a pass the next
  // lesson, or "finished" on the last row. A pass also keeps a smaller "try again".
  if (!l->graded) {
    AddGoButton(screen, ACTION_DRIVE, LessonButton, nullptr, 0);
  } else if (!l->verdict.passed) {
    AddGoButton(screen, ACTION_TRY_AGAIN, LessonButton, "try again", 0.1f);
  } else {
    AddRowButton(screen, "try again", 0.75f, ACTION_TRY_AGAIN, LessonButton);
    if (l->lastLesson) {
      AddGoButton(screen, ACTION_CLOSE, LessonButton, "finished", 0.1f);
    } else {
      AddGoButton(screen, ACTION_NEXT, LessonButton, "next lesson", 0.15f);
    }
  }
}

// Undoes what StartLesson set up, the drive first because it uses the track and layout cleared
// after it. The record is deleted here, so the caller must not touch the screen again.
void CloseLesson(LessonScreen* l) {
  if (LessonPhase != 0) EndLessonDrive();
  if (CurrentWorld) CurrentWorld->ClearLayout();
  // No layout is loaded any more: a race after the lesson is no autocross.
  LayoutSource = 0;
  LayoutName[0] = 0;
  ReleasePicture(l);
  l->saved.Restore();
  // Checked because another lesson may have become the open one by now.
  if (openLesson == l) openLesson = nullptr;
  delete l;
}

// Answers null once the record is deleted, otherwise the screen, even on the frame that closes it;
// the next call then frees it.
Screen* LessonFrame(Screen* screen) {
  LessonScreen* l = LessonOf(screen);
  if (!screen->alive) {
    CloseLesson(l);
    return nullptr;
  }
  if (l->loadingTrack) {
    TrackWorld* world = CurrentWorld;
    if (!world) {
      l->loadingTrack = false;
      ShowCouldNotOpen(l->active.lesson.track);
      Screen::Close(screen);
      return screen;
    }
    // One step a frame, so the screen keeps drawing its status line during the load.
    const int result = world->LoadStep();
    if (result != WORLD_LOAD_MORE) {
      l->loadingTrack = false;
      // The order of the test matters: the layout is loaded only onto a track that finished
      // loading.
      if (result != WORLD_LOAD_DONE || !LoadTheLayout(l)) {
        Screen::Close(screen);
        return screen;
      }
    }
  }
  // The drive's session is this screen's; another one (a replay behind
  // the menus) runs in its own owner's frame.
  GameSession* s = CurrentSession;
  if (s && s->owner == screen) {
    // Frame may end the session, which is why CurrentSession is read afresh below instead of using
    // s.
    GameSession::Frame(s);
    WatchLessonDrive(l->active, FrameGameMs);
    if (GradeLeftDrive(l->active, l->verdict)) l->graded = true;
  }
  if (!CurrentSession) {
    // A drive whose session has gone is wound up first, so a pending action starts from phase 0.
    if (LessonPhase != 0) EndLessonDrive();
    const int action = l->active.pendingAction;
    // Cleared before the action runs, so it is carried out once.
    l->active.pendingAction = -1;
    if (action >= 0) PerformAction(l, action);
  }
  // The action may just have closed the screen, and in phase 1 the session has the display to
  // itself.
  if (!screen->alive || LessonPhase == 1 || NoRender) return screen;
  DrawLesson(l);
  return screen;
}

int LessonEvent(Screen* screen, int type, void* data) {
  // In phase 1 the session gets every event. In other phases with the session still there it gets
  // the keys, while the mouse reaches the lesson's buttons.
  if (CurrentSession && CurrentSession->owner == screen && (LessonPhase == 1 || type == SCREEN_EVENT_KEY)) {
    GameSession::Key(CurrentSession, type, data);
    return type;
  }
  if (type == SCREEN_EVENT_MOUSE) {
    HandleControlMouse(screen, static_cast<MouseEvent*>(data));
    return type;
  }
  if (type != SCREEN_EVENT_KEY) return type;
  const int code = *static_cast<int*>(data);
  if (IsBackKey(code)) DoAction(LessonOf(screen), ACTION_CLOSE);
  return code;
}

// ---- The training screen ----

struct TrainingScreen {
  Screen screen;
  LessonList list;
  int chosen = -1;       // the row chosen last
  int afterLesson = -1;  // the row of the lesson taken last
  // The list index shown at the top. The scroll bar is given its address, and DrawTraining brings
  // it back into range.
  int firstRow = 0;
  bool nextLessonAsked = false;
  // Set while the earlier track loads on leaving; the list is no longer drawn and the screen
  // closes when the load ends.
  bool restoring = false;
  TrackSelectionRecord savedTrack;
  char savedMap[sizeof MapName] = {};
  // Four columns for each visible row, up to 39 characters each; longer names are cut.
  char rowTexts[LIST_ROWS][4][40] = {};
};

TrainingScreen* TrainingOf(Screen* screen) { return reinterpret_cast<TrainingScreen*>(screen); }

// Brings the row into range and scrolls it into view: with firstRow 0, row 14 sets firstRow to 14
// - 12 + 1 = 3, so rows 3 to 14 show. If the lesson fails to open, the row stays chosen and the
// list stays up.
void StartSelectedLesson(TrainingScreen* t, int row) {
  const int count = static_cast<int>(t->list.entries.size());
  if (count == 0) return;
  row = row < 0 ? 0 : row >= count ? count - 1 : row;
  if (row < t->firstRow) t->firstRow = row;
  if (row >= t->firstRow + LIST_ROWS) t->firstRow = row - LIST_ROWS + 1;
  t->chosen = row;
  t->afterLesson = row;
  Screen* lesson = StartLesson(&t->screen, t->list.entries[static_cast<size_t>(row)], row);
  if (!lesson) return;
  LessonScreen* l = LessonOf(lesson);
  // These links are made before the child first runs, because its buttons depend on them.
  l->lastLesson = row == count - 1;
  l->nextLessonAsked = &t->nextLessonAsked;
  Screen::SetChild(&t->screen, lesson);
}

// Leaving puts back the track that was loaded when training began.
void LeaveTraining(TrainingScreen* t) {
  // An empty savedMap means no track was loaded at the start, so there is nothing to put back.
  // Names are compared without regard to case.
  const bool changed = t->savedMap[0] && strcasecmp(MapName, t->savedMap) != 0;
  if (!changed || CurrentSession) {
    Screen::Close(&t->screen);
    return;
  }
  TrackSelection = t->savedTrack;
  LoadSelectedTrack();
  // With a world to load, the screen stays open until TrainingFrame has finished the load; without
  // one it closes at once.
  t->restoring = CurrentWorld != nullptr;
  if (!t->restoring) Screen::Close(&t->screen);
}

void TrainingButtonPressed(Screen* screen, ControlWord, ControlWord id) {
  TrainingScreen* t = TrainingOf(screen);
  if (id.Int() == TRAINING_BACK) {
    LeaveTraining(t);
    return;
  }
  // A negative row means there is no lesson to go to, and the press does nothing.
  const int row = LessonGoRow(t->chosen, t->afterLesson, static_cast<int>(t->list.entries.size()));
  if (row >= 0) StartSelectedLesson(t, row);
}

void TrainingRowChosen(Screen* screen, ControlWord, ControlWord rowWord) {
  TrainingScreen* t = TrainingOf(screen);
  const int row = rowWord.Int();
  if (row < 0 || row >= static_cast<int>(t->list.entries.size()) || !LessonRowAvailable(row)) return;
  // The first click chooses a row, a second on the same row starts it.
  if (t->chosen == row) {
    StartSelectedLesson(t, row);
    return;
  }
  t->chosen = row;
  // Forgets the lesson taken last, so LessonGoRow sees just the choice made by hand.
  t->afterLesson = -1;
}

void DrawTraining(TrainingScreen* t) {
  Screen* screen = &t->screen;
  SetScreenTitle("Select Lesson", 0, 0.15f, 0);
  const int count = static_cast<int>(t->list.entries.size());
  float rowEnd = 0.95f;
  if (count > LIST_ROWS) {
    // With 20 lessons the last possible top row is 8. This also repairs a value left by the scroll
    // bar or by a longer view.
    if (t->firstRow > count - LIST_ROWS) t->firstRow = count - LIST_ROWS;
    if (t->firstRow < 0) t->firstRow = 0;
    AddScrollBar(screen, -0.9f, 0.92f, ROWS_TOP, 0.95f, ROWS_TOP + LIST_ROWS * ROW_HEIGHT, &t->firstRow, LIST_ROWS,
                 count);
    rowEnd = 0.92f;
  } else {
    t->firstRow = 0;
  }
  for (int r = 0; r < LIST_ROWS && t->firstRow + r < count; ++r) {
    const int index = t->firstRow + r;
    const LessonEntry& e = t->list.entries[static_cast<size_t>(index)];
    char(&texts)[4][40] = t->rowTexts[r];
    snprintf(texts[0], sizeof texts[0], "%d", index + 1);
    snprintf(texts[1], sizeof texts[1], "%s", e.name);
    snprintf(texts[2], sizeof texts[2], "%s", StoredGradeName(StoredLessonGrade(index)));
    snprintf(texts[3], sizeof texts[3], "%s", LessonDifficultyName(e.difficulty));
    // An unavailable row gets neither screen nor handler. For the others the list index is the
    // control id, which TrainingRowChosen receives.
    const bool open = LessonRowAvailable(index);
    Colour* colour = !open                ? &InterfaceColours.textUnavailable
                     : index == t->chosen ? &InterfaceColours.textSelected
                                          : &InterfaceColours.textUnselected;
    const float y = ROWS_TOP + ROW_HEIGHT * static_cast<float>(r);
    AddControlRaw(nullptr, -0.9f, y, -0.75f, y + ROW_HEIGHT, 0, texts[0], 0, 0, ControlStyle::Label, colour, nullptr);
    AddControlRaw(open ? screen : nullptr, -0.75f, y, 0.35f, y + ROW_HEIGHT, index, texts[1], 0, 0,
                  ControlStyle::Button, colour, open ? TrainingRowChosen : nullptr);
    AddControlRaw(nullptr, 0.4f, y, 0.6f, y + ROW_HEIGHT, 0, texts[2], 0, 0, ControlStyle::Label, colour, nullptr);
    AddControlRaw(nullptr, 0.6f, y, rowEnd, y + ROW_HEIGHT, 0, texts[3], 0, 0, ControlStyle::Label, colour, nullptr);
  }
  AddBackButton(screen, TRAINING_BACK, TrainingButtonPressed, nullptr);
  const bool first = t->chosen < 0 && t->afterLesson < 0;
  const int next = LessonGoRow(t->chosen, t->afterLesson, count);
  // "next lesson" appears when the go button would take another row than the chosen one: with row
  // 3 chosen, an answer of 4 gives that text and an answer of 3 passes null.
  const char* go = first ? "first lesson" : next >= 0 && next != t->chosen ? "next lesson" : nullptr;
  if (count > 0) AddGoButton(screen, TRAINING_GO, TrainingButtonPressed, go, go ? 0.15f : 0);
}

Screen* TrainingFrame(Screen* screen) {
  TrainingScreen* t = TrainingOf(screen);
  if (!screen->alive) {
    delete t;
    return nullptr;
  }
  if (t->restoring) {
    TrackWorld* world = CurrentWorld;
    // A missing world counts as a failed load, so the status line below always has a world to
    // read.
    const int result = world ? world->LoadStep() : WORLD_LOAD_FAILED;
    if (result != WORLD_LOAD_MORE) {
      t->restoring = false;
      Screen::Close(screen);
    } else if (!NoRender) {
      AddLoadingText(*world);
    }
    return screen;
  }
  // The child runs before the flag is read, because it may close and ask for the next lesson in
  // the same frame.
  Screen::RunChild(screen);
  if (screen->child) return screen;
  if (t->nextLessonAsked) {
    // Cleared before the try, so a lesson that fails to open is not tried again each frame.
    t->nextLessonAsked = false;
    const int next = t->afterLesson + 1;
    // Tested now, since the grade just earned may decide whether the row is open.
    if (next < static_cast<int>(t->list.entries.size()) && LessonRowAvailable(next)) {
      StartSelectedLesson(t, next);
      if (screen->child) return screen;
    }
  }
  if (!NoRender) DrawTraining(t);
  return screen;
}

int TrainingEvent(Screen* screen, int type, void* data) {
  if (type == SCREEN_EVENT_MOUSE) {
    HandleControlMouse(screen, static_cast<MouseEvent*>(data));
    return type;
  }
  if (type != SCREEN_EVENT_KEY) return type;
  const int code = *static_cast<int*>(data);
  if (IsBackKey(code)) LeaveTraining(TrainingOf(screen));
  return code;
}

}  // namespace

// Checks go from cheap to costly: the lesson file, the layout file, then the track. A lesson with
// a missing layout thus never replaces the loaded track. Each failure shows its message and
// deletes the record.
Screen* StartLesson(Screen* parent, const LessonEntry& entry, int index) {
  auto* l = new LessonScreen();
  Screen::Init(&l->screen, parent, LessonFrame, LessonEvent, "lesson", 1);
  l->active.index = index;
  if (!ReadLesson(entry.name, l->active.lesson)) {
    char name[64];
    snprintf(name, sizeof name, "data\\lesson\\%s.lsn", entry.name);
    ShowCouldNotOpen(name);
    delete l;
    return nullptr;
  }
  const Lesson& lesson = l->active.lesson;
  if (lesson.layout[0]) {
    char path[80];
    snprintf(path, sizeof path, "data\\lesson\\%s.lyt", lesson.layout);
    if (!FileExists(path)) {
      ShowCouldNotOpen(lesson.layout);
      delete l;
      return nullptr;
    }
  } else {
    SetupRaceLength = 1;
  }
  // The track is loaded only when its name differs from the loaded one; otherwise a change of
  // configuration is enough.
  if (!CurrentWorld || strcasecmp(MapName, lesson.track) != 0) {
    TrackSelectionRecord selection;
    CopyStringPadded(selection.trackName, lesson.track, sizeof selection.trackName);
    selection.configuration = lesson.configuration;
    TrackSelection = selection;
    LoadSelectedTrack();
    if (!CurrentWorld) {
      ShowCouldNotOpen(lesson.track);
      delete l;
      return nullptr;
    }
    // The rest of the load, and then the layout, is left to LessonFrame.
    l->loadingTrack = true;
  } else {
    CurrentWorld->SelectConfiguration(lesson.configuration, 0);
    // The track is the one loaded; its graphics may still be building.
    l->loadingTrack = WorldLoadUnfinished();
  }
  LoadLessonTexts(lesson, CurrentLanguage, l->texts);
  LoadPicture(l);
  l->saved.Save();
  // The settings are saved by now, so this failure has to restore them and release the picture as
  // well.
  if (!l->loadingTrack && !LoadTheLayout(l)) {
    ReleasePicture(l);
    l->saved.Restore();
    delete l;
    return nullptr;
  }
  openLesson = l;
  SetFocusScreen(&l->screen);
  return &l->screen;
}

void LessonReloadPicture() {
  if (openLesson) LoadPicture(openLesson);
}

Screen* CreateTrainingScreen(Screen* parent) {
  auto* t = new TrainingScreen();
  Screen::Init(&t->screen, parent, TrainingFrame, TrainingEvent, "training", 1);
  t->savedTrack = TrackSelection;
  // Left empty when no track is loaded, which LeaveTraining takes as nothing to restore.
  snprintf(t->savedMap, sizeof t->savedMap, "%s", CurrentWorld ? MapName : "");
  t->list.Load();
  SetFocusScreen(&t->screen);
  return &t->screen;
}

}  // namespace qov
