// NOT YET: the host's services of a session (grid order at a race start,
// the control letters of the connection list). No grid order is sent: the
// race keeps its slot order; players show no control letters.
#include "session/game_session.h"

namespace qov {

void SendGridOrder(int) {}
void SetControlLetters(RacePlayer&) {}

}  // namespace qov
