/*
 * Forks and execs the built program with its output sent to files, and lets a test follow it from
 * outside. StartProgram fills a ProgramProcess, WaitForProgramOutput rereads its stdout file while
 * it runs, and WaitForPrograms reaps it and notes that in `ended`. Every started process should
 * reach WaitForPrograms, which is the one place here that collects its exit status.
 */
#include "tests/support/program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/net_socket.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {

ProgramProcess StartProgram(const std::string& folder, const std::vector<std::string>& options,
                            const std::vector<EnvironmentChange>& environment, const std::string& input) {
  ProgramProcess p;
  p.folder = folder;
  const std::string program = BuildDir() + "/qov";
  const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
  // Taken before the fork, so that the child can tell whether its parent is still the test.
  const pid_t parent = getpid();
  p.pid = fork();
  if (p.pid == 0) {
    // A test that fails an assertion returns before it ends the programs
    // it started: they end with the test's process rather than run on,
    // holding their ports.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers a parent that dies after the prctl call. If the test died before it,
    // the child already has another parent and ends here.
    if (getppid() != parent) _exit(127);
    setenv("QOV_FOLDER", folder.c_str(), 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LC_MESSAGES", "LC_CTYPE"}) {
      unsetenv(name);
    }
    setenv("LC_ALL", "C", 1);
    setenv("LANG", "C", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Applied after the defaults above, so a test can override them, for example to set another
    // language.
    for (const EnvironmentChange& change : environment) {
      if (change.unset) {
        unsetenv(change.name.c_str());
      } else {
        setenv(change.name.c_str(), change.value.c_str(), 1);
      }
    }
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    if (!input.empty()) {
      // Opening a FIFO for reading blocks until a writer opens it. This happens in the child, so
      // StartProgram itself returns at once.
      const int in = open(input.c_str(), O_RDONLY);
      if (in >= 0) dup2(in, 0);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test, and the status 127 makes WaitForPrograms return false.
    _exit(127);
  }
  return p;
}

bool WaitForPrograms(std::vector<ProgramProcess*> processes, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool all = false;
  while (!all && std::chrono::steady_clock::now() < end) {
    all = true;
    for (ProgramProcess* p : processes) {
      // A process already reaped must not be waited for again: waitpid would fail and it would
      // seem to run until the time is up.
      if (p->ended) continue;
      if (waitpid(p->pid, &p->status, WNOHANG) == p->pid) {
        p->ended = true;
      } else {
        all = false;
      }
    }
    if (!all) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  bool ok = true;
  for (ProgramProcess* p : processes) {
    if (!p->ended) {
      // The blocking waitpid after the kill reaps the child, so no zombie is left behind.
      kill(p->pid, SIGKILL);
      waitpid(p->pid, &p->status, 0);
      p->ended = true;
      ok = false;
      continue;
    }
    if (!WIFEXITED(p->status) || WEXITSTATUS(p->status) != 0) ok = false;
  }
  return ok;
}

void CopyFolder(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

int FreeLoopbackPort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    SocketError error;
    int step = 0;
    SocketAddress any{LoopbackAddress(), 0};
    const int tcp = OpenTcpListener(any, 1, error, step);
    if (tcp == NO_SOCKET) continue;
    const uint16_t port = SocketLocalPort(tcp);
    // Opened while the TCP listener still holds the port, so the number is known to be free for
    // both protocols.
    const int udp = OpenUdpSocket({LoopbackAddress(), port}, error, step);
    CloseSocket(tcp);
    if (udp == NO_SOCKET) continue;
    CloseSocket(udp);
    return port;
  }
  return 0;
}

size_t WaitForProgramOutput(const ProgramProcess& p, const std::string& text, size_t from, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const std::string out = ReadFileText(p.folder + "/stdout.txt");
    const size_t at = out.find(text, from);
    // The end of the match can be the next call's `from`: five characters found at offset 10 give
    // 15.
    if (at != std::string::npos) return at + text.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::string::npos;
}

}  // namespace qov::testing
