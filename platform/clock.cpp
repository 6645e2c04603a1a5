/*
 * Sends the program's millisecond clock and sleep through one replaceable pair of functions, and
 * reads wall-clock and processor time directly from the system. timeGetTime and Sleep call
 * whatever currentClock holds; FakeClock puts in functions that work on its own static counters. A
 * fake clock therefore leaves the file times and the processor time untouched.
 */
#include "platform/clock.h"

#include <sys/resource.h>

#include <ctime>
#include <cerrno>

namespace qov {

double ProcessCpuSeconds() {
  rusage u;
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

namespace {

uint32_t RealClock() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, so the value returns to 0 after about 49.7 days; the unsigned
  // difference of two readings stays right across that point.
  return static_cast<uint32_t>(ms);
}

void RealSleep(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short and leaves the remaining time in ts, so each retry sleeps only
  // the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint32_t FakeNow() { return FakeClock::now; }
void FakeSleep(uint32_t ms) {
  FakeClock::now += ms;
  FakeClock::totalSlept += ms;
}
}  // namespace

namespace {
constexpr ClockService SYSTEM_CLOCK = {RealClock, RealSleep};
// Constant-initialised: a service put in place while other files are
// initialised (a fuzz target's clock) is not overwritten.
constinit ClockService currentClock = SYSTEM_CLOCK;
}  // namespace

const ClockService SystemClock = SYSTEM_CLOCK;

void UseClock(const ClockService& service) { currentClock = service; }
const ClockService& CurrentClock() { return currentClock; }

uint32_t FakeClock::now = 0;
uint64_t FakeClock::totalSlept = 0;

void FakeClock::Install(uint32_t start) {
  now = start;
  totalSlept = 0;
  UseClock({FakeNow, FakeSleep});
}

void FakeClock::Uninstall() {
  UseClock(SystemClock);
}

uint32_t timeGetTime() { return currentClock.now(); }

void Sleep(uint32_t ms) { currentClock.sleep(ms); }

uint64_t SystemTimeAsFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return UnixSecondsToFileTime(ts.tv_sec) + static_cast<uint64_t>(ts.tv_nsec) / 100u;
}

SystemTime FileTimeToSystemTime(uint64_t fileTime) {
  // The remainder is the part of a second in 100 ns units: 5000000 of them become 500 ms below.
  uint64_t units = fileTime % 10000000ull;
  int64_t seconds = static_cast<int64_t>(fileTime / 10000000ull) - static_cast<int64_t>(kFileTimeUnixEpochSeconds);
  time_t t = static_cast<time_t>(seconds);
  tm parts{};
  gmtime_r(&t, &parts);
  return SystemTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                    parts.tm_min,         parts.tm_sec,      static_cast<int>(units / 10000u)};
}

}  // namespace qov
