// NOT YET: the outside-program link. There is no port to open or close.
#include "karvo/karvo.h"

namespace qov {

void Karvo::Initialise() {}
void Karvo::Close() {}
// No client can register, so no race event goes out.
void Karvo::SendLap(int, const RacePlayer&, int) {}
void Karvo::SendSplit(const RacePlayer&, int, int) {}

}  // namespace qov
