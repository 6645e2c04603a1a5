// Skin names: the names of a car's paint picture and of a driver's helmet
// picture, which other players send and which become parts of file names
// (data\skins\<car code>_<skin>.jpg) and of download requests.
#pragma once
#include <mutex>

namespace qov {

// The most characters a skin name has.
constexpr int SKIN_NAME_LENGTH = 16;

// True for a name of 1 to 16 characters, each a letter, a digit, "_" or
// "-": nothing that a path or a request could read another way.
bool IsSkinNameAllowed(const char* name);
// The name when it is allowed, else "DEFAULT" (the built-in picture).
const char* UsableSkinName(const char* name);

// Held while a downloaded skin is written and while a skin's picture is
// read, so that a half-written picture is never loaded.
extern std::mutex SkinFileLock;

}  // namespace qov
