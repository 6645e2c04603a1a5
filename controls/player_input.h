// The local player's controls, once per session frame: steering from the
// mouse, the keyboard or a steering axis, the four pedals ramped from keys
// or read from axes, one-shot commands, the shifter's gear and the look
// direction, written into the 17 words of the session's control record.
// The session frame copies that record into the own car before the frame's
// race steps run.
#pragma once
#include <cstdint>

namespace qov {

struct GameSession;

// The frame's reading: the controllers, every control word, the zoom of
// the driver's view and the horn and flash packets to the other players;
// the pending-command record is cleared last.
void ReadPlayerControls(GameSession& session);

// The parts, each in the order ReadPlayerControls calls them.
uint16_t ReadSteering(GameSession& session, float dt);
uint16_t RampThrottle(GameSession& session, float dt);
uint16_t RampBrake(GameSession& session, float dt);
uint16_t RampClutch(GameSession& session, float dt);
uint16_t RampHandbrake(GameSession& session, float dt);
int ReadHorn(GameSession& session);
int ReadFlash(GameSession& session);
// 255 without a shifter; else 0 reverse, 1 neutral, 2 first gear and up.
int ReadGearButtons(GameSession& session);
// 0 ahead, 4/5 left 45/90 degrees, 6/7 right 45/90 degrees.
int ReadLookDirection(GameSession& session);

// b a^3 + a (1 - b): the response curve of steering and look input; a
// as it is for b = 0.
float CubicBlend(float a, float b);

}  // namespace qov
