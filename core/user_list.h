// The names of the users met on the master server, by user id, kept in
// data\misc\usr.bin so that a user's name can be shown without asking again.
#pragma once
#include <cstdint>
#include <vector>

namespace qov {

struct KnownUser {
  int32_t id;
  char name[24];  // zero-terminated
};

struct UserListRecord {
  int capacity = 0;  // places before the list is saved and reloaded
  int count = 0;
  std::vector<KnownUser> users;  // sorted by ascending id
};

extern UserListRecord UserList;

inline constexpr int USER_LIST_SPARE = 64;

// Empties the list and reads data\misc\usr.bin; capacity = count + 64.
// Without a readable file the list is empty with capacity 64. Records out
// of order are sorted by id (users of one id keep the file's order).
void LoadUserList();
// Writes the file when users were added since it was loaded.
void SaveUserList();
// The record of that id (one of them when the id appears twice), or null.
KnownUser* FindUser(int32_t id);
// Inserts after every record whose id is not larger; when the list is then
// full it is saved and loaded again, which leaves 64 free places.
void AddUser(int32_t id, const char* name);

}  // namespace qov
