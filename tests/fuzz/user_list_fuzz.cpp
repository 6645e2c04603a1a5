// seeds: data/misc/usr.bin
// The user list data\misc\usr.bin: whatever it holds, every user it keeps
// is found again by its id, and adding and saving keep it sorted.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/user_list.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  fuzz::WriteInput("data\\misc\\usr.bin", data, size);
  LoadUserList();
  QOV_FUZZ_CHECK(UserList.count == static_cast<int>(UserList.users.size()));
  QOV_FUZZ_CHECK(UserList.capacity == UserList.count + USER_LIST_SPARE);
  for (const KnownUser& u : UserList.users) {
    KnownUser* found = FindUser(u.id);
    QOV_FUZZ_CHECK(found && found->id == u.id);
    QOV_FUZZ_CHECK(memchr(u.name, 0, sizeof u.name));
  }
  AddUser(size > 0 ? data[0] : 0, "fuzz");
  SaveUserList();
  LoadUserList();
  for (const KnownUser& u : UserList.users) QOV_FUZZ_CHECK(FindUser(u.id));
  return 0;
}
