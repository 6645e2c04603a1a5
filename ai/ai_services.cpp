// NOT YET: the AI drivers. The names file is not read; the built-in names
// stand.
#include "ai/ai_services.h"

namespace qov {

void LoadAiNames(const char*) {}

}  // namespace qov
