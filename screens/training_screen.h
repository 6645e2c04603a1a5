// The training screen ("training"): the lesson list with the player's
// grade in each, and the lesson screen ("lesson") it opens: the lesson's
// texts, its track, layout and car, the drive and its grade.
#pragma once

namespace qov {

struct Screen;
struct LessonEntry;

// The training screen as the parent's child: the lesson list loaded, no
// lesson chosen, the loaded track remembered to be put back on leaving.
Screen* CreateTrainingScreen(Screen* parent);

// The lesson screen for a lesson of the list (`index` its row, which is
// also its place in the profile's lesson block); null, with the reason on
// the message line, when the lesson, its layout or its track cannot be
// opened.
Screen* StartLesson(Screen* parent, const LessonEntry& entry, int index);

// After the graphics device was reset: the open lesson screen's picture
// is loaded again.
void LessonReloadPicture();

}  // namespace qov
