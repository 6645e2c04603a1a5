// qov-karvo --port=N [--address=A] [--password=P] [--interval=S] [--mci]
//           [--drumel=STEPS] [--seconds=S]: watches a running program
// through its outside-program link (started with /karvo=N) and prints
// every packet it receives as a line, the motion stream too when
// --drumel asks for it. Ctrl+C ends it; the exit status is 1 when the
// program never answered.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "tools/karvo_watch/karvo_watch.h"

namespace {

volatile std::sig_atomic_t stop = 0;

bool Option(const char* arg, const char* name, std::string& value) {
  const size_t n = strlen(name);
  if (strncmp(arg, name, n) != 0) return false;
  value = arg + n;
  return true;
}

// A whole number from `low` to `high`, or false.
bool Number(const std::string& text, int low, int high, int& value) {
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

int Usage() {
  fprintf(stderr,
          "usage: qov-karvo --port=N [--address=A] [--password=P] [--interval=S] [--mci] [--drumel=STEPS] "
          "[--seconds=S]\n"
          "  --port 1..65535, --interval 0..255 seconds, --drumel 1..100 race steps\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qov::watch::WatchOptions options;
  int seconds = 0;
  for (int i = 1; i < argc; ++i) {
    std::string v;
    bool ok = true;
    if (Option(argv[i], "--port=", v)) {
      ok = Number(v, 1, 65535, options.port);
    } else if (Option(argv[i], "--address=", v)) {
      options.address = v;
    } else if (Option(argv[i], "--password=", v)) {
      options.password = v;
    } else if (Option(argv[i], "--interval=", v)) {
      ok = Number(v, 0, 255, options.intervalSeconds);
    } else if (!strcmp(argv[i], "--mci")) {
      options.carInfo = true;
    } else if (Option(argv[i], "--drumel=", v)) {
      ok = Number(v, 1, 100, options.drumelDelay);
    } else if (Option(argv[i], "--seconds=", v)) {
      ok = Number(v, 0, 1000000, seconds);
    } else {
      ok = false;
    }
    if (!ok) {
      fprintf(stderr, "qov-karvo: bad option %s\n", argv[i]);
      return Usage();
    }
  }
  qov::watch::KarvoWatch watch;
  std::string error;
  if (!watch.Start(options, error)) {
    fprintf(stderr, "qov-karvo: %s\n", error.c_str());
    return 1;
  }
  printf("qov-karvo: listening on UDP port %d for %s:%d\n", watch.localPort(), options.address.c_str(), options.port);
  fflush(stdout);
  std::signal(SIGINT, [](int) { stop = 1; });
  std::signal(SIGTERM, [](int) { stop = 1; });
  const uint32_t start = qov::timeGetTime();
  while (!stop && (seconds <= 0 || qov::timeGetTime() - start < static_cast<uint32_t>(seconds) * 1000)) {
    for (const std::string& line : watch.Poll()) printf("%s\n", line.c_str());
    fflush(stdout);
    qov::Sleep(10);
  }
  // It registers again until the program answers; one that never did is
  // said, so that a wrong port does not pass for a quiet race.
  if (!watch.answered()) {
    fprintf(stderr, "qov-karvo: no answer from %s:%d (is the program running with /karvo=%d?)\n",
            options.address.c_str(), options.port, options.port);
    return 1;
  }
  return 0;
}
