// Settings files that the program rewrites when it ends (cfg.txt,
// card_cfg.txt, interface_cfg.txt, the player profile). Their readers keep
// every value they can and give the rest its default; a file that could
// not be read whole would then be overwritten by the defaults without a
// word. Instead the reader keeps the file as it was beside the new one
// ("cfg.txt.bad") and tells the user.
#pragma once
#include <cstddef>
#include <cstdio>

namespace qov {

// What is wrong with a text settings file that its reader has just read,
// or null when nothing is. `keysFound` of its `keyCount` keys were
// recognised. A file that holds a byte no text settings file holds (NUL,
// a control character other than tab, CR and LF) is not text. With
// `writtenWhole` (the file is one the program wrote: it begins as the
// program's files begin) a missing key or a last line without its line end
// means it was cut short. The file is read again from its start.
const char* TextSettingsFault(FILE* file, bool writtenWhole, int keysFound, int keyCount);

// The same for a file's text already read into memory.
const char* TextSettingsFault(const char* text, size_t length, bool writtenWhole, int keysFound, int keyCount);

// Whether the file begins with `text` (read from its start).
bool FileBeginsWith(FILE* file, const char* text);

// Copies the program path `path` to `path`.bad (replacing an older one) and
// tells the user on stderr and in deb.log: "<path> <fault>: ...; the file as
// it was is kept as <path>.bad". Nothing is copied when the file cannot be
// read; the user is told all the same.
void KeepDamagedSettingsFile(const char* path, const char* fault);

}  // namespace qov
