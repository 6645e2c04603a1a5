// Message lines: the one way every part of the program reports to the user.
// Up to 16 live lines are shown at the top left of the screen for 6000 ms
// each, and the 16 lines that left the live list last are kept as a history.
// Lines of other users carry the user's name; "/me " lines are actions.
// Every new line also goes to a connected outside program and, with the
// "Log Messages " option, to deb.log.
#pragma once
#include <cstdint>

#include "core/sample_numbers.h"
#include "graphics/colours.h"

namespace qov {

constexpr int MESSAGE_LINE_COUNT = 16;
constexpr int MESSAGE_TEXT_SIZE = 128;   // 127 characters and the zero
constexpr uint32_t MESSAGE_LIFE_MS = 6000;
constexpr int CONSOLE_LINE_HEIGHT = 11;  // pixels of a host console text line

struct MessageLine {
  uint32_t time;                  // ms (timeGetTime) when the line was made
  char text[MESSAGE_TEXT_SIZE];   // caret-coded; empty marks a free slot
  const Colour* colour;           // kept by reference: a flashing colour flashes
  uint8_t sequence;               // running number, for message recall
  uint8_t prefixLength;           // bytes of text that are the user-name prefix
  uint8_t hidden;                 // 1: kept, logged and forwarded, never drawn
  uint8_t codePage;               // code page the text is drawn in
};

struct MessageLineTable {
  MessageLine lines[MESSAGE_LINE_COUNT];    // live lines, oldest first, the first `count` used
  MessageLine history[MESSAGE_LINE_COUNT];  // lines that left, oldest first
  int32_t count;
  uint32_t nextSequence;  // its low byte goes into each new line
};

extern MessageLineTable MessageLines;

// 0 every line, 1 lines of users are dropped, 2 nothing is shown, logged or
// forwarded.
extern int MessageFilterMode;
// When set, the history is drawn above the live lines.
extern int ShowMessageHistory;
// Set whenever a line is added or removed; the host console clears it when
// it repaints.
extern int HostConsoleChanged;
// Every new line's text also goes here (the host console without a
// display prints it); null for none.
extern void (*MessageLineSink)(const char* text);
// The sink of a program without a display: each line on stdout at once,
// without its colour codes, for the service manager or the terminal.
void PrintMessageLine(const char* text);
// With the "Log Messages " option (LogMessages) new lines also go to deb.log.
// Lines keep pointers to the named colours: yellow for "/me " lines, light
// grey by default, pastel red for errors, the flashing colour.

// The wrappers play SAMPLE_SYS_MESSAGE and SAMPLE_ERROR.

// What the message lines need of the multiplayer user table: the number of
// users and the names of each (a driver name field holds 31 characters, a
// user name field 23). Installed by the network code; until then no user
// exists and every line is a system line.
struct MessageUserSource {
  int (*count)();
  const char* (*driverName)(int user);
  const char* (*userName)(int user);
};
void SetMessageUserSource(const MessageUserSource* source);  // null: no users

// The sound the wrappers play; installed by the sound code (null: silence).
using MessageSoundPlayer = void (*)(int sample, float left, float right);
void SetMessageSoundPlayer(MessageSoundPlayer player);
// Plays a sample through that player at half volume on both sides (the
// chat and system message sounds).
void PlayMessageSample(int sample);

// Adds a line. `user` 0 or more: a line said by that user (a user beyond the
// count gives a system line); -1 a system line; -2 a hidden line. A text
// whose first byte is 0 continues the user's last line with text + 1.
void ShowMessage(const char* text, const Colour* colour, int user);

// System lines built in a 256-byte buffer.
void ShowMessage2(const char* a, const char* b, const Colour* colour);          // "%s %s"
void ShowMessageCodePage(const char* a, const char* b, const Colour* colour);   // "%s ^L%s": b in Latin-1
void ShowMessageInt(const char* format, int n, const Colour* colour);
void ShowMessageFloat(const char* format, float x, const Colour* colour);
void ShowMessageF(const char* format, ...) __attribute__((format(printf, 1, 2)));  // light grey
void ShowInfoMessage(const char* text);      // light grey, SysMessage sound
void ShowErrorMessage(const char* text);     // pastel red, Error sound
void ShowFlashingMessage(const char* text);  // flashing colour, Error sound

// Removes live line n (0..15) into the history; returns the new count.
int RemoveMessageLine(int n);
// Moves every live line to the history.
void ClearMessageLines();
// Removes the live lines older than 6000 ms (called by the interface drawing,
// so on a host without graphics no line expires).
void ExpireMessageLines();
// Empties both lists (start of a run and tests).
void ResetMessageLines();

// Message recall for the cursor keys of a text entry field: copy the chosen
// line's text without its name prefix into `buffer` (`size` bytes), store its
// code page and return its sequence byte, or -1. Older: from -1 the newest
// line, then back towards the oldest, staying there. Newer: forwards; past
// the newest line the buffer is emptied, the keyboard code page stored and
// -1 returned.
int RecallOlderMessage(char* buffer, int sequence, int size, int* codePage);
int RecallNewerMessage(char* buffer, int sequence, int size, int* codePage);

// Draws a text into the host console bitmap: (device context, text, x, y,
// colour as 0x00BBGGRR, width limit, cursor or -1, code page). The font
// provides it.
using ConsoleTextDrawer = void (*)(void* deviceContext, const char* text, int x, int y, uint32_t colour,
                                   int widthLimit, int cursor, int codePage);
void SetConsoleTextDrawer(ConsoleTextDrawer drawer);
// Draws the newest visible live lines into the host console from row `y`
// down, as many as end above `yLimit`, oldest of them first.
void DrawMessagesToBitmap(void* deviceContext, int y, int yLimit);

}  // namespace qov
