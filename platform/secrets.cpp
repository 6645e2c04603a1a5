#include "platform/secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qov {

namespace {

// Stored form: this marker, then URL-safe base64 (no padding) of the nonce
// followed by the sealed box. The box always seals KEY_PLAIN_SIZE bytes (a
// length byte and the zero-padded secret), so the stored form does not tell
// how long the secret is.
constexpr const char* MARKER = "{sb1}";
constexpr size_t MARKER_LENGTH = 5;
constexpr size_t PLAIN_SIZE = 1 + MAX_SECRET_LENGTH;
constexpr size_t SEALED_SIZE = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + PLAIN_SIZE;

static_assert(MARKER_LENGTH + ((SEALED_SIZE * 4 + 2) / 3) + 1 <= PROTECTED_SECRET_SIZE,
              "the stored form must fit its buffer");

std::string KeyFileOverride;
bool HaveOverride = false;

std::string KeyFilePath() {
  if (HaveOverride) return KeyFileOverride;
  if (const char* env = getenv("QOV_SECRET_KEY_FILE"); env && *env) return env;
  if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/qov/secret.key";
  if (const char* home = getenv("HOME"); home && *home) return std::string(home) + "/.config/qov/secret.key";
  return {};
}

// Makes every missing folder above `file`, readable by the owner only.
void MakeParentFolders(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    std::string dir = file.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

bool ReadKey(const std::string& path, unsigned char* key) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(crypto_secretbox_KEYBYTES) &&
            read(fd, key, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
  close(fd);
  return ok;
}

// A new random key, written whole to a private file and then linked into
// place, so that another copy of the program never reads half a key and two
// copies starting together end up with the same one.
bool CreateKey(const std::string& path, unsigned char* key) {
  MakeParentFolders(path);
  std::string temp = path + ".new" + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  randombytes_buf(key, crypto_secretbox_KEYBYTES);
  bool written = write(fd, key, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES) &&
                 fsync(fd) == 0;
  close(fd);
  bool linked = written && link(temp.c_str(), path.c_str()) == 0;
  int linkError = errno;
  unlink(temp.c_str());
  if (linked) return true;
  // Someone else made it first: use theirs.
  return written && linkError == EEXIST && ReadKey(path, key);
}

bool GetKey(unsigned char* key, bool create) {
  if (sodium_init() < 0) return false;
  std::string path = KeyFilePath();
  if (path.empty()) return false;
  if (ReadKey(path, key)) return true;
  return create && access(path.c_str(), F_OK) != 0 && CreateKey(path, key);
}

}  // namespace

void SetSecretKeyFile(const char* path) {
  HaveOverride = path != nullptr;
  KeyFileOverride = path ? path : "";
}

bool ProtectSecret(const char* secret, char* out, size_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  size_t length = secret ? strlen(secret) : 0;
  if (length == 0) return true;
  if (length > MAX_SECRET_LENGTH || outSize < PROTECTED_SECRET_SIZE) return false;

  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!GetKey(key, true)) return false;
  unsigned char plain[PLAIN_SIZE] = {};
  plain[0] = static_cast<unsigned char>(length);
  memcpy(plain + 1, secret, length);
  unsigned char sealed[SEALED_SIZE];
  randombytes_buf(sealed, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed + crypto_secretbox_NONCEBYTES, plain, PLAIN_SIZE, sealed, key);
  sodium_memzero(plain, sizeof plain);
  sodium_memzero(key, sizeof key);

  memcpy(out, MARKER, MARKER_LENGTH);
  sodium_bin2base64(out + MARKER_LENGTH, outSize - MARKER_LENGTH, sealed, SEALED_SIZE,
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return true;
}

bool IsProtectedForm(const char* stored) { return stored && strncmp(stored, MARKER, MARKER_LENGTH) == 0; }

void WipeSecret(void* buffer, size_t size) { sodium_memzero(buffer, size); }

bool UnprotectSecret(const char* stored, char* out, size_t outSize) {
  if (!out || outSize == 0 || !IsProtectedForm(stored)) return false;
  unsigned char sealed[SEALED_SIZE];
  size_t sealedLength = 0;
  const char* text = stored + MARKER_LENGTH;
  if (sodium_init() < 0 ||
      sodium_base642bin(sealed, sizeof sealed, text, strlen(text), nullptr, &sealedLength, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      sealedLength != SEALED_SIZE)
    return false;

  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!GetKey(key, false)) return false;
  unsigned char plain[PLAIN_SIZE];
  bool opened = crypto_secretbox_open_easy(plain, sealed + crypto_secretbox_NONCEBYTES,
                                           SEALED_SIZE - crypto_secretbox_NONCEBYTES, sealed, key) == 0;
  sodium_memzero(key, sizeof key);
  if (opened && plain[0] <= MAX_SECRET_LENGTH) {
    size_t length = plain[0] < outSize ? plain[0] : outSize - 1;
    memcpy(out, plain + 1, length);
    out[length] = 0;
  } else {
    opened = false;
  }
  sodium_memzero(plain, sizeof plain);
  return opened;
}

}  // namespace qov
