// Plain text helpers that the data files and the settings share: fixed-width
// zero-padded fields and the characters a file name cannot hold.
#pragma once

namespace qov {

// The escape letter of a character that file names cannot hold, else 0.
char FileNameEscapeLetter(char c);
// Removes in place every character that has an escape letter.
void StripFileNameChars(char* text);

// Copies at most n - 1 characters and fills the rest of the n bytes with
// zeros: the result is always terminated.
void CopyStringPadded(char* destination, const char* source, int n);

}  // namespace qov
