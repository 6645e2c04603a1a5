/*
 * Turns program paths into real names on disk and does the file work on the result. Functions that
 * take a path pass it through NativePath, which tries the exact spelling first and searches
 * folders only for components that do not match. FindFiles resolves just the folder part and
 * leaves the last component to the wildcard match. File times pass through StatTime, so single
 * queries and directory searches report the same FILETIME units.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace qov {

namespace {

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Finds `name` in folder `dir` without regard to case; empty when absent.
std::string MatchInFolder(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    // If several names differ only in case, the first one the directory yields wins.
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// FILETIME counts 100 ns units, so a file at 1.5 s past a moment adds 500000000 / 100 = 5000000
// units for the half second.
uint64_t StatTime(const struct stat& st) {
  return UnixSecondsToFileTime(st.st_mtim.tv_sec) + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100u;
}

}  // namespace

std::string NativePath(const char* path) {
  std::string p(path ? path : "");
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  // An exact match needs no folder scans.
  if (p.empty() || Exists(p)) return p;

  std::string out;
  size_t pos = 0;
  if (p[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool parentExists = true;
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string part = p.substr(pos, next - pos);
    if (!part.empty()) {
      std::string base = out;
      if (!base.empty() && base.back() != '/') base += '/';
      std::string candidate = base + part;
      // Below a missing component nothing can exist, so the remaining parts are appended as given.
      // With "data" on disk but no "new" in it, "Data\New\A.txt" becomes "data/New/A.txt".
      if (parentExists && !Exists(candidate) && part != "." && part != "..") {
        std::string match = MatchInFolder(out.empty() ? "." : out, part);
        if (!match.empty()) {
          candidate = base + match;
        } else {
          parentExists = false;
        }
      }
      out = candidate;
    }
    if (next == p.size()) break;
    pos = next + 1;
  }
  // The loop skips empty parts, which drops a trailing slash; put it back.
  if (!p.empty() && p.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

FILE* OpenFile(const char* path, const char* mode) { return fopen(NativePath(path).c_str(), mode); }

FILE* CreateOwnerOnlyFile(const char* path) {
  std::string native = NativePath(path);
  int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // An existing file keeps its old mode through O_CREAT: narrow it.
  if (fchmod(fd, 0600) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "wb");
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  if (!f) close(fd);
  return f;
}

bool PathExists(const char* path) { return Exists(NativePath(path)); }

bool IsDirectory(const char* path) {
  struct stat st;
  return stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const char* path) { return unlink(NativePath(path).c_str()) == 0; }

bool MakeDirectory(const char* path) {
  std::string native = NativePath(path);
  // A folder that is already there counts as success, but a plain file of that name does not.
  return mkdir(native.c_str(), 0755) == 0 || (errno == EEXIST && IsDirectory(path));
}

bool MakeDirectories(const char* path) {
  std::string p(path ? path : "");
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  // For "a/b/c" the prefixes are "a", "a/b" and "a/b/c", so each parent exists before its child.
  // An empty path makes nothing and succeeds.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string prefix = p.substr(0, i);
      if (!prefix.empty() && !IsDirectory(prefix.c_str()) && !MakeDirectory(prefix.c_str())) return false;
    }
  }
  return true;
}

bool ReplaceFile(const char* from, const char* to) {
  return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

uint64_t FileLastWriteTime(const char* path) {
  struct stat st;
  if (stat(NativePath(path).c_str(), &st) != 0) return 0;
  return StatTime(st);
}

bool SetFileLastWriteTime(const char* path, uint64_t fileTime) {
  uint64_t unixUnits = fileTime - UnixSecondsToFileTime(0);
  timespec times[2];
  // 15000000 units give 1 s and 5000000 * 100 = 500000000 ns. Access and write time are both set.
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixUnits / 10000000ull);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(unixUnits % 10000000ull) * 100;
  return utimensat(AT_FDCWD, NativePath(path).c_str(), times, 0) == 0;
}

std::vector<FoundFile> FindFiles(const char* pattern) {
  std::string p(pattern ? pattern : "");
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : p.substr(0, slash);
  std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
  // fnmatch would demand a dot in the name, so "*.*" is cut to "*" to include names without an
  // extension.
  if (mask == "*.*") mask.resize(1);

  std::vector<FoundFile> out;
  std::string native = NativePath(folder.c_str());
  DIR* d = opendir(native.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    if (fnmatch(mask.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    std::string full = native + "/" + e->d_name;
    struct stat st;
    // stat follows links, so a link whose target is gone is left out.
    if (stat(full.c_str(), &st) != 0) continue;
    FoundFile f;
    f.name = e->d_name;
    f.lastWrite = StatTime(st);
    f.size = static_cast<uint64_t>(st.st_size);
    f.directory = S_ISDIR(st.st_mode);
    out.push_back(std::move(f));
  }
  closedir(d);
  // Directory order differs between file systems; a fixed order keeps lists
  // and their tests the same everywhere.
  std::sort(out.begin(), out.end(), [](const FoundFile& a, const FoundFile& b) {
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    // Names equal but for case are ordered by their bytes, which keeps the result fixed.
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return out;
}

// The write position never passes the read position, so the name can only shrink. "..\a:b" becomes
// "ab", and a name made only of dropped characters becomes empty.
void CleanOutsideName(char* name) {
  if (!name) return;
  char* w = name;
  for (const char* r = name; *r; ++r) {
    unsigned char c = static_cast<unsigned char>(*r);
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') continue;
    // Testing the write position also catches dots that follow dropped characters, as in "/.x".
    if (c == '.' && w == name) continue;
    *w++ = static_cast<char>(c);
  }
  *w = 0;
}

std::string ProgramFolder() {
  char buffer[4096];
  // readlink adds no terminator, so one byte is kept free for it.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  buffer[n] = 0;
  std::string path(buffer);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace qov
