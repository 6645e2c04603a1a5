#include "ui/message_lines.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/debug_log.h"
#include "core/text_codes.h"
#include "karvo/karvo.h"
#include "platform/clock.h"
#include "ui/text_helpers.h"

namespace qov {

MessageLineTable MessageLines;
int MessageFilterMode = 0;
int ShowMessageHistory = 0;
int HostConsoleChanged = 0;
void (*MessageLineSink)(const char* text) = nullptr;

void PrintMessageLine(const char* text) {
  char plain[256];
  CaretCodesToPlainText(plain, text, sizeof plain);
  printf("%s\n", plain);
  // Stdout is usually block-buffered when it is not a terminal; without the flush a reader would
  // see lines late.
  fflush(stdout);
}

namespace {

constexpr int PREFIX_SIZE = 64;
constexpr int FORMAT_SIZE = 256;
// Packet sizes are the sums of the fields filled in Forward: 4 + 128 = 132, and 4 + 24 + 24 + 64 =
// 116.
constexpr int MSO_SIZE = 132;
constexpr int MSS_SIZE = 116;

// Only the pointer is kept, so the installed source must stay alive while it is set.
const MessageUserSource* users = nullptr;
MessageSoundPlayer soundPlayer = nullptr;
ConsoleTextDrawer consoleDrawer = nullptr;

int UserCount() { return users ? users->count() : 0; }

void PlayMessageSound(int sample) {
  if (soundPlayer) soundPlayer(sample, 0.5f, 0.5f);
}

// Appends to a text of `size` bytes, cutting what does not fit.
void Append(char* text, int size, const char* more) {
  // The text must already be terminated within its size. snprintf ends the result with a zero even
  // when it cuts.
  size_t used = strlen(text);
  snprintf(text + used, static_cast<size_t>(size) - used, "%s", more);
}

// "^7", the name with ^9 turned into ^7 and a caret at its very end dropped,
// then " ^7: ^8".
void BuildPrefix(const char* name, char* prefix) {
  int n = 0;
  prefix[n++] = '^';
  prefix[n++] = '7';
  // 64 - 8 = 56: the tail takes 7 characters and the zero one, so a full prefix is 63 characters
  // long.
  const int nameEnd = PREFIX_SIZE - 8;  // room for the tail and the zero
  for (const char* s = name; *s && n < nameEnd; ++s) {
    if (s[0] == '^' && s[1] == 0) break;
    if (s[0] == '^' && s[1] == '9') {
      if (n + 2 > nameEnd) break;
      prefix[n++] = '^';
      prefix[n++] = '7';
      ++s;
      continue;
    }
    prefix[n++] = *s;
  }
  prefix[n] = 0;
  Append(prefix, PREFIX_SIZE, " ^7: ^8");
}

// A line of a user whose text begins with "/": only "/me " is shown.
bool IsMeText(const char* text) {
  // The tests run left to right and stop at the first mismatch, so a short text such as "/" is not
  // read past its zero.
  return (text[1] == 'm' || text[1] == 'M') && (text[2] == 'e' || text[2] == 'E') && text[3] == ' ';
}

// Searches from the newest slot back. A spoken line is known by its prefix, a "/me " line by the
// address of the yellow colour and the bare name, since it carries no prefix.
void ContinueLastLine(const char* more, const char* name, const char* prefix) {
  for (int i = MESSAGE_LINE_COUNT - 1; i >= 0; --i) {
    MessageLine& line = MessageLines.lines[i];
    if (line.text[0] == 0) continue;
    bool matches = StartsWithNoCase(line.text, prefix) ||
                   (line.colour == &NamedColours[COLOUR_YELLOW] && StartsWithNoCase(line.text, name));
    if (!matches) continue;
    // The addition goes in whole or not at all: 120 characters take 7 more, but 8 are dropped.
    // Either way the search ends here, so an older line is never extended instead.
    if (strlen(line.text) + strlen(more) <= MESSAGE_TEXT_SIZE - 1) {
      Append(line.text, MESSAGE_TEXT_SIZE, more);
      if (LogMessages) WriteDebugLog(more);
    }
    return;
  }
}

void Forward(const char* text, const char* line, int user) {
  if (Karvo::LinkState() != KS_CONNECTED) return;
  // A client that set this flag gets the names and the raw text in separate fields; otherwise, and
  // for system lines, it gets the finished line with any name already in it.
  if (user >= 0 && user < UserCount() && (Karvo::ClientFlags() & ISF_MSS)) {
    uint8_t packet[MSS_SIZE] = {'M', 'S', 'S', 0};
    CopyStringPadded(reinterpret_cast<char*>(packet + 4), users->userName(user), 24);
    CopyStringPadded(reinterpret_cast<char*>(packet + 28), users->driverName(user), 24);
    StripColourCodes(reinterpret_cast<char*>(packet + 52), text, 64);
    Karvo::Send(packet, MSS_SIZE);
  } else {
    uint8_t packet[MSO_SIZE] = {'M', 'S', 'O', 0};
    StripColourCodes(reinterpret_cast<char*>(packet + 4), line, 128);
    Karvo::Send(packet, MSO_SIZE);
  }
}

void ShowFormatted(const Colour* colour, const char* format, va_list args) {
  char text[FORMAT_SIZE];
  // Cuts at 255 characters; ShowMessage then cuts to 127. An empty result adds no line.
  vsnprintf(text, sizeof text, format, args);
  ShowMessage(text, colour, -1);
}

void ShowFormattedf(const Colour* colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowFormatted(colour, format, args);
  va_end(args);
}

// One walk over every slot, oldest first (history, then live) or newest
// first; returns the slot at position i or null past the end.
MessageLine* SlotOldestFirst(int i) {
  // Position 0 is history[0], 15 is history[15], 16 is lines[0] and 31 is lines[15]. Empty slots
  // are returned too, so callers must skip them.
  if (i < MESSAGE_LINE_COUNT) return &MessageLines.history[i];
  if (i < 2 * MESSAGE_LINE_COUNT) return &MessageLines.lines[i - MESSAGE_LINE_COUNT];
  return nullptr;
}
MessageLine* SlotNewestFirst(int i) {
  if (i < MESSAGE_LINE_COUNT) return &MessageLines.lines[MESSAGE_LINE_COUNT - 1 - i];
  // Position 16 gives history[15] and position 31 gives history[0].
  if (i < 2 * MESSAGE_LINE_COUNT) return &MessageLines.history[2 * MESSAGE_LINE_COUNT - 1 - i];
  return nullptr;
}

// The non-empty line met just before the one with `sequence` on the walk;
// `found` tells whether that line was met at all.
const MessageLine* LineBefore(MessageLine* (*slot)(int), int sequence, bool* found) {
  // Null with `found` set means the line is the first on the walk; null without it means the line
  // has left both lists.
  const MessageLine* before = nullptr;
  *found = false;
  for (int i = 0; MessageLine* line = slot(i); ++i) {
    if (line->text[0] == 0) continue;
    if (line->sequence == sequence) {
      *found = true;
      return before;
    }
    before = line;
  }
  return nullptr;
}

int Recall(const MessageLine* line, char* buffer, int size, int* codePage) {
  // Skipping the prefix gives back what the user said. System and "/me " lines have a prefix
  // length of 0 and come back whole.
  CopyStringPadded(buffer, line->text + line->prefixLength, size);
  *codePage = line->codePage;
  return line->sequence;
}

uint32_t GdiColour(const Colour* c) {
  // Red goes into the lowest byte: red 255, green 128, blue 0 gives 0x000080FF.
  const Colour& colour = c ? *c : NamedColours[COLOUR_LIGHT_GREY];
  return colour.red | static_cast<uint32_t>(colour.green) << 8 | static_cast<uint32_t>(colour.blue) << 16;
}

}  // namespace

void SetMessageUserSource(const MessageUserSource* source) { users = source; }
void SetMessageSoundPlayer(MessageSoundPlayer player) { soundPlayer = player; }
void PlayMessageSample(int sample) { PlayMessageSound(sample); }
void SetConsoleTextDrawer(ConsoleTextDrawer drawer) { consoleDrawer = drawer; }

void ShowMessage(const char* text, const Colour* colour, int user) {
  if (MessageFilterMode == 2) return;
  if (MessageFilterMode == 1 && user >= 0) return;
  if (!text) return;

  const char* name = nullptr;
  if (MessageFilterMode == 0 && user >= 0 && user < UserCount()) name = users->driverName(user);
  char prefix[PREFIX_SIZE] = "";
  if (name) BuildPrefix(name, prefix);

  if (text[0] == 0) {
    // For a known user the bytes after the first zero are read, so the caller must supply a second
    // terminated string there.
    if (name) ContinueLastLine(text + 1, name, prefix);
    return;
  }

  // The line is built before a slot is taken, so that a dropped text never
  // pushes a live line out.
  char built[MESSAGE_TEXT_SIZE] = "";
  int prefixLength = 0;
  int codePage = 0;
  if (name && text[0] == '/') {
    // Other slash texts end here, before anything is stored, logged or forwarded.
    if (!IsMeText(text)) return;
    Append(built, MESSAGE_TEXT_SIZE, name);
    Append(built, MESSAGE_TEXT_SIZE, " ^8");
    // Skips "/me ", so "/me waves" from Ana becomes "Ana ^8waves".
    Append(built, MESSAGE_TEXT_SIZE, text + 4);
    colour = &NamedColours[COLOUR_YELLOW];
  } else if (name) {
    Append(built, MESSAGE_TEXT_SIZE, prefix);
    // Measured before the text is added; at most 63, so it fits the byte field.
    prefixLength = static_cast<int>(strlen(built));
    Append(built, MESSAGE_TEXT_SIZE, text);
  } else {
    Append(built, MESSAGE_TEXT_SIZE, text);
    // System lines use the interface's code page; hidden lines and lines of known users keep 0.
    codePage = user >= -1 ? InterfaceCodePage() : 0;
  }

  int slot = 0;
  while (slot < MESSAGE_LINE_COUNT && MessageLines.lines[slot].text[0] != 0) ++slot;
  if (slot == MESSAGE_LINE_COUNT) {
    RemoveMessageLine(0);
    slot = MESSAGE_LINE_COUNT - 1;
  }
  MessageLine& line = MessageLines.lines[slot];
  memcpy(line.text, built, sizeof line.text);
  line.prefixLength = static_cast<uint8_t>(prefixLength);
  line.codePage = static_cast<uint8_t>(codePage);

  // Gets both forms because the packet kinds differ: a "/me " text goes out raw in one and as the
  // built line in the other.
  Forward(text, line.text, user);
  line.hidden = user == -2 ? 1 : 0;
  if (LogMessages) WriteDebugLog(line.text);
  line.time = timeGetTime();
  // The byte wraps from 255 to 0 and so never equals the -1 that recall uses for "no line".
  line.sequence = static_cast<uint8_t>(MessageLines.nextSequence++);
  line.colour = colour;
  ++MessageLines.count;
  HostConsoleChanged = 1;
  if (MessageLineSink && !line.hidden) MessageLineSink(line.text);
}

void ShowMessage2(const char* a, const char* b, const Colour* colour) { ShowFormattedf(colour, "%s %s", a, b); }

void ShowMessageCodePage(const char* a, const char* b, const Colour* colour) {
  ShowFormattedf(colour, "%s ^L%s", a, b);
}

void ShowMessageInt(const char* format, int n, const Colour* colour) { ShowFormattedf(colour, format, n); }

void ShowMessageFloat(const char* format, float x, const Colour* colour) {
  ShowFormattedf(colour, format, static_cast<double>(x));
}

void ShowMessageF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowFormatted(&NamedColours[COLOUR_LIGHT_GREY], format, args);
  va_end(args);
}

void ShowInfoMessage(const char* text) {
  ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
  PlayMessageSound(SAMPLE_SYS_MESSAGE);
}

void ShowErrorMessage(const char* text) {
  ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
  PlayMessageSound(SAMPLE_ERROR);
}

void ShowFlashingMessage(const char* text) {
  ShowMessage(text, &FlashingColour, -1);
  PlayMessageSound(SAMPLE_ERROR);
}

int RemoveMessageLine(int n) {
  // An index out of range or a free slot changes nothing and returns the current count.
  if (n < 0 || n >= MESSAGE_LINE_COUNT || MessageLines.lines[n].text[0] == 0) return MessageLines.count;
  MessageLine* history = MessageLines.history;
  // Drops the oldest history entry to make room at the end, even while the history still has empty
  // slots.
  memmove(history, history + 1, sizeof(MessageLine) * (MESSAGE_LINE_COUNT - 1));
  history[MESSAGE_LINE_COUNT - 1] = MessageLines.lines[n];
  MessageLine* lines = MessageLines.lines;
  memmove(lines + n, lines + n + 1, sizeof(MessageLine) * static_cast<size_t>(MESSAGE_LINE_COUNT - 1 - n));
  // After the shift this slot still holds a copy of its old line, so it must be emptied to count
  // as free.
  lines[MESSAGE_LINE_COUNT - 1].text[0] = 0;
  HostConsoleChanged = 1;
  return --MessageLines.count;
}

// Ends because each removal moves the next line into slot 0, so the lines enter the history oldest
// first.
void ClearMessageLines() {
  while (MessageLines.lines[0].text[0] != 0) RemoveMessageLine(0);
}

void ExpireMessageLines() {
  bool haveTime = false;
  uint32_t now = 0;
  for (int i = 0; i < MESSAGE_LINE_COUNT;) {
    const MessageLine& line = MessageLines.lines[i];
    if (line.text[0] == 0) {
      ++i;
      continue;
    }
    if (!haveTime) {
      now = timeGetTime();
      haveTime = true;
    }
    // Unsigned, so a clock wrap does no harm: a line made at 0xFFFFFF00 and checked at 0x100 is
    // 512 ms old. At exactly 6000 ms it still stays.
    if (now - line.time > MESSAGE_LIFE_MS) {
      RemoveMessageLine(i);  // the next line moves into slot i
    } else {
      ++i;
    }
  }
}

void ResetMessageLines() {
  // The sequence numbers restart at 0 as well.
  MessageLines = MessageLineTable{};
  HostConsoleChanged = 1;
}

int RecallOlderMessage(char* buffer, int sequence, int size, int* codePage) {
  const MessageLine* chosen = nullptr;
  if (sequence != -1) {
    bool found;
    chosen = LineBefore(SlotOldestFirst, sequence, &found);
    // A line no longer in either list is not found, and recall starts again from the newest line.
    if (found && !chosen) return sequence;  // already at the oldest line
  }
  if (!chosen) {
    // The newest line: the last live line, else the last history line.
    for (int i = 0; MessageLine* line = SlotNewestFirst(i); ++i) {
      if (line->text[0] != 0) {
        chosen = line;
        break;
      }
    }
  }
  if (!chosen) return -1;
  return Recall(chosen, buffer, size, codePage);
}

int RecallNewerMessage(char* buffer, int sequence, int size, int* codePage) {
  if (sequence == -1) return -1;
  bool found;
  // Walking newest first makes the line met just before this one its newer neighbour.
  const MessageLine* chosen = LineBefore(SlotNewestFirst, sequence, &found);
  if (chosen) return Recall(chosen, buffer, size, codePage);
  if (size > 0) memset(buffer, 0, static_cast<size_t>(size));
  *codePage = KeyboardCodePage();
  return -1;
}

void DrawMessagesToBitmap(void* deviceContext, int y, int yLimit) {
  if (!consoleDrawer) return;
  int rows = 0;
  // Each row takes 12 pixels and must end above the limit: from y 0 with limit 36, rows start at
  // 0, 12 and 24; with limit 35 only two fit.
  for (int row = y; row + CONSOLE_LINE_HEIGHT < yLimit && rows < MESSAGE_LINE_COUNT; row += CONSOLE_LINE_HEIGHT + 1) {
    ++rows;
  }
  // Lines never expire on a host without graphics, so the list soon stays
  // full: the rows show the newest visible lines.
  int first = MESSAGE_LINE_COUNT;
  // Steps back until enough visible lines are counted. Hidden lines use up no row, and with no
  // rows `first` stays past the end and nothing is drawn.
  for (int shown = 0; first > 0 && shown < rows;) {
    const MessageLine& line = MessageLines.lines[--first];
    if (line.text[0] != 0 && !line.hidden) ++shown;
  }
  for (int i = first; i < MESSAGE_LINE_COUNT; ++i) {
    const MessageLine& line = MessageLines.lines[i];
    if (line.text[0] == 0 || line.hidden) continue;
    // The colour is read through its pointer at each repaint, so a flashing line shows the value
    // of that moment.
    consoleDrawer(deviceContext, line.text, 0, y, GdiColour(line.colour), 4096, -1, line.codePage);
    y += CONSOLE_LINE_HEIGHT + 1;
  }
}

}  // namespace qov
