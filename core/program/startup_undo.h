// What start-up has brought up and the program's end must take down again.
// One list for every way the program ends: a failed start undoes all of it,
// the last started first, so a start-up step added later cannot leave
// something running behind it; shutdown takes each thing down in its own
// fixed order and then undoes whatever is left.
#pragma once

namespace qov {

using UndoFunction = void (*)();

// Notes that something was started; `undo` takes it down. Noting a function
// again moves it to the top, so that what was built on a thing is undone
// before it (the graphics device made on the window goes before the window).
void NoteStarted(UndoFunction undo);

// Runs `undo` now and forgets it, whether or not it was noted (shutdown's
// steps run in every run mode, started or not).
void FinishStarted(UndoFunction undo);

// Undoes everything still noted, the last started first, and forgets it.
void UndoAllStarted();

// The number of things noted and not undone yet (tests).
int StartedCount();

}  // namespace qov
