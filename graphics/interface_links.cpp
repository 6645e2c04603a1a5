#include "graphics/interface_links.h"

namespace qov {

GfxInterfaceLinks GfxInterface;

}  // namespace qov
