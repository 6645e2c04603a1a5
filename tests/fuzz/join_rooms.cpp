// Every fuzz target runs the program's parts joined as start-up joins them,
// before its first input.
#include "core/program/program_links.h"

namespace {
[[maybe_unused]] const bool joined = (qov::InstallProgramLinks(), true);
}  // namespace
