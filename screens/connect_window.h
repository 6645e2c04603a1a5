// "Window while connecting": while a connection is made (hosting, joining,
// the list of games, downloading skins), a full-screen display gives way
// to a window, so that the player can use other programs meanwhile; full
// screen comes back once the connecting screen has ended.
#pragma once

namespace qov {

struct Screen;

// With "Windowed Link " on and the display full screen: the window mode is
// set and remembered.
void WindowWhileConnecting();
// Full screen again when WindowWhileConnecting switched it off.
void RestoreAfterConnecting();
// The option row "Window while connecting :" ("[no]" / "[yes]") over
// x1..x2.
void AddWindowWhileConnectingRow(Screen* owner, float x1, float x2, float y);

}  // namespace qov
