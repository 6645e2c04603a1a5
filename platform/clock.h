// Millisecond clock and sleep. All program timing reads timeGetTime().
#pragma once
#include <cstdint>

namespace qov {

// Milliseconds from a monotonic clock, wrapping at 2^32 like the multimedia
// timer the program's time-outs were written for.
uint32_t timeGetTime();

// Sleeps for about the given number of milliseconds (0 yields).
void Sleep(uint32_t ms);

// The clock and the sleeper that timeGetTime and Sleep go through: the
// system's own (SystemClock) unless another is put in place, as tests and
// fuzz targets do to make timing code run deterministically.
using ClockFunction = uint32_t (*)();
using SleepFunction = void (*)(uint32_t ms);
struct ClockService {
  ClockFunction now;
  SleepFunction sleep;
};
extern const ClockService SystemClock;
void UseClock(const ClockService& clock);
const ClockService& CurrentClock();

// The clock service of tests: a clock that only moves when told, and a
// sleeper that moves it by the time slept. Uninstall puts SystemClock back.
struct FakeClock {
  static uint32_t now;
  static uint64_t totalSlept;
  static void Install(uint32_t start);
  static void Uninstall();
  static void Advance(uint32_t ms) { now += ms; }
};

// Processor time this process has used so far (user and system), s.
double ProcessCpuSeconds();

// System time as a FILETIME: 100 ns units since 1 January 1601 (UTC).
uint64_t SystemTimeAsFileTime();

// Converts between FILETIME and Unix seconds.
constexpr uint64_t kFileTimeUnixEpochSeconds = 11644473600ull;
inline uint64_t UnixSecondsToFileTime(int64_t seconds) {
  return static_cast<uint64_t>(seconds + static_cast<int64_t>(kFileTimeUnixEpochSeconds)) * 10000000ull;
}

// Broken-down UTC time of a FILETIME (FileTimeToSystemTime).
struct SystemTime {
  int year, month, day, hour, minute, second, milliseconds;
};
SystemTime FileTimeToSystemTime(uint64_t fileTime);

}  // namespace qov
