// Shared objects loaded at run time from a path the user configured. The
// path is used as given: nothing is searched for in the library folders,
// so a name without a folder is refused.
#pragma once

namespace qov {

// Opens the shared object at `path`, which must name a folder (contain a
// '/'); null when it is not one or cannot be loaded.
void* OpenSharedLibrary(const char* path);
// The address of an exported function, or null.
void* FindSharedFunction(void* library, const char* name);
void CloseSharedLibrary(void* library);

}  // namespace qov
