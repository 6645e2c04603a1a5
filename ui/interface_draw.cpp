/*
 * A frame here draws nothing and only expires old message lines; the box, rectangle and batch
 * calls do nothing.
 */
#include "ui/interface_draw.h"

#include "ui/message_lines.h"

namespace qov {

int QuadBatchState = -1;
int QuadBatchCount = 0;

void DrawButtonBox(const Colour*, int, float, float, float, float, int, int) {}
void DrawButtonBoxBlended(const Colour*, int, float, float, float, float, int, int) {}
void AddFilledRect(float, float, float, float, uint32_t) {}
void FlushQuadBatch() {}
void DrawControls() {}

void DrawInterface() { ExpireMessageLines(); }

}  // namespace qov
