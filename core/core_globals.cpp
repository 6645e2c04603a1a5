#include "core/core.h"

namespace qov {

void* MainWindowHandle = nullptr;

}  // namespace qov
