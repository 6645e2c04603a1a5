// The race targets' sample track: the sample data in the working folder,
// the tables a race needs, and configuration DQ1 loaded once.
#pragma once
#include <cstdio>

#include "core/crc_tea.h"
#include "core/fixed.h"
#include "ui/screen.h"
#include "graphics/colours.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/content/sample_cars.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::fuzz {

inline void LoadSampleTrack() {
  WriteSampleData();
  BuildSineTables();
  Crc32MakeTable();
  InitTextColours();
  static TrackWorld world;
  QOV_FUZZ_CHECK(world.Open("DQ1", "DQ", 0, 0, 1, 0, 0));
  int result = WORLD_LOAD_MORE;
  while (result == WORLD_LOAD_MORE) result = world.LoadStep();
  QOV_FUZZ_CHECK(result == WORLD_LOAD_DONE);
}

// A new race of `players` drivers, player i (id i + 1) of connection i,
// this program's the first, each in the sample car named `car`, and its
// session running over `owner`; the users are set up by `users` once the
// last session has ended.
inline void StartSampleRace(Screen& owner, int players, const char* car, void (*users)()) {
  if (GameSession* s = CurrentSession) {
    s->running = 0;
    GameSession::Frame(s);
  }
  users();
  delete CurrentRace;
  CurrentRace = new Race();
  content::CarDefinitionData data = content::SampleCarDefinition(0);
  for (int i = 0; i < players; i++) {
    PlayerInfo info;
    snprintf(info.name, sizeof info.name, "Driver %d", i);
    info.kind = i == 0 ? PLAYER_LOCAL : PLAYER_REMOTE;
    info.connection = static_cast<uint8_t>(i);
    info.playerId = static_cast<uint8_t>(i + 1);
    RacePlayer* p = CurrentRace->AddPlayer(info, TRUSTED_SENDER);
    QOV_FUZZ_CHECK(p);
    snprintf(p->carData.carName, sizeof p->carData.carName, "%s", car);
    p->carData.setup = data.setups[0].setup;
    p->carData.colours = data.colourSets[0];
  }
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  GameSession::Create(&owner, SESSION_KIND_RACE, 0);
}

}  // namespace qov::fuzz
