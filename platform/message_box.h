// Modal message boxes. Shown through SDL when a display exists; on a machine
// without one (a dedicated host on a server) the text goes to stderr.
#pragma once

namespace qov {

enum MessageBoxKind { MESSAGE_BOX_ERROR, MESSAGE_BOX_WARNING, MESSAGE_BOX_INFORMATION };

// True when a display may be opened: an X11 or Wayland session is named, or
// a video driver is named for SDL (SDL_VIDEODRIVER).
bool DisplayAvailable();

// Shows the text and returns when the user has closed the box. `owner` is the
// platform window that owns the box, or null. An empty caption gives the
// system's default ("Error" for error boxes).
void ShowPlatformMessageBox(MessageBoxKind kind, const char* caption, const char* text, void* owner);

// The box ShowPlatformMessageBox shows, its caption and text filled in:
// the system's own (SystemMessageBox) unless another is put in place, as
// tests do to read what would have been shown.
using MessageBoxFunction = void (*)(MessageBoxKind kind, const char* caption, const char* text, void* owner);
void SystemMessageBox(MessageBoxKind kind, const char* caption, const char* text, void* owner);
void UseMessageBox(MessageBoxFunction box);

}  // namespace qov
