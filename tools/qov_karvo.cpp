// qov-karvo --port=N [--address=A] [--password=P] [--interval=S] [--mci]
//           [--drumel=STEPS] [--seconds=S]: watches a running program
// through its outside-program link (started with /karvo=N) and prints
// every packet it receives as a line, the motion stream too when
// --drumel asks for it. Ctrl+C ends it.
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

}  // namespace

int main(int argc, char** argv) {
  qov::watch::WatchOptions options;
  int seconds = 0;
  for (int i = 1; i < argc; ++i) {
    std::string v;
    if (Option(argv[i], "--port=", v)) {
      options.port = atoi(v.c_str());
    } else if (Option(argv[i], "--address=", v)) {
      options.address = v;
    } else if (Option(argv[i], "--password=", v)) {
      options.password = v;
    } else if (Option(argv[i], "--interval=", v)) {
      options.intervalSeconds = atoi(v.c_str());
    } else if (!strcmp(argv[i], "--mci")) {
      options.carInfo = true;
    } else if (Option(argv[i], "--drumel=", v)) {
      options.drumelDelay = atoi(v.c_str());
    } else if (Option(argv[i], "--seconds=", v)) {
      seconds = atoi(v.c_str());
    } else {
      fprintf(stderr,
              "usage: qov-karvo --port=N [--address=A] [--password=P] [--interval=S] [--mci] [--drumel=STEPS] "
              "[--seconds=S]\n");
      return 2;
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
  return 0;
}
