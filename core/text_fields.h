// Plain text helpers that the data files and the settings share: fixed-width
// zero-padded fields and the characters a file name cannot hold.
#pragma once

namespace qov {

// The escape letter of a character that file names cannot hold, else 0.
char FileNameEscapeLetter(char c);
// The character an escape letter stands for, else 0.
char FileNameEscapedCharacter(char letter);
// Removes in place every character that has an escape letter.
void StripFileNameChars(char* text);
// A name typed or sent to become part of a file name that must be refused
// rather than used: it holds a path separator (\ / :), a control
// character or "..", any of which could make it reach outside its folder.
bool IsRefusedFileName(const char* name);

// Copies at most n - 1 characters and fills the rest of the n bytes with
// zeros: the result is always terminated.
void CopyStringPadded(char* destination, const char* source, int n);

}  // namespace qov
