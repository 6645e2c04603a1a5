// A multiplayer session of a few users for the network's tests: the
// network's links to the race set aside for fresh ones, users with the
// UCIDs 1, 2, 3 ..., and all of it put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

#include "net/frame_stream.h"
#include "net/net_links.h"
#include "net/net_services.h"

namespace qov::testing {

class NetSessionTest : public ::testing::Test {
 protected:
  // `users` users, this computer user `own`; host or guest.
  void StartSession(int users, int own, bool host) {
    StartMultiplayerSession(users, own);
    for (int i = 0; i < users; ++i) {
      UserTable[i].ucid = static_cast<uint8_t>(i + 1);
      snprintf(UserTable[i].driverName, sizeof UserTable[i].driverName, "User %d", i);
    }
    MultiplayerGameOn = 1;
    MultiplayerHost = host ? 1 : 0;
  }
  void SetUp() override {
    saved = NetLinks;
    NetLinks = NetGameLinks();
  }
  void TearDown() override {
    NetworkRunning = 0;
    MultiplayerGameOn = 0;
    MultiplayerHost = 0;
    HostFlags = 0;
    StartMultiplayerSession(1, 0);
    NetLinks = saved;
  }
  NetGameLinks saved;
};

}  // namespace qov::testing
