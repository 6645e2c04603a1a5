// The program's network test mode (screens/net_test_pending.cpp).
#pragma once

namespace qov {

struct Screen;

// The test mode's first screen when QOV_NET_TEST is set and the start
// options host or join a game; null otherwise.
Screen* OpenNetTestScreen();

}  // namespace qov
