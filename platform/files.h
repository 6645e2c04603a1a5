// Files and folders. Program paths are written with backslashes and compared
// without regard to case, as on the system the data folder was laid out for:
// every function here takes such a path and finds the real name on disk.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qov {

// Turns a program path into a path for the operating system: backslashes
// become slashes and each existing component is matched without regard to
// case when the exact name does not exist. Components that do not exist keep
// the case they were given, so new files are created as named.
std::string NativePath(const char* path);

// fopen of a program path.
FILE* OpenFile(const char* path, const char* mode);

// Creates (or truncates) a file that only its owner may read or write, for
// files that hold secrets. Returns null on failure.
FILE* CreateOwnerOnlyFile(const char* path);

bool PathExists(const char* path);
bool IsDirectory(const char* path);
bool RemoveFile(const char* path);
bool MakeDirectory(const char* path);
// Makes a folder and every missing parent.
bool MakeDirectories(const char* path);

// Replaces `to` with `from` in one atomic step: `to` is never missing, and a
// failed rename leaves both files as they were.
bool ReplaceFile(const char* from, const char* to);

// Last-write time of a file as a FILETIME; 0 when it does not exist.
uint64_t FileLastWriteTime(const char* path);
// Sets the last-write time (tests, and files whose date matters).
bool SetFileLastWriteTime(const char* path, uint64_t fileTime);

// One match of a directory search.
struct FoundFile {
  std::string name;        // file name without its folder
  uint64_t lastWrite = 0;  // FILETIME
  uint64_t size = 0;
  bool directory = false;
};

// Directory search with wildcards in the last component ("data\spr\*.spr"):
// * and ? match without regard to case, and "*.*" matches every name, as the
// program's patterns expect. Entries come sorted by name without regard to
// case; "." and ".." are left out.
std::vector<FoundFile> FindFiles(const char* pattern);

// Removes from a name that arrived from outside (network, files, chat)
// everything that could make it reach outside its folder once it becomes
// part of a path: path separators, drive colons, control characters and
// leading dots (so neither ".." nor hidden names survive). Works in place.
void CleanOutsideName(char* name);

// The folder that holds the running executable.
std::string ProgramFolder();

}  // namespace qov
