// The application core's global state. Each pointer is null while its object
// does not exist.
#pragma once

namespace qov {

// The platform window of the main window; null before it exists and for a
// host that runs without a window.
extern void* MainWindowHandle;

}  // namespace qov
