// A determinism check across processes: one test of this test program run
// again in a child process, which writes its result where it is told.
#pragma once
#include <cstdint>
#include <string>

namespace qov::testing {

// Runs the test `testName` (Suite.Case) of this executable in a child
// process with `variable`=`outFile` added to its environment, and reads
// the number the child wrote to `outFile`. False when the child could not
// be started or did not end with status 0.
bool RunTestInSecondProcess(const std::string& testName, const std::string& variable, const std::string& outFile,
                            uint64_t& result);

}  // namespace qov::testing
