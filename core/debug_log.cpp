#include "core/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/core.h"
#include "core/text_codes.h"
#include "platform/files.h"
#include "platform/message_box.h"

namespace qov {

const char* const DEBUG_LOG_NAME = "deb.log";

void ClearDebugLog() { RemoveFile(DEBUG_LOG_NAME); }

void WriteDebugLog(const char* text) {
  char line[128];
  StripColourCodes(line, text, 127);
  line[127] = 0;
  char* w = line;
  for (const char* r = line; *r; ++r) {
    if (static_cast<unsigned char>(*r) >= 32) *w++ = *r;
  }
  *w = 0;
  FILE* f = OpenFile(DEBUG_LOG_NAME, "a");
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

void ErrorBox(const char* text, const char* detail) {
  WriteDebugLog(text);
  std::string shown = text;
  if (detail && *detail) shown += std::string("\n") + detail;
  ShowPlatformMessageBox(MESSAGE_BOX_ERROR, "", shown.c_str(), MainWindowHandle);
}

}  // namespace qov
