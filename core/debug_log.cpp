/*
 * Appends cleaned text to a log file and passes errors on to a message box or stderr. Every
 * message ends in WriteDebugLog, which opens, appends and closes for each line, so earlier lines
 * are already in the file if the next step fails. The file name is shared state: SetDebugLogCopy
 * has to run before ClearDebugLog and the first line, or those act on deb.log.
 */
#include "core/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "core/text_codes.h"
#include "platform/files.h"
#include "platform/message_box.h"

namespace qov {

namespace {

constexpr int LINE_LIMIT = 127;  // characters kept of one log line
char logName[24] = "deb.log";

}  // namespace

const char* DebugLogName() { return logName; }

void SetDebugLogCopy(int copy) {
  if (copy <= 1) {
    snprintf(logName, sizeof logName, "deb.log");
  } else {
    snprintf(logName, sizeof logName, "deb%d.log", copy);
  }
}

void ClearDebugLog() { RemoveFile(logName); }

void WriteDebugLog(const char* text) {
  char line[LINE_LIMIT + 1];
  StripColourCodes(line, text, LINE_LIMIT);
  line[LINE_LIMIT] = 0;
  char* w = line;
  for (const char* r = line; *r; ++r) {
    // Compared as unsigned: where char is signed, bytes from 128 up would be negative and be
    // dropped with the control characters.
    if (static_cast<unsigned char>(*r) >= 32) *w++ = *r;
  }
  *w = 0;
  FILE* f = OpenFile(logName, "a");
  if (!f) return;
  fputs(line, f);
  fputc('\n', f);
  fclose(f);
}

void WriteDebugLogf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteDebugLog(text);
}

void WriteDebugLogLines(const char* text) {
  std::string rest = text ? text : "";
  // Line breaks become blanks because WriteDebugLog would drop them and join the words on either
  // side.
  for (char& c : rest) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!rest.empty()) {
    size_t cut = rest.size();
    if (cut > LINE_LIMIT) {
      // Searching from index 127 lets a full 127-character line end just before its blank. With no
      // blank in reach the word is split at 127.
      cut = rest.rfind(' ', LINE_LIMIT);
      if (cut == std::string::npos || cut == 0) cut = LINE_LIMIT;
    }
    WriteDebugLog(rest.substr(0, cut).c_str());
    size_t next = rest.find_first_not_of(' ', cut);
    rest = next == std::string::npos ? "" : rest.substr(next);
  }
}

void ErrorBox(const char* text, const char* detail) {
  WriteDebugLog(text);
  std::string shown = text;
  if (detail && *detail) {
    WriteDebugLogLines(detail);
    shown += std::string("\n") + detail;
  }
  ShowPlatformMessageBox(MESSAGE_BOX_ERROR, "", shown.c_str(), MainWindowHandle);
}

void TellUser(const char* text) {
  WriteDebugLogLines(text);
  fprintf(stderr, "QOV: %s\n", text);
}

}  // namespace qov
