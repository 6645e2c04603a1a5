// The race's sound (GameSession::UpdateSound, declared with the session):
// the parts of it that tests and the listening tool reach on their own.
#pragma once

#include "session/game_session.h"
#include "world/float_vector.h"

namespace qov {

class Car;

// The send gains of the eight echo lines from the car nearest the
// listener: its place between its echo limits picks two environments of
// its echo table, and its sound direction, seen in the listener's frame
// (columns right, forward, up), says which way round their sides are heard.
void SetEchoGains(EchoLine (&lines)[ECHO_LINES], const Car& car, const Matrix3& listener);
// Runs the lines over the first `frames` frames of the dry buffer, adding
// their output into the wet buffer (frames at most SOUND_MIX_FRAMES).
void RunEchoLines(EchoLine (&lines)[ECHO_LINES], int frames);

// The car is one of those the last update heard in full (the nearest
// four, but those that take no part in collisions).
bool SessionHearsCar(const Car& car);

// The session's float buffers, one stereo frame (left, right) per output
// frame of the last update, on the ring's 16-bit scale: the cars' mix and
// the echo lines' output.
float (*SessionDryBuffer())[2];
float (*SessionWetBuffer())[2];

// Called once an update's frames are mixed, before they go into the ring,
// while the two buffers above hold them: the off-line listener measures
// the dry and the wet sound there. Null: nobody watches.
using SessionSoundMixObserver = void (*)(int frames);
void WatchSessionSoundMix(SessionSoundMixObserver observer);

}  // namespace qov
