#include "graphics/graphics_links.h"

namespace qov {

GfxLinks GfxAbove;

}  // namespace qov
