// What the session asks of its parts that are not built yet: the single-
// player and multiplayer replays and the race overlay with the in-car
// textures (session/session_pending.cpp).
#pragma once
#include <cstdint>

namespace qov {

struct GameSession;
struct Screen;

// ---- Single-player replays (data\spr) ----
// A replay is being recorded into data\spr\temp_spr.spr.
bool IsSprRecording();
// Recording starts at a race start outside multiplayer games and replays.
void StartSpRecording();
// One step's changed control words of a player's car as {index, value}
// pairs, and the periodic consistency value.
void WriteSprControls(int player, const uint16_t (*changes)[2], int count);
void WriteSprCheck(uint32_t value);
// Ends playback or recording (the file is finished and closed).
void CloseSpReplay();
// Renames the finished recording to its default name; 1 when kept, the
// name then in LastSprName.
int SaveSpReplay();
// Renames the finished recording to the first free name; 1 when kept.
int KeepSpReplayUnderFreeName();
const char* LastSprName();
// Playback of the replay of that name; 1 when it opened, 0 when it
// showed an error box as the owner's child.
int OpenSpReplay(Screen* owner, const char* name, int createRace);
void ReadSprRaceSetup(Screen* owner);
void PlaySprStep(uint32_t step);

// ---- Multiplayer replays (data\mpr) ----
bool IsMprRecording();
void StartMpRecording(int inProgress);
// Ends playback or recording; `keep` renames the recording to a free name.
void StopMpReplay(int keep);
// One frame of a multiplayer replay; 1 when its end marker was read.
int PlayMprStep(uint32_t frame);

// ---- Race overlay ----
// The mirror and dashboard textures, then the overlay over the scene.
void DrawInCarTextures(GameSession* session);
void DrawRaceOverlay(GameSession* session);

}  // namespace qov
