/*
 * Keeps known user names in memory, sorted by id, and mirrors them in a file. Lookups and
 * insertions use binary search, so the order must hold at all times. The gap between count and
 * capacity shows whether users were added since the last load.
 */
#include "core/user_list.h"

#include <algorithm>
#include <cstdio>

#include "core/data_file.h"

namespace qov {

UserListRecord UserList;

namespace {

constexpr const char* USER_LIST_PATH = "data\\misc\\usr.bin";
constexpr const char* USER_LIST_MAGIC = "QOVUSR";
// Two 4-byte integers and the 24-byte name; the second integer is written as 0 and ignored on
// reading.
constexpr int USER_RECORD_BYTES = 32;

void SetCount(int count) {
  UserList.count = count;
  UserList.capacity = count + USER_LIST_SPARE;
}

}  // namespace

void LoadUserList() {
  UserList.users.clear();
  SetCount(0);
  DataFile file;
  int headerByte = 0;
  int version = 0;
  if (!file.Open(nullptr, USER_LIST_PATH, USER_LIST_MAGIC, &headerByte, &version, 0)) return;
  int32_t count = file.ReadInt();
  file.ReadInt();
  // The count must fit the file, so a damaged count never sizes the list.
  if (count < 0 || static_cast<size_t>(count) * USER_RECORD_BYTES > file.Remaining()) return;
  std::vector<KnownUser> users(static_cast<size_t>(count));
  for (KnownUser& u : users) {
    u.id = file.ReadInt();
    file.ReadInt();
    file.ReadBytes(u.name, sizeof u.name);
    u.name[sizeof u.name - 1] = 0;
  }
  // The list is replaced only after a complete read, so a short file leaves it empty.
  if (file.Overrun()) return;
  // FindUser and AddUser rely on the order; a file out of order would hide
  // its users from them.
  std::stable_sort(users.begin(), users.end(), [](const KnownUser& a, const KnownUser& b) { return a.id < b.id; });
  UserList.users = std::move(users);
  SetCount(count);
}

void SaveUserList() {
  // Only loading sets capacity to count + 64, and each added user narrows that gap, so an
  // unchanged gap means nothing new to write.
  if (UserList.count == 0 || UserList.capacity == UserList.count + USER_LIST_SPARE) return;
  DataFile file;
  if (!file.Create(nullptr, USER_LIST_PATH, USER_LIST_MAGIC, 0, 0)) return;
  file.WriteInt(static_cast<int32_t>(UserList.users.size()));
  file.WriteInt(0);
  for (const KnownUser& u : UserList.users) {
    file.WriteInt(u.id);
    file.WriteInt(0);
    file.WriteString(u.name, sizeof u.name);
  }
  file.Close();
}

// The pointer leads into the vector, so do not keep it across AddUser or LoadUserList.
KnownUser* FindUser(int32_t id) {
  auto it = std::lower_bound(UserList.users.begin(), UserList.users.end(), id,
                             [](const KnownUser& u, int32_t v) { return u.id < v; });
  return it != UserList.users.end() && it->id == id ? &*it : nullptr;
}

void AddUser(int32_t id, const char* name) {
  KnownUser user{};
  user.id = id;
  snprintf(user.name, sizeof user.name, "%s", name ? name : "");
  auto at = std::upper_bound(UserList.users.begin(), UserList.users.end(), id,
                             [](int32_t v, const KnownUser& u) { return v < u.id; });
  UserList.users.insert(at, user);
  UserList.count++;
  // A list loaded with 10 users has capacity 74, so the 64th addition triggers the save and
  // reload.
  if (UserList.count >= UserList.capacity) {
    SaveUserList();
    LoadUserList();
  }
}

}  // namespace qov
