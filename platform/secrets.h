// Secrets kept in the user's settings files (passwords). They are stored
// encrypted under a random key that belongs to the current user and lives in
// a file only that user may read, so a settings file that is copied, shared
// or shown on screen does not give the passwords away.
#pragma once
#include <cstddef>

namespace qov {

// Where the key lives: the environment variable QOV_SECRET_KEY_FILE when set,
// else $XDG_CONFIG_HOME/qov/secret.key, else ~/.config/qov/secret.key. Tests
// point it elsewhere with SetSecretKeyFile (null goes back to the default).
void SetSecretKeyFile(const char* path);

// The longest stored form of a protected secret, with its terminating zero.
// Readers of a setting that may hold one read into a buffer this large.
inline constexpr size_t PROTECTED_SECRET_SIZE = 128;

// The longest secret that can be protected, in characters.
inline constexpr size_t MAX_SECRET_LENGTH = 31;

// Writes the stored form of `secret` (one line of printable characters) into
// `out`. The key is created on first use. An empty secret stays empty.
// Returns false, with `out` emptied, when the key cannot be read or created
// or the secret is too long: the caller then stores nothing rather than the
// secret in the clear.
bool ProtectSecret(const char* secret, char* out, size_t outSize);

// When `stored` is a protected value that this user's key opens, writes the
// secret into `out` (cut to outSize - 1 characters) and returns true.
// Returns false for anything else (a plain value, another user's value, a
// damaged one), leaving `out` untouched.
bool UnprotectSecret(const char* stored, char* out, size_t outSize);

// True when `stored` has the form of a protected value (whether or not this
// user's key opens it).
bool IsProtectedForm(const char* stored);

// Overwrites a buffer that held a secret, in a way the compiler keeps.
void WipeSecret(void* buffer, size_t size);

}  // namespace qov
