// deb.log, in the program's folder: a plain-text log of the last run. Every
// start-up and shutdown step writes its name there before it runs, so the
// log of a failed start ends with the step that failed.
#pragma once

namespace qov {

// Deletes deb.log (first thing at start-up).
void ClearDebugLog();

// Appends one line: colour codes removed, control characters dropped (so a
// text from another user cannot forge log lines), at most 127 characters.
// The file is opened and closed each time; a log that cannot be written is
// not written.
void WriteDebugLog(const char* text);

// printf-style; output longer than 255 characters is cut.
void WriteDebugLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the text to deb.log, then shows it in a modal error box owned by
// the main window (or no owner before it exists). Returns when the box is
// closed. A detail (the path concerned, what to run instead) is shown on a
// line of its own under the text; the log keeps the text alone, so that it
// stays the log's last line.
void ErrorBox(const char* text, const char* detail = nullptr);

// The log's file name, relative to the working folder.
extern const char* const DEBUG_LOG_NAME;

}  // namespace qov
