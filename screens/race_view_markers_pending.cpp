// NOT YET: the race view's drawings in the world. The measuring poles, the
// layout markers and the preview of the model being placed are drawn with
// the race scene's world batch and arm drawing, which the scene does not
// offer yet: the view measures and places, but shows none of them.
#include "screens/race_view_internal.h"

namespace qov {

void DrawRaceViewMarkers(const RaceView&) {}

}  // namespace qov
