// NOT YET: the race view. No view opens.
#include "screens/race_view.h"

namespace qov {

Screen* OpenRaceView(Screen*, const FixedVector&, int) { return nullptr; }

}  // namespace qov
