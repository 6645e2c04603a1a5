// NOT YET: the outside-program link. There is no port to open or close.
#include "karvo/karvo.h"

namespace qov {

void Karvo::Initialise() {}
void Karvo::Close() {}

}  // namespace qov
