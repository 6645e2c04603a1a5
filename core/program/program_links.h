// The program joins its rooms: each lower folder that must reach a higher
// one owns a small hook or service header, and this installs the higher
// folders' answers in every one of them. Start-up calls it before its first
// step; so do the tools and tests that run the program's parts together.
#pragma once

namespace qov {

void InstallProgramLinks();

}  // namespace qov
