#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstring>

namespace qov {

void* OpenSharedLibrary(const char* path) {
  // dlopen searches the library folders for a bare name; only a path with
  // a folder is opened as it stands.
  if (!path || !strchr(path, '/')) return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* FindSharedFunction(void* library, const char* name) { return library && name ? dlsym(library, name) : nullptr; }

void CloseSharedLibrary(void* library) {
  if (library) dlclose(library);
}

}  // namespace qov
