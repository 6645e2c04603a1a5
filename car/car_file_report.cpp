#include "car/car_file_report.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/debug_log.h"
#include "ui/message_lines.h"

namespace qov {

void ReportCarFileFault(const char* text, const char* path, const char* detail) {
  char line[MESSAGE_TEXT_SIZE];
  if (!text) text = "Could not open file :";
  // The data file's texts end in " :" before their path; "Corrupted file"
  // gets the same.
  size_t n = strlen(text);
  const char* colon = n && text[n - 1] == ':' ? "" : " :";
  if (detail && *detail) {
    snprintf(line, sizeof line, "%s%s %s (%s)", text, colon, path, detail);
  } else {
    snprintf(line, sizeof line, "%s%s %s", text, colon, path);
  }
  ShowErrorMessage(line);
  // The message line logs itself when the user asked for it.
  if (!LogMessages) WriteDebugLog(line);
}

}  // namespace qov
