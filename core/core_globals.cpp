/*
 * Gives the core's shared variables their values at program start.
 */
#include "core/core.h"

namespace qov {

void* MainWindowHandle = nullptr;
int MenuFrameLimit = 25;
float LodScale = 1.0f;
int DisplayModeIndex = -1;
int StoredModeIndex[4] = {-1, -1, -1, -1};

}  // namespace qov
