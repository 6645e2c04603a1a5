// Services of the AI drivers that start-up calls.
#pragma once

namespace qov {

// Reads the AI driver names file; a missing or unsuitable file leaves the
// built-in names. Never fails the start-up.
void LoadAiNames(const char* path);

}  // namespace qov
