// The screens the front end opens that later work builds: the host options.
// Its opener answers null (nothing opens) and says on the message line what
// is not there yet, so that a menu button is never silently dead.
#pragma once

namespace qov {

struct Screen;

Screen* CreateHostOptionsScreen(Screen* owner);

}  // namespace qov
