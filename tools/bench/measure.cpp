// Runs one program and reports what it cost, from the kernel's own
// accounting, on one line of standard output:
//
//   status=0 wall_ns=... rchar=... wchar=... read_bytes=... write_bytes=... maxrss_kb=...
//
// rchar and wchar count the bytes passed through read and write calls,
// read_bytes and write_bytes those that reached or came from the block
// layer; maxrss_kb is the child's peak resident set. Being small itself,
// this launcher leaves the child's peak its own: a child's peak starts at
// the size of the process it was forked from.
//
//   measure SECONDS DIR OUT ERR PROGRAM [ARGS...]
//
// runs PROGRAM in DIR with standard output and error sent to OUT and ERR,
// and ends it (status 137) when it has not ended within SECONDS.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

pid_t child = 0;

void EndChild(int) { kill(child, SIGKILL); }

int64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// /proc/PID/io of a child that has ended but is not yet reaped: its
// totals, its own children's included.
bool ReadIo(pid_t pid, uint64_t out[4]) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  const char* keys[4] = {"rchar", "wchar", "read_bytes", "write_bytes"};
  char key[64];
  unsigned long long value;
  while (std::fscanf(f, "%63[^:]: %llu\n", key, &value) == 2)
    for (int i = 0; i < 4; ++i)
      if (std::strcmp(key, keys[i]) == 0) out[i] = value;
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: measure SECONDS DIR OUT ERR PROGRAM [ARGS...]\n");
    return 2;
  }
  const unsigned timeout = static_cast<unsigned>(std::atoi(argv[1]));
  const int64_t start = Now();
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0 || chdir(argv[2]) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(argv[5], argv + 5);
    _exit(127);
  }
  child = pid;
  signal(SIGALRM, EndChild);
  alarm(timeout);
  siginfo_t info{};
  int waited;
  do {
    waited = waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
  } while (waited != 0 && errno == EINTR);
  alarm(0);
  if (waited != 0) return 2;
  const int64_t wall = Now() - start;
  uint64_t io[4] = {};
  const bool have_io = ReadIo(pid, io);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !have_io) return 2;
  std::printf("status=%d wall_ns=%" PRId64 " rchar=%" PRIu64 " wchar=%" PRIu64 " read_bytes=%" PRIu64
              " write_bytes=%" PRIu64 " maxrss_kb=%ld\n",
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), wall, io[0], io[1],
              io[2], io[3], usage.ru_maxrss);
  return 0;
}
