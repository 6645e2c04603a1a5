#include "platform/gfx_api.h"
namespace qov {
std::unique_ptr<GfxApi> CreateOpenGlApi() { return nullptr; }
}
