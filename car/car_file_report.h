// What is wrong with a car's file (definition, engine, set-up), said where
// the user sees it: on the message line, and in deb.log whether or not
// messages are logged there, so that a host without a screen says it too.
#pragma once

namespace qov {

// "<text> : <path>" (the data file's texts bring their own colon), then
// " (<detail>)" when a detail is given.
void ReportCarFileFault(const char* text, const char* path, const char* detail = nullptr);

}  // namespace qov
