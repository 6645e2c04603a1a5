// The benchmarks' entry point: the program's rooms joined as start-up joins
// them, then every benchmark.
#include <benchmark/benchmark.h>

#include "core/program/program_links.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qov::InstallProgramLinks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
