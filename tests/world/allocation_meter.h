// What the world tests allocate: this test program counts every byte that
// goes through operator new, so that a test can show how much a load took
// at its peak.
#pragma once
#include <cstddef>

namespace qov::testing {

// Bytes allocated with operator new and not yet freed.
size_t AllocatedBytes();
// The most AllocatedBytes() has been since the last ResetAllocationPeak().
size_t AllocationPeak();
void ResetAllocationPeak();

}  // namespace qov::testing
