// deb.log, in the program's folder: a plain-text log of the last run. Every
// start-up and shutdown step writes its name there before it runs, so the
// log of a failed start ends with the step that failed and what the user
// can do about it.
#pragma once

namespace qov {

// Deletes the log (first thing at start-up).
void ClearDebugLog();

// Appends one line: colour codes removed, control characters dropped (so a
// text from another user cannot forge log lines), at most 127 characters.
// The file is opened and closed each time; a log that cannot be written is
// not written.
void WriteDebugLog(const char* text);

// printf-style; output longer than 255 characters is cut.
void WriteDebugLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A longer text as several lines, broken at blanks so that none passes the
// line limit and nothing is cut.
void WriteDebugLogLines(const char* text);

// Writes the text to the log, then shows it in a modal error box owned by
// the main window (or no owner before it exists). Returns when the box is
// closed. A detail (the path concerned, what to run instead) is shown on a
// line of its own under the text and logged after it, so that the log ends
// with what the user can do.
void ErrorBox(const char* text, const char* detail = nullptr);

// Something the user should know that is no failure (a settings file kept
// aside, a cut host name): on stderr, where a dedicated host's user looks,
// and in the log.
void TellUser(const char* text);

// The log's file name, relative to the working folder: "deb.log", or for a
// copy started while another runs on the same folder "deb<n>.log", so that
// neither deletes the other's.
const char* DebugLogName();
// Sets the copy number: 1 (the default) is deb.log.
void SetDebugLogCopy(int copy);

}  // namespace qov
