// Keyboard steering sets, data\misc\<name>.kbs: the eight settings of
// keyboard steering kept under a name, so that a driver can keep several
// and switch between them with chat commands. The name comes from the chat
// line: it is cleaned before it becomes a path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov {

// Writes the set; 1 when written, 0 when the file could not be created
// (or the name is empty once cleaned).
int SaveKeyboardSteering(const char* name);
// Reads the set (version 0 only) into the settings, each held to its
// range; 1 when read, 0 when the file cannot be opened or is refused (cut
// short, not a number in it), with nothing changed.
int LoadKeyboardSteering(const char* name);

// The file's bytes of the settings held now, and the settings from a
// file's bytes, as the two above do.
std::vector<uint8_t> KeyboardSteeringFileBytes();
bool ReadKeyboardSteeringImage(const uint8_t* data, size_t size);

// The file of a set: "data\misc\<cleaned name>.kbs", or "" for a name
// that leaves nothing once cleaned.
bool KeyboardSteeringPath(const char* name, char* path, size_t size);

}  // namespace qov
