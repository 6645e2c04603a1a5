#include "core/program/startup_undo.h"

#include <algorithm>
#include <vector>

namespace qov {

namespace {
std::vector<UndoFunction> started;

void Forget(UndoFunction undo) { started.erase(std::remove(started.begin(), started.end(), undo), started.end()); }
}  // namespace

void NoteStarted(UndoFunction undo) {
  if (!undo) return;
  Forget(undo);
  started.push_back(undo);
}

void FinishStarted(UndoFunction undo) {
  Forget(undo);
  if (undo) undo();
}

void UndoAllStarted() {
  // An undo may note or finish others; take them one at a time from the top.
  while (!started.empty()) {
    UndoFunction undo = started.back();
    started.pop_back();
    undo();
  }
}

int StartedCount() { return static_cast<int>(started.size()); }

}  // namespace qov
