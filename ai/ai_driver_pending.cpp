// STAND-IN until the AI driver exists: no race player can have one yet, so
// there is none to step, to renew or to free.
#include "ai/ai.h"
#include "session/race.h"

namespace qov {

void UpdateAiDriver(AiDriver&, float) {}
void RequestNewLine(AiDriver&) {}
void AiDriverDeleter::operator()(AiDriver*) const {}

}  // namespace qov
