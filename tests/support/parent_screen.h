// A parent screen for tests of a screen or dialog opened over it: its frame
// only runs the child's frame, as the screens that open children do.
#pragma once

#include "ui/screen.h"

namespace qov::testing {

inline Screen* RunChildFrame(Screen* s) {
  Screen::RunChild(s);
  return s;
}

}  // namespace qov::testing
