// The link to one outside program that watches and steers the game.
#pragma once

namespace qov {

class Karvo {
 public:
  // Opens the link's port (the karvo start option or chat command).
  static void Initialise();
  // Closes it (chat command and shutdown).
  static void Close();
};

}  // namespace qov
